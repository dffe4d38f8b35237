#include "layouts/LayoutStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::layouts {

report::Template readLayout(const QByteArray& bytes)
{
    try {
        return report::Template::load(bytes);
    } catch (const report::ReportError& e) {
        throw report::ReportError(QStringLiteral("Layout de relatório inválido: %1").arg(e.message()),
                                  ErrorCategory::InvalidInput);
    }
}

QByteArray lerArquivoLayout(const QString& caminho)
{
    const auto falha = [&](const QString& motivo) {
        return Error(ErrorCategory::InvalidInput,
                     QStringLiteral("Não foi possível ler o layout %1: %2").arg(caminho, motivo));
    };
    // Opened without waiting: a pipe with no writer would hold the open forever.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        throw falha(why == ENOENT                   ? QStringLiteral("o arquivo não existe.")
                    : why == EACCES || why == EPERM ? QStringLiteral("não há permissão para lê-lo.")
                    : why == EISDIR                 ? QStringLiteral("é uma pasta, não um arquivo.")
                                                    : QString::fromLocal8Bit(std::strerror(why)));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw falha(file.errorString());
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw falha(QStringLiteral("não é um arquivo comum; informe um arquivo de layout (%1).").arg(kExtensao));
    const auto limite = QStringLiteral("tem mais de %1 MiB, o limite de um layout.").arg(kTamanhoMaximoArquivo >> 20);
    if (info.st_size > kTamanhoMaximoArquivo)
        throw falha(limite);
    // Read in pieces up to the limit: a file that grows while it is read is refused too.
    QByteArray bytes;
    for (;;) {
        const QByteArray piece = file.read(64 * 1024);
        if (piece.isEmpty())
            break;
        bytes += piece;
        if (bytes.size() > kTamanhoMaximoArquivo)
            throw falha(limite);
    }
    if (file.error() != QFileDevice::NoError)
        throw falha(file.errorString());
    return bytes;
}

QString dataHora(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString nomeArquivoProposto(const QString& nome)
{
    static const QString kRemoved = QStringLiteral(",.:/\\*-\u00B4\"()[]{}|");
    QString out;
    for (const QChar c : nome)
        if (!kRemoved.contains(c))
            out += c;
    return out + kExtensao;
}

LayoutStore::LayoutStore(fb::Attachment& att, LayoutKey key) : att_(&att), key_(std::move(key))
{
    key_.formulario = key_.formulario.toUpper();
    key_.componente = key_.componente.toUpper();
}

const LayoutStore::Columns& LayoutStore::columns()
{
    if (!columns_) {
        Columns c;
        const auto rows = att_->query(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) AS NOME FROM RDB$RELATION_FIELDS "
                                                     "WHERE RDB$RELATION_NAME = 'RB_RELATORIOS'"));
        for (const auto& row : rows) {
            const QString name = row.toString(QStringLiteral("NOME"));
            c.pk = c.pk || name == QLatin1String("PK_RB_RELATORIOS");
            c.db = c.db || name == QLatin1String("DB");
        }
        c.table = !rows.empty();
        columns_ = c;
    }
    return *columns_;
}

// The report's rows, with the entity's filter on a shared database.
QString LayoutStore::where()
{
    QString w = QStringLiteral(" WHERE PASTA = 0 AND FORMULARIO = :FORM AND COMPONENTE = :REPORT");
    if (scoped())
        w += QStringLiteral(" AND DB = :DB");
    return w;
}

bool LayoutStore::scoped()
{
    return key_.db >= 0 && columns().db;
}

fb::Params LayoutStore::params()
{
    fb::Params p;
    p.set(QStringLiteral("FORM"), key_.formulario).set(QStringLiteral("REPORT"), key_.componente);
    if (scoped())
        p.set(QStringLiteral("DB"), std::int32_t(key_.db));
    return p;
}

std::vector<LayoutRow> LayoutStore::select(const QString& extra)
{
    // A database older than the layout table has no stored layouts: the built-in ones print.
    if (!columns().table)
        return {};
    const bool pk = columns().pk;
    const QString sql = QStringLiteral("SELECT %1 CODIGO, NOME, MODIFICADO, LAYOUT, PADRAO, CHAVE_TAVRENA "
                                       "FROM RB_RELATORIOS")
                            .arg(pk ? QStringLiteral("PK_RB_RELATORIOS AS PK,") : QString())
                        + where() + extra + QStringLiteral(" ORDER BY NOME");
    std::vector<LayoutRow> out;
    for (const auto& row : att_->query(sql, params())) {
        LayoutRow r;
        r.pk = pk ? fb::toInt64(row[QStringLiteral("PK")]) : 0;
        r.codigo = int(fb::toInt64(row[QStringLiteral("CODIGO")]));
        r.nome = row.toString(QStringLiteral("NOME"));
        const auto& when = row[QStringLiteral("MODIFICADO")];
        if (const auto* dt = std::get_if<QDateTime>(&when))
            r.modificado = *dt;
        if (const auto* bin = std::get_if<fb::Binary>(&row[QStringLiteral("LAYOUT")]))
            r.layout = bin->bytes;
        r.padrao = row.toString(QStringLiteral("PADRAO")).trimmed().toUpper() == QLatin1String("S");
        r.fornecido = !row.isNull(QStringLiteral("CHAVE_TAVRENA"));
        r.alheio = !report::Template::isTemplate(r.layout);
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<LayoutRow> LayoutStore::rows()
{
    return select({});
}

std::vector<LayoutRow> LayoutStore::defaults()
{
    std::vector<LayoutRow> out = select(QStringLiteral(" AND PADRAO = 'S'"));
    std::erase_if(out, [](const LayoutRow& r) { return r.alheio; });
    return out;
}

void LayoutStore::clearOurMarks(fb::Transaction& tr)
{
    const bool pk = columns().pk;
    const auto marked = tr.query(QStringLiteral("SELECT %1 NOME, LAYOUT FROM RB_RELATORIOS")
                                         .arg(pk ? QStringLiteral("PK_RB_RELATORIOS AS PK,") : QString())
                                     + where() + QStringLiteral(" AND PADRAO = 'S'"),
                                 params());
    for (const auto& row : marked) {
        const auto* bin = std::get_if<fb::Binary>(&row[QStringLiteral("LAYOUT")]);
        if (!report::Template::isTemplate(bin ? bin->bytes : QByteArray()))
            continue;  // another program's mark is its own business
        if (pk) {
            tr.execute(QStringLiteral("UPDATE RB_RELATORIOS SET PADRAO = 'N' WHERE PK_RB_RELATORIOS = ?"),
                       {fb::toInt64(row[QStringLiteral("PK")])});
        } else {
            fb::Params p = params();
            p.set(QStringLiteral("NOME"), row.toString(QStringLiteral("NOME")));
            tr.execute(QStringLiteral("UPDATE RB_RELATORIOS SET PADRAO = 'N'") + where()
                           + QStringLiteral(" AND NOME = :NOME"),
                       p);
        }
    }
}

std::int64_t LayoutStore::insertIn(fb::Transaction& tr, const QString& nome, const QByteArray& layout, bool padrao,
                                   bool nextCode)
{
    const Columns& c = columns();
    const auto count = tr.queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM RB_RELATORIOS") + where(), params());
    const std::int64_t n = count ? fb::toInt64((*count)[QStringLiteral("N")]) : 0;
    int codigo = 0;
    if (nextCode) {
        const auto next = tr.queryOne(QStringLiteral("SELECT COALESCE (MAX(CODIGO),0) + 1 CODIGO FROM RB_RELATORIOS"));
        codigo = next ? int(fb::toInt64((*next)[QStringLiteral("CODIGO")])) : 1;
    }
    // A negative key is a placeholder the table's trigger replaces with the next number.
    const std::int64_t placeholder = -n - QRandomGenerator::global()->bounded(1000) - 1;

    QStringList cols{QStringLiteral("PASTA"),      QStringLiteral("CODIGO"),     QStringLiteral("NOME"),
                     QStringLiteral("TIPO"),       QStringLiteral("MODIFICADO"), QStringLiteral("LAYOUT"),
                     QStringLiteral("FORMULARIO"), QStringLiteral("COMPONENTE"), QStringLiteral("PADRAO")};
    fb::Params p{std::int32_t(0),
                 std::int32_t(codigo),
                 nome,
                 std::int32_t(1),
                 QDateTime::currentDateTime(),
                 fb::Binary{layout},
                 key_.formulario,
                 key_.componente,
                 padrao ? QStringLiteral("S") : QStringLiteral("N")};
    if (c.pk) {
        cols << QStringLiteral("PK_RB_RELATORIOS");
        p.add(placeholder);
    }
    if (scoped()) {
        cols << QStringLiteral("DB");
        p.add(std::int32_t(key_.db));
    }
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    const QString returning = c.pk ? QStringLiteral(" RETURNING PK_RB_RELATORIOS") : QString();
    const auto row = tr.execute(QStringLiteral("INSERT INTO RB_RELATORIOS (%1) VALUES (%2)")
                                        .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                                    + returning,
                                p);
    return row && c.pk ? fb::toInt64((*row)[QStringLiteral("PK_RB_RELATORIOS")]) : 0;
}

std::int64_t LayoutStore::insert(const QString& nome, const QByteArray& layout, bool padrao)
{
    fb::Transaction tr(*att_);
    const std::int64_t pk = insertIn(tr, nome, layout, padrao, true);
    tr.commit();
    return pk;
}

std::int64_t LayoutStore::insertAsDefault(const QString& nome, const QByteArray& layout)
{
    fb::Transaction tr(*att_);
    clearOurMarks(tr);
    const std::int64_t pk = insertIn(tr, nome, layout, true, false);
    tr.commit();
    return pk;
}

void LayoutStore::rename(std::int64_t pk, const QString& nome)
{
    fb::Transaction tr(*att_);
    tr.execute(QStringLiteral("UPDATE RB_RELATORIOS SET NOME = ? WHERE PK_RB_RELATORIOS = ?"), {nome, pk});
    tr.commit();
}

void LayoutStore::setLayout(std::int64_t pk, const QByteArray& layout)
{
    fb::Transaction tr(*att_);
    tr.execute(QStringLiteral("UPDATE RB_RELATORIOS SET LAYOUT = ? WHERE PK_RB_RELATORIOS = ?"),
               {fb::Binary{layout}, pk});
    tr.commit();
}

void LayoutStore::setPadrao(std::int64_t pk)
{
    fb::Transaction tr(*att_);
    tr.execute(QStringLiteral("UPDATE RB_RELATORIOS SET PADRAO = 'S' WHERE PK_RB_RELATORIOS = ?"), {pk});
    tr.commit();
}

bool LayoutStore::removeByName(const QString& nome)
{
    fb::Transaction tr(*att_);
    fb::Params p = params();
    p.set(QStringLiteral("NOME"), nome);
    const auto found = tr.queryOne(
        QStringLiteral("SELECT COUNT(*) AS N FROM RB_RELATORIOS") + where() + QStringLiteral(" AND NOME = :NOME"), p);
    if (!found || fb::toInt64((*found)[QStringLiteral("N")]) == 0)
        return false;
    tr.execute(QStringLiteral("DELETE FROM RB_RELATORIOS") + where() + QStringLiteral(" AND NOME = :NOME"), p);
    tr.commit();
    return true;
}

void LayoutStore::clearPadrao()
{
    fb::Transaction tr(*att_);
    clearOurMarks(tr);
    tr.commit();
}

std::size_t newestLayout(const std::vector<LayoutRow>& rows)
{
    const auto it = std::max_element(
        rows.begin(), rows.end(), [](const LayoutRow& a, const LayoutRow& b) { return a.modificado < b.modificado; });
    return std::size_t(it - rows.begin());
}

LayoutPadrao carregarLayoutPadrao(LayoutStore& store, const LayoutChooser& choose)
{
    LayoutPadrao out;
    std::vector<LayoutRow> rows;
    for (LayoutRow& r : store.rows()) {
        if (!r.padrao)
            continue;
        if (r.alheio)
            out.alheios << r.nome;
        else
            rows.push_back(std::move(r));
    }
    if (rows.empty())
        return out;
    std::size_t index = 0;
    if (rows.size() > 1)
        index = choose ? choose(rows) : newestLayout(rows);
    if (index >= rows.size())
        index = 0;
    readLayout(rows[index].layout);  // a broken blob is told now, not printed
    out.linha = std::move(rows[index]);
    return out;
}

QString avisoLayoutsAlheios(const QStringList& nomes)
{
    if (nomes.isEmpty())
        return {};
    QStringList quoted;
    for (const QString& nome : nomes)
        quoted << QLatin1Char('"') + nome.trimmed() + QLatin1Char('"');
    if (nomes.size() == 1)
        return QStringLiteral("O layout guardado %1 foi feito por outro programa e não foi usado.").arg(quoted.first());
    return QStringLiteral("Os layouts guardados %1 foram feitos por outro programa e não foram usados.")
        .arg(quoted.join(QStringLiteral(", ")));
}

int importarArquivoLayout(LayoutStore& store, const QStringList& pastas, const QString& arquivo,
                          const std::function<void(const report::Template&)>& check)
{
    int stored = 0;
    for (const QString& pasta : pastas) {
        const QString path = QDir(pasta).filePath(arquivo);
        if (pasta.isEmpty() || !QFileInfo::exists(path))
            continue;
        const QByteArray bytes = lerArquivoLayout(path);
        const report::Template layout = readLayout(bytes);
        if (check)
            check(layout);
        store.insertAsDefault(arquivo, bytes);
        ++stored;
        const QString done = QDir(pasta).filePath(QStringLiteral("_IMPORTADO_") + arquivo);
        QFile::remove(done);
        if (!QFile::rename(path, done))
            throw Error(
                ErrorCategory::Output,
                QStringLiteral("O layout %1 foi importado, mas não foi possível renomeá-lo para %2.").arg(path, done));
    }
    return stored;
}

}  // namespace velmora::layouts
