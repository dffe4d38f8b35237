#include "QuadrosPdf.h"

#include "app/Utilitarios.h"
#include "statements/JournalCheck.h"
#include "statements/print/QuadroSaude.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::quadros {

namespace {

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

QString fileName(int quadro)
{
    return QStringLiteral("quadro%1.pdf").arg(quadro);
}

// Removes the temporary files that were not renamed.
class PartialFiles {
public:
    ~PartialFiles()
    {
        for (const QString& f : files_)
            QFile::remove(f);
    }
    void add(const QString& f) { files_ << f; }
    void release() { files_.clear(); }

private:
    QStringList files_;
};

}  // namespace

QStringList pdfPaths(const QString& saida, const std::vector<int>& quadros)
{
    QStringList paths;
    const bool several = quadros.size() > 1;
    QString folder;
    if (saida.isEmpty()) {
        folder = QStringLiteral(".");
    } else if (QFileInfo(saida).isDir() || saida.endsWith(QLatin1Char('/'))) {
        folder = saida;
    } else if (several) {
        if (saida.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            throw JobError(ArgumentosInvalidos,
                           QStringLiteral("Com mais de um quadro em PDF, --saida deve ser uma pasta: %1").arg(saida));
        folder = saida;
    } else {
        return {saida};
    }
    for (int q : quadros)
        paths << QDir(folder).filePath(fileName(q));
    return paths;
}

void printPdfs(const PdfJob& job, const QStringList& paths)
{
    using namespace statements;
    PartialFiles partial;
    QStringList temporary;
    for (std::size_t i = 0; i < job.quadros.size(); ++i) {
        const QString path = paths.at(qsizetype(i));
        const QFileInfo info(path);
        if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
            throw JobError(FalhaGravacao, QStringLiteral("Não foi possível criar a pasta %1").arg(info.absolutePath()));
        const QString temp = path + QStringLiteral(".parcial");
        partial.add(temp);
        temporary << temp;

        std::unique_ptr<TdmQuadroSaude> modulo = criaModuloQuadro(job.quadros[i], job.conexao);
        modulo->grUnidIndex = job.divisor == 1 ? 0 : 1;
        modulo->db = job.db;
        modulo->ppLabelVersao().text += app::montaSufixoPlanilha(job.exercicio);
        const PrintDevice file = pdfFile(temp);
        modulo->Dispositivo = [&file, &path](const report::Document& doc, const report::PdfOptions& options) {
            try {
                file(doc, options);
            } catch (const report::ReportError& e) {
                throw JobError(FalhaGravacao, QStringLiteral("Não foi possível gravar %1: %2").arg(path, e.message()));
            }
        };
        const QString ini = job.inicio.toString(QStringLiteral("dd/MM/yyyy"));
        const QString fim = job.fim.toString(QStringLiteral("dd/MM/yyyy"));
        if (!modulo->Imprime(ini, fim, job.inicio, job.fim, true, job.mesRef, job.periodoSelc))
            throw JobError(QuadroRecusado, oneLine(journalRefusalMessage()));
    }
    // Every statement printed: only now do the files take their names.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QFile::remove(paths.at(i));
        if (!QFile::rename(temporary.at(i), paths.at(i)))
            throw JobError(FalhaGravacao, QStringLiteral("Não foi possível gravar %1").arg(paths.at(i)));
    }
    partial.release();
}

}  // namespace velmora::quadros
