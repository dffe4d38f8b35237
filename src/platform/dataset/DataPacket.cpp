/*
 * Turns a MemTable into an XML data packet and back. Writing walks every record of the table,
 * pending changes included, and appends the XML to one byte array, with a changed record becoming
 * two adjacent rows. Reading first brings the bytes to UTF-8, parses them, builds the field list,
 * and then converts each row attribute by its field's type. The rows depend on their order, since
 * a row with the modified bit is merged into the record read just before it. All of this goes into
 * a separate table that replaces the caller's only at the end, so an error on the way leaves the
 * caller's table alone.
 */
#include "DataPacket.h"

#include "FieldValue.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace velmora::ds {

namespace {

// Row states of the packet format (bit flags).
constexpr int kRowOriginal = 1;
// The reader tests these as bits, so a row may carry several: 3 is original plus deleted and is
// read as a deleted record.
constexpr int kRowDeleted = 2;
constexpr int kRowInserted = 4;
// A row with this bit is no record of its own: it completes the row before it.
constexpr int kRowModified = 8;

// Being noreturn, it lets callers go on as if the tested condition held, without a return after
// the call.
[[noreturn]] void fail(const QString& message)
{
    throw DataSetError(message);
}

// The parser is fed UTF-8, so names and values come out of it as UTF-8. pugixml gives "" for an
// attribute that is not there, so a missing attribute and an empty one look the same here.
QString fromXml(const char* text)
{
    return QString::fromUtf8(text);
}

// --- writing ---

QString doubleText(double value)
{
    // Shortest text that reads back as the same double.
    std::array<char, 64> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // Seventeen significant digits are enough for any double to be read back exactly, so even the
    // fallback loses nothing.
    if (ec != std::errc())
        return QString::number(value, 'g', 17);
    // std::to_chars writes no terminating zero; the length has to come from the end pointer.
    return QString::fromLatin1(buffer.data(), static_cast<qsizetype>(end - buffer.data()));
}

struct TypeName {
    const char* fieldtype;
    const char* subtype;  // nullptr: none
};

// The counterpart of readField(). Blob and Memo share one fieldtype and are told apart by SUBTYPE
// alone, so leaving it out would turn a memo into a blob on reading. Narrow integers are not
// remembered: a field read as i2 is an Int32 and is written as i4.
TypeName typeName(const FieldDef& def)
{
    switch (def.type) {
    case FieldType::String:
        return {"string", nullptr};
    case FieldType::Int32:
        return {"i4", nullptr};
    case FieldType::Int64:
        return {"i8", nullptr};
    case FieldType::Double:
        return {"r8", nullptr};
    case FieldType::Boolean:
        return {"boolean", nullptr};
    case FieldType::Date:
        return {"date", nullptr};
    case FieldType::DateTime:
        return {"dateTime", nullptr};
    case FieldType::Blob:
        return {"bin.hex", "Binary"};
    case FieldType::Memo:
        return {"bin.hex", "Text"};
    case FieldType::Decimal:
        // The flag set by readField() keeps the packet's own choice between the two decimal types
        // through a read and a write.
        return {def.fmtBcd ? "fixedFMT" : "fixed", nullptr};
    }
    return {"string", nullptr};
}

// Expects a value that is not null; writeRow() drops nulls before it calls this. Each form here
// must be one that readValue() accepts for the same type.
QString valueText(FieldType type, const QVariant& value)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Decimal:
        // A memo goes out as plain text although its fieldtype is bin.hex; only a blob is encoded
        // as base64. Decimals are kept as text, so no digit is lost through a double.
        return value.toString();
    case FieldType::Int32:
    case FieldType::Int64:
        return QString::number(value.toLongLong());
    case FieldType::Double:
        return doubleText(value.toDouble());
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldType::Date:
        return value.toDate().toString(QStringLiteral("yyyyMMdd"));
    case FieldType::DateTime:
        // Milliseconds follow the seconds directly, as the Windows suite writes them.
        return value.toDateTime().toString(QStringLiteral("yyyyMMdd'T'hh:mm:sszzz"));
    case FieldType::Blob:
        return QString::fromLatin1(value.toByteArray().toBase64());
    }
    return {};
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Width written for a text field: its size, or for an unlimited one the longest value.
int textWidth(const MemTable& table, int fieldIndex, const std::vector<Change>& records)
{
    // The width has to cover the longest text, since readValue() refuses a text longer than WIDTH.
    // With the values "Ana" and "Roberto" in an unlimited field the result is 7, counted in UTF-16
    // units as the reader counts them.
    const FieldDef& def = table.fields()[static_cast<size_t>(fieldIndex)];
    if (def.size > 0)
        return def.size;
    // Starts at 1 because a WIDTH of 0 would be read back as unlimited.
    qsizetype longest = 1;
    for (const Change& rec : records) {
        // Both versions count, since a modified record writes its old row as well as its new one.
        for (const QVariantList* list : {&rec.oldValues, &rec.newValues}) {
            // The list may be shorter than the field list: an inserted record read from a packet
            // has no old values at all.
            if (fieldIndex < list->size())
                longest = std::max(longest, list->at(fieldIndex).toString().size());
        }
    }
    return static_cast<int>(longest);
}

// Attribute text escaped as the Windows suite writes it: the five markup characters
// and every control character as a reference, so that line breaks survive reading.
void appendEscaped(QByteArray& out, const QString& text)
{
    // Going byte by byte is sound in UTF-8, because each byte of a multi-byte character is 0x80 or
    // more and cannot be mistaken for markup. The cast to unsigned char below matters for the same
    // reason: where char is signed, such a byte would be negative and pass for a control
    // character. A line feed becomes "&#10;".
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += "&#" + QByteArray::number(static_cast<int>(c)) + ';';
            else
                out += c;
        }
    }
}

void appendAttribute(QByteArray& out, const QString& name, const QString& value)
{
    // The leading blank separates the attribute from the tag name or the attribute before it, so
    // calls can simply follow one another.
    out += ' ';
    appendEscaped(out, name);
    out += "=\"";
    appendEscaped(out, value);
    out += '"';
}

// Writes one ROW element with the values matched to the fields by position. unchangedFrom is given
// only for the second row of a modified record and holds the old values to compare with.
void writeRow(QByteArray& out, const std::vector<FieldDef>& fields, const QVariantList& values, int rowState,
              const QVariantList* unchangedFrom = nullptr)
{
    // State 0 is written by leaving RowState out, which the reader takes as 0 again.
    out += "<ROW";
    if (rowState != 0)
        appendAttribute(out, QStringLiteral("RowState"), QString::number(rowState));
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto q = static_cast<qsizetype>(i);
        // A list shorter than the field list counts as null for the fields it lacks.
        const QVariant& v = q < values.size() ? values.at(q) : QVariant();
        if (isNull(v))
            continue;
        // A modified row carries the fields that changed only.
        if (unchangedFrom && q < unchangedFrom->size() && sameFieldValue(fields[i].type, unchangedFrom->at(q), v))
            continue;
        appendAttribute(out, fields[i].name, valueText(fields[i].type, v));
    }
    out += "/>";
}

// --- reading ---

// The encoding named in the XML declaration, as written; empty when none.
QByteArray declaredEncoding(const QByteArray& xml)
{
    // The declaration must be the very first thing in the bytes; even a blank before it makes the
    // encoding count as unnamed. The caller therefore removes a byte order mark first.
    if (!xml.startsWith("<?xml"))
        return {};
    const qsizetype end = xml.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    // Latin-1 maps each byte to one character and cannot fail, so the declaration can be searched
    // before its encoding is known. Cutting at the first "?>" keeps an attribute of the data from
    // matching.
    const auto match = re.match(QString::fromLatin1(xml.left(end)));
    return match.hasMatch() ? match.captured(1).trimmed().toLatin1() : QByteArray();
}

// The decoded text serves only to set the error flag; the caller passes the original bytes on.
bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);  // decoding happens on conversion
    return !decoder.hasError();
}

// The name Qt knows for the usual spellings of UTF-8 and of the Windows code page
// (Firebird calls it WIN1252); any other name is passed on as declared.
QByteArray canonicalEncoding(const QByteArray& declared)
{
    // Case, hyphens, underscores and blanks are ignored for the comparison: "UTF_8" gives the key
    // "utf8" and "x-cp1252" gives "xcp1252". The exact spelling "utf-8" returned here is what
    // toUtf8Packet() tests for.
    QByteArray key = declared.toLower();
    key.removeIf([](char c) { return c == '-' || c == '_' || c == ' '; });
    if (key == "utf8")
        return "utf-8";
    if (key == "windows1252" || key == "win1252" || key == "cp1252" || key == "xcp1252")
        return "windows-1252";
    return declared;
}

// Packet bytes as UTF-8 for the parser. The Windows suite writes its ANSI packets in
// its code page without naming an encoding, so an unnamed encoding is WIN1252 even
// when the bytes would also pass for UTF-8; a UTF-8 packet says so or starts with a
// byte order mark.
QByteArray toUtf8Packet(const QByteArray& xml)
{
    // A byte order mark outweighs whatever the declaration says. It is cut off so that
    // declaredEncoding() finds the declaration at the front.
    const bool byteOrderMark = xml.startsWith("\xEF\xBB\xBF");
    const QByteArray body = byteOrderMark ? xml.mid(3) : xml;
    const QByteArray declared = declaredEncoding(body);
    const QByteArray encoding = byteOrderMark        ? QByteArray("utf-8")
                                : declared.isEmpty() ? QByteArray("windows-1252")
                                                     : canonicalEncoding(declared);
    // Error messages show the name as the packet spells it, or the assumed one when it names none.
    const QString shownName = declared.isEmpty() ? QString::fromLatin1(encoding) : QString::fromLatin1(declared);
    auto invalidBytes = [&]() {
        fail(QStringLiteral("O pacote de dados tem bytes inválidos para a codificação \"%1\".").arg(shownName));
    };
    // UTF-8 input needs only the check and is returned unchanged, without a trip through QString.
    if (encoding == "utf-8") {
        if (!isValidUtf8(body))
            invalidBytes();
        return body;
    }
    // The decoder is invalid when Qt does not know the name, which covers any spelling that
    // canonicalEncoding() passed on.
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid())
        fail(QStringLiteral("O pacote de dados usa uma codificação desconhecida: \"%1\".").arg(shownName));
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        invalidBytes();
    // The declaration inside the text still names the old encoding. That is why readDataPacket()
    // tells the parser outright that the bytes are UTF-8.
    return text.toUtf8();
}

// Character references of 128..159 name WIN1252 bytes in packets written by the
// Windows suite (those code points are control characters in Unicode).
QString fixC1References(QString text)
{
    // The parser has already resolved the references, so "&#150;" arrives as U+0096 and leaves as
    // U+2013, the en dash that byte 150 stands for in WIN1252. One unit replaces one unit, so the
    // length of the text does not change and width checks made afterwards still hold.
    for (QChar& ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 0x80 && u <= 0x9F) {
            const char byte = static_cast<char>(u);
            QStringDecoder win1252("windows-1252");
            const QString mapped = win1252.decode(QByteArrayView(&byte, 1));
            // Anything but a single resulting unit leaves the character as it was.
            if (mapped.size() == 1)
                ch = mapped.at(0);
        }
    }
    return text;
}

// Builds a field from one FIELD element; position counts from 1 and is used only to name a field
// that has no name. Type names are compared without regard to case.
FieldDef readField(const pugi::xml_node& node, int position)
{
    FieldDef def;
    def.name = fromXml(node.attribute("attrname").value());
    if (def.name.isEmpty())
        fail(QStringLiteral("O campo %1 do pacote de dados não tem nome (attrname).").arg(position));
    const QString type = fromXml(node.attribute("fieldtype").value()).trimmed();
    const QString subtype = fromXml(node.attribute("SUBTYPE").value()).trimmed();
    const QString lower = type.toLower();
    if (lower == u"string" || lower == u"string.uni") {
        def.type = FieldType::String;
        // A missing or negative WIDTH gives 0, meaning no limit. For string.uni the bytes are
        // halved and rounded up: 20 gives 10, 21 gives 11, and 0 stays 0.
        def.size = node.attribute("WIDTH").as_int(0);
        if (def.size < 0)
            def.size = 0;
        // Wide text is measured in bytes of UTF-16; the table counts UTF-16 units.
        if (lower == u"string.uni")
            def.size = (def.size + 1) / 2;
    } else if (lower == u"i1" || lower == u"i2" || lower == u"i4" || lower == u"ui1" || lower == u"ui2") {
        // The unsigned types listed here reach 65535 at most and so fit a 32-bit int.
        def.type = FieldType::Int32;
    } else if (lower == u"i8" || lower == u"ui4") {
        // ui4 reaches 4294967295, beyond a signed 32-bit int, so it takes the 64-bit type.
        def.type = FieldType::Int64;
    } else if (lower == u"r8" || lower == u"r4") {
        def.type = FieldType::Double;
    } else if (lower == u"fixed" || lower == u"fixedfmt") {
        // BCD values may carry more digits than a double holds.
        def.type = FieldType::Decimal;
        def.size = std::max(node.attribute("WIDTH").as_int(0), 0);
        def.decimals = std::max(node.attribute("DECIMALS").as_int(0), 0);
        def.fmtBcd = lower == u"fixedfmt";
    } else if (lower == u"boolean") {
        def.type = FieldType::Boolean;
    } else if (lower == u"date") {
        def.type = FieldType::Date;
    } else if (lower == u"datetime" || lower == u"sqldatetime") {
        def.type = FieldType::DateTime;
    } else if (lower == u"bin.hex") {
        const QString sub = subtype.toLower();
        // Any other SUBTYPE, or none, makes the field a blob, whose values must then be base64.
        def.type = (sub == u"text" || sub == u"widetext") ? FieldType::Memo : FieldType::Blob;
    } else {
        fail(QStringLiteral("O campo %1 do pacote de dados tem um tipo desconhecido: \"%2\".").arg(def.name, type));
    }
    const QString required = fromXml(node.attribute("required").value()).toLower();
    // Only "true", in any case, makes the field required; a missing attribute means it is not.
    def.required = required == u"true";
    return def;
}

QDate packetDate(const QString& text)
{
    // Only the first eight characters count, so a time after the date is ignored:
    // "20250131T14:05:01" gives 31 January 2025.
    return QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
}

// "20250131T14:05:01123" (milliseconds run on after the seconds), also without
// milliseconds, and ISO text.
QDateTime packetDateTime(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:T(\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,]?(\\d{1,3}))?)?)?$"));
    const auto m = re.match(text);
    if (m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        int ms = 0;
        // The digits are a fraction of a second, so they are filled up on the right: "5" means 500
        // ms and "12" means 120 ms.
        if (m.hasCaptured(7)) {
            QString frac = m.captured(7);
            while (frac.size() < 3)
                frac += QLatin1Char('0');
            ms = frac.toInt();
        }
        // Groups that did not take part are empty and convert to 0, so "20250131" alone is
        // midnight and "20250131T14:05" has zero seconds.
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
        // Text in the packet's form with an impossible date or time, such as month 13, ends here
        // as invalid and is not tried as ISO text.
        return {};
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// Converts one attribute to the value its field stores, or fails with the field and row named.
// Text and numbers go through toFieldValue(), so a packet value and a value set by a program end
// in the same form.
QVariant readValue(const FieldDef& def, const QString& text, int rowNumber)
{
    // The return type is there only so that callers can write "return bad();"; the call itself
    // always throws.
    auto bad = [&]() -> QVariant {
        fail(QStringLiteral("Valor inválido \"%1\" para o campo %2 na linha %3 do pacote de dados.")
                 .arg(text, def.name)
                 .arg(rowNumber));
    };
    switch (def.type) {
    case FieldType::String:
        // The writer never exceeds the width; cutting here would lose text unseen.
        if (def.size > 0 && text.size() > def.size)
            fail(QStringLiteral("O texto do campo %1 na linha %2 do pacote de dados tem %3 caracteres, "
                                "mais que a largura do campo (%4).")
                     .arg(def.name)
                     .arg(rowNumber)
                     .arg(text.size())
                     .arg(def.size));
        // toFieldValue() would shorten a longer text silently, so the width has to be checked
        // before this call.
        return toFieldValue(def, text);
    // A memo has no width to check, and its empty text stays an empty text, distinct from null.
    case FieldType::Memo:
        return toFieldValue(def, text);
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Double:
    case FieldType::Decimal:
        // The conversion error does not know the row, so it is replaced by one that does. An empty
        // text is no error for these types: toFieldValue() makes it null.
        try {
            return toFieldValue(def, text);
        } catch (const DataSetError&) {
            return bad();
        }
    // Stricter than toFieldValue(): only the two words the packet uses are accepted, in any case,
    // and not "1", "0", "S" or "N".
    case FieldType::Boolean: {
        const QString upper = text.trimmed().toUpper();
        if (upper == u"TRUE")
            return true;
        if (upper == u"FALSE")
            return false;
        return bad();
    }
    case FieldType::Date: {
        // Unlike a number, an empty date is bad here; a null date is expressed by leaving the
        // attribute out.
        const QDate d = packetDate(text.trimmed());
        if (!d.isValid())
            return bad();
        return d;
    }
    case FieldType::DateTime: {
        const QDateTime dt = packetDateTime(text.trimmed());
        if (!dt.isValid())
            return bad();
        return dt;
    }
    case FieldType::Blob: {
        // Without the abort option Qt skips characters that are not base64, and a damaged blob
        // would load as other bytes.
        const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return bad();
        return *decoded;
    }
    }
    return {};
}

}  // namespace

QByteArray writeDataPacket(const MemTable& table)
{
    const std::vector<FieldDef>& fields = table.fields();
    // Includes the deleted records, which must be written too if the packet is to carry the
    // pending changes.
    const std::vector<Change> records = table.allRecords();

    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& def = fields[i];
        // The optional attributes below are left out at their defaults, which readField() fills in
        // again as false or 0.
        const TypeName name = typeName(def);
        out += "<FIELD";
        appendAttribute(out, QStringLiteral("attrname"), def.name);
        appendAttribute(out, QStringLiteral("fieldtype"), QString::fromLatin1(name.fieldtype));
        if (def.required)
            appendAttribute(out, QStringLiteral("required"), QStringLiteral("true"));
        if (name.subtype)
            appendAttribute(out, QStringLiteral("SUBTYPE"), QString::fromLatin1(name.subtype));
        if (def.type == FieldType::String)
            appendAttribute(out, QStringLiteral("WIDTH"),
                            QString::number(textWidth(table, static_cast<int>(i), records)));
        if (def.type == FieldType::Decimal) {
            if (def.decimals > 0)
                appendAttribute(out, QStringLiteral("DECIMALS"), QString::number(def.decimals));
            // Size and decimals of 0 are read back from the missing attributes, so nothing needs
            // to be written for them.
            if (def.size > 0)
                appendAttribute(out, QStringLiteral("WIDTH"), QString::number(def.size));
        }
        out += "/>";
    }
    out += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (const Change& rec : records) {
        switch (rec.state) {
        case RowState::Unchanged:
            writeRow(out, fields, rec.newValues, 0);
            break;
        case RowState::Inserted:
            writeRow(out, fields, rec.newValues, kRowInserted);
            break;
        case RowState::Modified:
            // The old row must come directly before the new one, since the reader merges the
            // second into the record just read. Old values 1, "Ana" and new values 1, "Bia" give a
            // row with state 1 and both fields, then a row with state 8 and "Bia" only.
            writeRow(out, fields, rec.oldValues, kRowOriginal);
            writeRow(out, fields, rec.newValues, kRowModified, &rec.oldValues);
            break;
        case RowState::Deleted:
            // A deleted record is described by its old values; the reader puts them back in the
            // same place.
            writeRow(out, fields, rec.oldValues, kRowDeleted);
            break;
        }
    }
    out += "</ROWDATA></DATAPACKET>";
    return out;
}

void readDataPacket(MemTable& table, const QByteArray& xml)
{
    // Attribute text is kept as written: a raw line break in a memo stays a line break
    // instead of becoming a blank.
    constexpr unsigned kParseOptions = pugi::parse_default & ~pugi::parse_wconv_attribute & ~pugi::parse_eol;
    const QByteArray utf8 = toUtf8Packet(xml);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), kParseOptions, pugi::encoding_utf8);
    // The offset in the message counts bytes of the converted UTF-8 text, which can differ from
    // the position in the original packet.
    if (!parsed)
        fail(QStringLiteral("O pacote de dados não é um XML válido: %1 (posição %2).")
                 .arg(QString::fromUtf8(parsed.description()))
                 .arg(parsed.offset));
    const pugi::xml_node packet = doc.document_element();
    if (QLatin1String(packet.name()) != QLatin1String("DATAPACKET"))
        fail(QStringLiteral("O arquivo não é um pacote de dados: o elemento principal é \"%1\", e não DATAPACKET.")
                 .arg(fromXml(packet.name())));
    // pugixml returns an empty node for a missing child and allows further calls on it, so this
    // one test also covers a packet without METADATA.
    const pugi::xml_node fieldsNode = packet.child("METADATA").child("FIELDS");
    if (!fieldsNode)
        fail(QStringLiteral("O pacote de dados não tem a definição dos campos (METADATA/FIELDS)."));

    // Receives all that is read, so that a throw anywhere below leaves the caller's table
    // untouched.
    MemTable fresh;
    int position = 0;
    for (const pugi::xml_node& node : fieldsNode.children("FIELD")) {
        const FieldDef def = readField(node, ++position);
        if (fresh.hasField(def.name))
            fail(QStringLiteral("O campo %1 aparece duas vezes no pacote de dados.").arg(def.name));
        fresh.addField(def);
    }
    if (fresh.fieldCount() == 0)
        fail(QStringLiteral("O pacote de dados não define nenhum campo."));
    // Values are matched to fields by index from here on, so the field list must be complete
    // before the first row is read.
    const std::vector<FieldDef>& fields = fresh.fields();

    std::vector<Change> records;
    int rowNumber = 0;
    int previousState = 0;
    for (const pugi::xml_node& rowNode : packet.child("ROWDATA").children("ROW")) {
        ++rowNumber;
        QVariantList values(static_cast<qsizetype>(fields.size()));
        // Tells an omitted field from one given as empty. In a modified row a string field with ""
        // becomes null, while an omitted one keeps the value of the original row.
        QList<bool> present(static_cast<qsizetype>(fields.size()), false);
        int rowState = 0;
        for (const pugi::xml_attribute& attr : rowNode.attributes()) {
            const QString name = fromXml(attr.name());
            // Looked for before the field names, so this attribute is always taken as the state.
            // It may stand anywhere in the row, which is why the state is acted on only after all
            // attributes are read.
            if (name == u"RowState") {
                bool ok = false;
                rowState = fromXml(attr.value()).trimmed().toInt(&ok);
                if (!ok)
                    fail(QStringLiteral("RowState inválido \"%1\" na linha %2 do pacote de dados.")
                             .arg(fromXml(attr.value()))
                             .arg(rowNumber));
                continue;
            }
            const int f = fresh.fieldIndex(name);
            if (f < 0)
                fail(QStringLiteral("A linha %1 do pacote de dados tem o campo desconhecido \"%2\".")
                         .arg(rowNumber)
                         .arg(name));
            const FieldDef& def = fields[static_cast<size_t>(f)];
            values[f] = readValue(def, fixC1References(fromXml(attr.value())), rowNumber);
            present[f] = true;
        }
        // Tested before the other bits, because such a row adds no record. For rows with states 1
        // and 8, the first is stored as Unchanged and the second turns it into Modified.
        if (rowState & kRowModified) {
            // The new version of the row written before it; fields it omits did not change.
            if (records.empty() || !(previousState & (kRowOriginal | kRowInserted)))
                fail(QStringLiteral("A linha %1 do pacote de dados altera um registro sem o original antes dela.")
                         .arg(rowNumber));
            Change& target = records.back();
            // A deleted row (RowState 3 carries the original bit too) has no values to change.
            if (target.state == RowState::Deleted)
                fail(QStringLiteral("A linha %1 do pacote de dados altera um registro excluído (linha %2).")
                         .arg(rowNumber)
                         .arg(rowNumber - 1));
            QVariantList merged = target.newValues;
            for (qsizetype i = 0; i < values.size(); ++i) {
                if (present[i])
                    merged[i] = values[i];
            }
            // Only an original row becomes Modified and keeps its first values as the old ones. A
            // change to an inserted row just updates the new values, and the record stays
            // Inserted. The old values must be taken before newValues is overwritten below.
            if (target.state == RowState::Unchanged) {
                target.state = RowState::Modified;
                target.oldValues = target.newValues;
            }
            target.newValues = merged;
            // Clears the state so that a second modified row in succession is refused.
            previousState = 0;
            continue;
        }
        previousState = rowState;
        // Deleted is tested first, so state 3 gives a deleted record. A row with state 1 that no
        // modified row follows stays Unchanged.
        if (rowState & kRowDeleted)
            records.push_back(Change{RowState::Deleted, values, {}});
        else if (rowState & kRowInserted)
            records.push_back(Change{RowState::Inserted, {}, values});
        else
            records.push_back(Change{RowState::Unchanged, {}, values});
    }
    // The fields are all defined by now; the records go in as a whole with their states, so
    // pending changes remain pending.
    fresh.createDataSet();
    fresh.loadRecords(records);
    // Everything was read; only now does the table change.
    table.copyFrom(fresh);
    table.first();
}

}  // namespace velmora::ds
