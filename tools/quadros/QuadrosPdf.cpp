#include "QuadrosPdf.h"

#include "OutputFile.h"

#include "app/Utilitarios.h"
#include "statements/JournalCheck.h"
#include "statements/print/QuadroReport.h"

#include <QTemporaryDir>

namespace velmora::quadros {

namespace {

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

}  // namespace

void printPdfs(const PdfJob& job, const QStringList& paths)
{
    using namespace statements;
    const bool combined = paths.size() == 1 && job.quadros.size() > 1;
    // The PDFs are made in a private folder, removed with whatever is left in it.
    QTemporaryDir work;
    if (!work.isValid())
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não foi possível criar uma pasta temporária: %1").arg(work.errorString()));
    QStringList temporary;
    report::PagedDocument all;  // the statements' pages stay in their files until written
    report::PdfOptions allOptions;
    for (std::size_t i = 0; i < job.quadros.size(); ++i) {
        if (job.starting)
            job.starting(i);
        const QString path = combined                      ? paths.first()
                             : qsizetype(i) < paths.size() ? paths.at(qsizetype(i))
                                                           : QString();
        const QString temp = work.filePath(QStringLiteral("%1.pdf").arg(i));
        temporary << temp;

        ds::MemTable cliente;  // the header's own tables, when its name is not the record's
        ds::MemTable logo;
        QuadroReport modulo(*job.quadros[i], job.conexao);
        if (!job.nomeCliente.isEmpty()) {
            loadHeaderTables(modulo.connection(), cliente, logo, job.db);
            if (cliente.isActive() && !cliente.isEmpty() && cliente.hasField(QStringLiteral("CLNT1"))) {
                cliente.first();
                cliente.edit();
                cliente.setValue(QStringLiteral("CLNT1"), job.nomeCliente);
                cliente.post();
            }
            modulo.setHeaderTables(&cliente, &logo);
        }
        modulo.unitIndex = job.divisor == 1 ? 0 : 1;
        modulo.db = job.db;
        modulo.baseCompartilhada = job.compartilhada;
        modulo.versionLabel().text += app::montaSufixoPlanilha(job.exercicio);
        modulo.applySignatures = job.applySignatures;
        modulo.publish = job.publish;
        modulo.notice = job.notice;
        const PrintDevice file = pdfFile(temp);
        modulo.extraPages = job.extraPages;
        modulo.device = [&](const report::PagedDocument& doc, const report::PdfOptions& options) {
            if (path.isEmpty())
                return;
            if (combined) {
                all.append(doc);
                if (allOptions.author.isEmpty())
                    allOptions = options;
                return;
            }
            try {
                file(doc, options);
            } catch (const report::ReportError& e) {
                throw Error(ErrorCategory::Output,
                            QStringLiteral("Não foi possível gravar %1: %2").arg(path, e.message()));
            }
        };
        const QString ini = job.inicio.toString(QStringLiteral("dd/MM/yyyy"));
        const QString fim = job.fim.toString(QStringLiteral("dd/MM/yyyy"));
        if (!modulo.print(ini, fim, job.inicio, job.fim, true, job.mesRef, job.periodoSelc))
            throw Error(ErrorCategory::Refused, oneLine(journalRefusalMessage()));
    }
    if (combined) {
        allOptions.title = QStringLiteral("Quadros da saúde");
        try {
            pdfFile(temporary.first())(all, allOptions);
        } catch (const report::ReportError& e) {
            throw Error(ErrorCategory::Output,
                        QStringLiteral("Não foi possível gravar %1: %2").arg(paths.first(), e.message()));
        }
        if (job.finish)
            job.finish(temporary.first());
        tool::placeOutputFile(temporary.first(), paths.first());
        return;
    }
    if (job.finish)
        for (qsizetype i = 0; i < paths.size(); ++i)
            job.finish(temporary.at(i));
    // Every statement printed: only now do the files take their names.
    for (qsizetype i = 0; i < paths.size(); ++i)
        tool::placeOutputFile(temporary.at(i), paths.at(i));
}

}  // namespace velmora::quadros
