/*
 * Prints each built statement through its own QuadroReport into a temporary folder, then gives the
 * finished files their names. One path for several statements joins their pages into one document;
 * otherwise each statement has its own file, and without paths the run only publishes. The hooks
 * have a fixed order: publish follows each statement's print, finish works on the temporary files,
 * and placement comes last.
 */
#include "QuadrosPdf.h"

#include "OutputFile.h"

#include "platform/version/Version.h"
#include "statements/print/QuadroReport.h"

#include <QTemporaryDir>

namespace velmora::quadros {

void printPdfs(const PdfJob& job, std::vector<BuiltStatement>& built, const QStringList& paths)
{
    using namespace statements;
    const bool combined = paths.size() == 1 && built.size() > 1;
    // The PDFs are made in a private folder, removed with whatever is left in it.
    QTemporaryDir work;
    if (!work.isValid())
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não foi possível criar uma pasta temporária: %1").arg(work.errorString()));
    QStringList temporary;
    report::PagedDocument all;  // the statements' pages stay in their files until written
    report::PdfOptions allOptions;
    for (std::size_t i = 0; i < built.size(); ++i) {
        // Without paths this stays empty: the module still prints, so that it can be published,
        // but the callback below writes no file.
        const QString path = combined                      ? paths.first()
                             : qsizetype(i) < paths.size() ? paths.at(qsizetype(i))
                                                           : QString();
        const QString temp = work.filePath(QStringLiteral("%1.pdf").arg(i));
        temporary << temp;

        ds::MemTable cliente;  // the header's own tables, when its name is not the record's
        ds::MemTable logo;
        const StatementDef& def = *built[i].def;
        // Declared after the header tables so that it is destroyed before them, since
        // setHeaderTables gives it their addresses.
        QuadroReport modulo(def, job.conexao);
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
        modulo.db = job.db;
        modulo.baseCompartilhada = job.compartilhada;
        modulo.versionLabel().text += version::versionLabelSuffix(job.exercicio);
        modulo.setSteps(job.steps);
        // The tables move into the module, so built[i] no longer has them after this step.
        modulo.adopt(job.request, std::move(built[i].tables), built[i].params);
        const PrintDevice file = pdfFile(temp);
        modulo.print(job.request, [&](const report::PagedDocument& doc, const report::PdfOptions& options) {
            if (path.isEmpty())
                return;
            if (combined) {
                all.append(doc);
                // The joined file takes its options from the first statement that has an author;
                // until then each statement's options replace the previous ones.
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
        });
        // A run over free dates has no reference period and publishes nothing.
        if (!job.request.referencePeriod.isEmpty() && job.publish)
            job.publish(modulo, publicationRequest(def, job.request));
    }
    if (combined) {
        allOptions.title = QStringLiteral("Quadros da saúde");
        try {
            // In combined mode the loop wrote no file, so the first temporary name is free for the
            // joined document.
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
    // Every file is finished before the first is placed, so a failure in the hook leaves no file
    // under its final name.
    if (job.finish)
        for (qsizetype i = 0; i < paths.size(); ++i)
            job.finish(temporary.at(i));
    // Every statement printed: only now do the files take their names.
    for (qsizetype i = 0; i < paths.size(); ++i)
        tool::placeOutputFile(temporary.at(i), paths.at(i));
}

}  // namespace velmora::quadros
