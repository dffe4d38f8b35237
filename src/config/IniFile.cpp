/*
 * Keeps an INI file as a list of raw lines with their endings, so that unchanged lines are saved
 * byte for byte. No index is held: lookups run findSection, then findKey, and parse the lines
 * afresh, so writeString can insert lines with nothing else to update. The encoding is settled
 * once in fromBytes, and decode and encode follow it for names and values alike. overlay lays a
 * stronger file over this one by way of writeString.
 */
#include "config/IniFile.h"

#include "config/TextEncoding.h"
#include "platform/error/Error.h"

#include <QFile>
#include <QSaveFile>

namespace velmora::config {

namespace {

bool mesmoNome(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool temQuebra(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

}  // namespace

IniFile IniFile::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return fromBytes(f.readAll());
}

IniFile IniFile::fromBytes(const QByteArray& original)
{
    IniFile ini;
    QByteArray bytes = original;
    // The mark comes off first, otherwise a header on the first line would not start with "[" and
    // parse would miss it; toBytes puts it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.bom_ = true;
        bytes.remove(0, 3);
    }
    ini.win1252_ = !isUtf8Text(bytes);
    qsizetype inicio = 0;
    while (inicio < bytes.size()) {
        qsizetype fim = inicio;
        while (fim < bytes.size() && bytes[fim] != '\n' && bytes[fim] != '\r')
            ++fim;
        Line line;
        line.bytes = bytes.mid(inicio, fim - inicio);
        // CR LF counts as one ending, and a lone CR or LF also ends a line: "a=1\r\nb=2" gives
        // "a=1" with "\r\n" and "b=2" with an empty ending.
        if (fim < bytes.size()) {
            if (bytes[fim] == '\r' && fim + 1 < bytes.size() && bytes[fim + 1] == '\n')
                line.ending = "\r\n";
            else
                line.ending = QByteArray(1, bytes[fim]);
        }
        inicio = fim + line.ending.size();
        ini.lines_.push_back(std::move(line));
    }
    return ini;
}

QString IniFile::decode(const QByteArray& bytes) const
{
    return win1252_ ? fromWin1252(bytes) : QString::fromUtf8(bytes);
}

QByteArray IniFile::encode(const QString& text) const
{
    return win1252_ ? toWin1252(text) : text.toUtf8();
}

IniFile::Parsed IniFile::parse(const Line& line) const
{
    Parsed p;
    const QByteArray aparado = line.bytes.trimmed();
    if (aparado.isEmpty() || aparado.startsWith(';') || aparado.startsWith('#'))
        return p;
    if (aparado.startsWith('[')) {
        // Text after the "]" is ignored, and a "[" line without one is neither section nor key,
        // even if it holds "=".
        const qsizetype fecha = aparado.indexOf(']');
        if (fecha > 0) {
            p.kind = Kind::Section;
            p.name = decode(aparado.mid(1, fecha - 1)).trimmed();
        }
        return p;
    }
    const qsizetype igual = line.bytes.indexOf('=');
    if (igual < 0)
        return p;
    p.kind = Kind::Key;
    p.name = decode(line.bytes.left(igual)).trimmed();
    // Counted in bytes from the start of the untrimmed line, because writeString cuts there: "Ano
    // = 2024" gives 5 and the raw value " 2024".
    p.valueOffset = static_cast<int>(igual + 1);
    p.value = decode(line.bytes.mid(igual + 1));
    return p;
}

int IniFile::findSection(const QString& section) const
{
    const QString nome = section.trimmed();
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i]);
        if (p.kind == Kind::Section && mesmoNome(p.name, nome))
            return static_cast<int>(i);
    }
    return -1;
}

// `header` must come from a successful findSection; -1 would start the search at the first line.
// Stopping at the next header means that only the first of two equally named sections is read, and
// the first of duplicate keys wins.
int IniFile::findKey(int header, const QString& key) const
{
    const QString nome = key.trimmed();
    for (size_t i = static_cast<size_t>(header) + 1; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i]);
        if (p.kind == Kind::Section)
            break;
        if (p.kind == Kind::Key && mesmoNome(p.name, nome))
            return static_cast<int>(i);
    }
    return -1;
}

// A key present with nothing after "=" answers an empty string, not `padrao`.
QString IniFile::readString(const QString& section, const QString& key, const QString& padrao) const
{
    const int header = findSection(section);
    if (header < 0)
        return padrao;
    const int linha = findKey(header, key);
    if (linha < 0)
        return padrao;
    QString valor = parse(lines_[static_cast<size_t>(linha)]).value.trimmed();
    // Two characters are required, as a lone quote would match itself at both ends. Blanks inside
    // the quotes survive the earlier trim.
    if (valor.size() >= 2) {
        const QChar a = valor.front();
        if ((a == QLatin1Char('"') || a == QLatin1Char('\'')) && valor.back() == a)
            valor = valor.mid(1, valor.size() - 2);
    }
    return valor;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(section) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line& l : lines_) {
        const Parsed p = parse(l);
        if (p.kind == Kind::Section && !out.contains(p.name, Qt::CaseInsensitive))
            out.append(p.name);
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const int header = findSection(section);
    if (header < 0)
        return out;
    for (size_t i = static_cast<size_t>(header) + 1; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i]);
        if (p.kind == Kind::Section)
            break;
        if (p.kind == Kind::Key && !out.contains(p.name, Qt::CaseInsensitive))
            out.append(p.name);
    }
    return out;
}

QByteArray IniFile::newLineEnding() const
{
    // Follows the first ending found, so a CR LF file gets CR LF for new lines too; an empty file
    // gets LF.
    for (const Line& l : lines_)
        if (!l.ending.isEmpty())
            return l.ending;
    return "\n";
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString secao = section.trimmed();
    const QString chave = key.trimmed();
    // Checked before any line is touched, so a refusal leaves the contents as they were. Such
    // names or values would not read back as the same single key.
    if (temQuebra(value) || temQuebra(secao) || temQuebra(chave) || chave.isEmpty() || secao.isEmpty()
        || chave.contains(QLatin1Char('=')) || chave.startsWith(QLatin1Char('[')) || chave.startsWith(QLatin1Char(';'))
        || chave.startsWith(QLatin1Char('#')) || secao.contains(QLatin1Char(']')))
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Valor inválido para o arquivo de configuração: [%1] %2").arg(secao, chave));

    const QByteArray eol = newLineEnding();
    const int header = findSection(secao);
    if (header >= 0) {
        const int linha = findKey(header, chave);
        if (linha >= 0) {
            Line& l = lines_[static_cast<size_t>(linha)];
            // Everything up to and including "=" stays, while the old value goes with its leading
            // blank: setting 2025 turns "Ano = 2024" into "Ano =2025".
            l.bytes = l.bytes.left(parse(l).valueOffset) + encode(value);
            return;
        }
        // After the section's last key: blank lines and a comment that introduces
        // the next section stay where they are.
        size_t ultimo = static_cast<size_t>(header);
        for (size_t i = ultimo + 1; i < lines_.size(); ++i) {
            const Kind k = parse(lines_[i]).kind;
            if (k == Kind::Section)
                break;
            if (k == Kind::Key)
                ultimo = i;
        }
        // A last line without an ending needs one now, or the new key would run on from it.
        if (lines_[ultimo].ending.isEmpty())
            lines_[ultimo].ending = eol;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(ultimo) + 1,
                      Line{encode(chave) + '=' + encode(value), eol});
        return;
    }
    if (!lines_.empty()) {
        if (lines_.back().ending.isEmpty())
            lines_.back().ending = eol;
        if (!lines_.back().bytes.trimmed().isEmpty())
            lines_.push_back(Line{{}, eol});
    }
    lines_.push_back(Line{'[' + encode(secao) + ']', eol});
    lines_.push_back(Line{encode(chave) + '=' + encode(value), eol});
}

void IniFile::overlay(const IniFile& upper)
{
    // The value the upper file's readers see: its first section and key of each name.
    for (const QString& secao : upper.sections()) {
        const int header = upper.findSection(secao);
        // The raw value from parse keeps the quotes that readString strips, and writeString
        // encodes it for this file. keys() lists names under the same header that findKey
        // searches, so the index is never -1.
        for (const QString& chave : upper.keys(secao))
            writeString(secao, chave,
                        upper.parse(upper.lines_[static_cast<size_t>(upper.findKey(header, chave))]).value);
    }
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    if (bom_)
        out.append("\xEF\xBB\xBF");
    for (const Line& l : lines_)
        out.append(l.bytes).append(l.ending);
    return out;
}

void IniFile::save(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(toBytes()) < 0 || !f.commit())
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não foi possível gravar o arquivo de configuração: ") + path);
}

int toInteger(const QString& text)
{
    bool ok = false;
    // toInt also fails on empty text and on numbers beyond the range of int, so both raise the
    // error; " 2024 " gives 2024.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return value;
}

}  // namespace velmora::config
