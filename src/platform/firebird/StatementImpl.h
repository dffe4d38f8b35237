/*
 * Carries values between C++ variants and the raw message buffers that Firebird reads and fills.
 * On the way in, buildInput has sentDesc pick a wire type for each binding, lays out a message
 * from those types, and lets fillInput store the values, sending blob contents to the server as it
 * goes. On the way out, describeOutput records the type and offset of each column, and decodeRow
 * turns the contents of outBuffer into a Row by those records. Both directions share the
 * attachment, transaction and character set held in Statement::Impl, whose destructor gives the
 * handles back.
 */
#pragma once
// The buffers behind a Statement: the input and output messages laid out from the
// statement's metadata, values written into them and read back from them, blobs and
// the cursor.

#include "TransactionImpl.h"

#include "platform/firebird/SqlText.h"

#include <atomic>

namespace velmora::fb {

// Statements executed since the start (or the last reset), for the tests and benchmarks.
extern std::atomic<std::uint64_t> executedCounter;

// The wire description of one parameter or column. Equality covers all five members, and
// buildInput relies on that: a change in length alone is enough to make it lay the message out
// again.
struct FieldDesc {
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charset = 0;
    friend bool operator==(const FieldDesc&, const FieldDesc&) = default;
};

// Places a field inside a message buffer. Both offsets count bytes from the start of the buffer;
// the one for null leads to a separate 16-bit flag, not to a part of the data.
struct Column {
    FieldDesc desc;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// Copies the description of item i by value, so it can be compared and kept after the metadata
// interface has been released.
inline FieldDesc describe(Status& st, FB::IMessageMetadata* meta, unsigned i)
{
    FieldDesc d;
    d.type = meta->getType(st.get(), i);
    d.subType = meta->getSubType(st.get(), i);
    d.length = meta->getLength(st.get(), i);
    d.scale = meta->getScale(st.get(), i);
    d.charset = meta->getCharSet(st.get(), i);
    st.check();
    return d;
}

// Owns one reference to each interface it points to; the destructor releases them. describeOutput
// must have run before decodeRow, and inDescs, inDescribed and bindings must be filled before
// buildInput.
struct Statement::Impl {
    FB::IAttachment* att = nullptr;
    FB::ITransaction* tra = nullptr;
    FB::IStatement* stmt = nullptr;
    // Used for text whose described set is 127, and for text parameters that are not matched with
    // a text or blob column.
    unsigned charset = detail::kCharsetUtf8;
    Type type = Type::Other;

    detail::TranslatedSql translated;
    QStringList names;  // distinct marker names in order

    // The parameters as the server described them. It stays unchanged, and buildInput derives a
    // builder from it whenever inMeta has to be made anew.
    FB::IMessageMetadata* inDescribed = nullptr;
    std::vector<FieldDesc> inDescs;
    // An empty optional means no value was bound, which buildInput refuses; a bound NULL is a
    // Value holding monostate.
    std::vector<std::optional<Value>> bindings;
    FB::IMessageMetadata* inMeta = nullptr;  // built for the bound value types
    // The descriptions inMeta was built from, kept to tell whether the layout still fits the
    // current bindings.
    std::vector<FieldDesc> inSent;
    std::vector<Column> inColumns;
    std::vector<unsigned char> inBuffer;
    std::vector<QByteArray> inPayload;  // encoded text / binary per parameter

    FB::IMessageMetadata* outMeta = nullptr;
    std::vector<Column> outColumns;
    ColumnNames columnNames;
    std::vector<unsigned char> outBuffer;
    std::vector<QByteArray> noneText;  // textAt of NONE columns, in UTF-8, per column

    FB::IResultSet* cursor = nullptr;
    Row current;
    Status status;  // reused by the calls made once per row
    std::int64_t affected = 0;

    ~Impl()
    {
        // The cursor goes before the statement it came from, and the transaction and attachment go
        // last because the calls above still need them.
        closeCursorQuietly();
        releaseQuietly(inMeta);
        releaseQuietly(inDescribed);
        releaseQuietly(outMeta);
        if (stmt) {
            try {
                Status st;
                stmt->free(st.get());
                // A successful free also gives up the interface, so the pointer is dropped to
                // avoid a second release. After a failure the reference is still held and is
                // released below.
                if (!st.failed())
                    stmt = nullptr;
            } catch (...) {}
            releaseQuietly(stmt);
        }
        releaseQuietly(tra);
        releaseQuietly(att);
    }

    // Leaves no exception to the caller, since the destructor runs it. As with free, a close that
    // succeeds consumes the reference and one that fails leaves it to be released here.
    void closeCursorQuietly() noexcept
    {
        if (!cursor)
            return;
        try {
            Status st;
            cursor->close(st.get());
            if (!st.failed())
                cursor = nullptr;
        } catch (...) {}
        releaseQuietly(cursor);
    }

    bool returnsCursor() const { return type == Type::Select || type == Type::SelectForUpdate; }

    // Names a parameter in error messages: ":ID" for a marker named ID, or the position counted
    // from 1 for one without a name, so index 0 gives "1".
    QString markerLabel(size_t i) const
    {
        const QString& name = translated.markers[i];
        return name.isEmpty() ? QString::number(i + 1) : QLatin1Char(':') + name;
    }

    // ---- input

    FieldDesc sentDesc(size_t i, const Value& v, QByteArray& payload) const
    {
        // Chooses the type a value is sent as, mostly from the value itself, and leaves the
        // conversion to the column type to the server. Text and binary bytes are put into payload
        // here, because their encoded size decides the length; fillInput copies them later.
        const FieldDesc& described = inDescs[i];
        const bool toBlob = described.type == SQL_BLOB;
        return std::visit(
            [&](const auto& x) -> FieldDesc {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    // A NULL has no type of its own, so the described one is kept. Binding a NULL
                    // after a value can therefore change the layout.
                    return described;
                } else if constexpr (std::is_same_v<T, bool>) {
                    if (described.type == SQL_BOOLEAN)
                        return {SQL_BOOLEAN, 0, 1, 0, 0};
                    // A column that isn't BOOLEAN receives the flag as the integer 1 or 0.
                    return {SQL_LONG, 0, 4, 0, 0};
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    return {SQL_LONG, 0, 4, 0, 0};
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    return {SQL_INT64, 0, 8, 0, 0};
                } else if constexpr (std::is_same_v<T, double>) {
                    return {SQL_DOUBLE, 0, 8, 0, 0};
                } else if constexpr (std::is_same_v<T, Decimal>) {
                    // The scale on the wire is zero or negative. Decimal{12345, -2} goes out as it
                    // is, while Decimal{5, 2} is sent with scale 0 and normalized supplies the
                    // value 500.
                    return {SQL_INT64, 0, 8, std::min(x.scale, 0), 0};
                } else if constexpr (std::is_same_v<T, QDate>) {
                    return {SQL_TYPE_DATE, 0, 4, 0, 0};
                } else if constexpr (std::is_same_v<T, QDateTime>) {
                    return {SQL_TIMESTAMP, 0, 8, 0, 0};
                } else {
                    unsigned cs = detail::kCharsetOctets;
                    if constexpr (std::is_same_v<T, QString>) {
                        cs = charset;
                        // Text meant for a text or blob column is encoded in that column's own
                        // set; 127 names no particular set, so the statement's charset stands.
                        if ((isTextType(described.type) || toBlob) && described.charset != 127)
                            cs = described.charset;
                        // Compared with or stored in a NONE column: the suite's Windows-1252 bytes.
                        payload = detail::encodeText(x, cs == detail::kCharsetNone ? detail::kCharsetWin1252 : cs);
                    } else {
                        payload = x.bytes;
                    }
                    // Only the 8-byte blob id travels in the message. Returning here also keeps
                    // blob contents out of the VARCHAR limit below.
                    if (toBlob)
                        return {SQL_BLOB, described.subType, 8, 0, described.charset};
                    // The limit applies to encoded bytes, not characters, so accented text in
                    // UTF-8 reaches it sooner.
                    if (payload.size() > static_cast<qsizetype>(kMaxVarchar))
                        throw Error(QStringLiteral("O valor do parâmetro %1 tem %2 bytes; o limite é %3.")
                                        .arg(markerLabel(i))
                                        .arg(payload.size())
                                        .arg(kMaxVarchar),
                                    {});
                    unsigned length = static_cast<unsigned>(payload.size());
                    // Declaring at least the column's length keeps the layout stable between
                    // executions. For a column of 20 bytes, values of 5 and 12 bytes both give 20
                    // and reuse the metadata; one of 30 bytes gives 30, so it is sent whole.
                    if (isTextType(described.type))
                        length = std::max(length, described.length);
                    // An empty string can leave length at 0; the declared length is kept at 1 or
                    // more, and the real size 0 goes into the prefix written by fillInput.
                    return {SQL_VARYING, 0, std::max(length, 1u), 0, cs};
                }
            },
            v);
    }

    // Creates a blob in the current transaction, sends the bytes in segments and returns the id to
    // store in the message. Empty input skips the loop and yields an empty blob, which is not the
    // same as NULL.
    ISC_QUAD writeBlob(const QByteArray& bytes)
    {
        Status st;
        ISC_QUAD id{};
        FB::IBlob* blob = att->createBlob(st.get(), tra, &id, 0, nullptr);
        st.check();
        for (qsizetype pos = 0; pos < bytes.size(); pos += kSegmentSize) {
            // The last segment carries whatever remains, so no read goes past the end of bytes.
            const auto len = static_cast<unsigned>(std::min<qsizetype>(kSegmentSize, bytes.size() - pos));
            blob->putSegment(st.get(), len, bytes.constData() + pos);
            if (st.failed()) {
                // Cancelling uses its own status so that st keeps the original error, which the
                // check below reports. The blob is released by hand only if cancel failed, because
                // a successful cancel has already given it up.
                Status cancelStatus;
                blob->cancel(cancelStatus.get());
                if (cancelStatus.failed())
                    blob->release();
                st.check();
            }
        }
        blob->close(st.get());
        if (st.failed()) {
            blob->release();
            st.check();
        }
        return id;
    }

    // Builds the input message for the current bindings; the metadata is rebuilt
    // only when the bound types change.
    void buildInput()
    {
        const size_t n = inDescs.size();
        if (n == 0)
            return;
        // The new descriptions are collected apart from inSent, so they can be compared with those
        // of the previous execution.
        std::vector<FieldDesc> sent(n);
        inPayload.assign(n, QByteArray());
        for (size_t i = 0; i < n; ++i) {
            if (!bindings[i])
                throw Error(QStringLiteral("O parâmetro %1 do comando não recebeu valor.").arg(markerLabel(i)), {});
            sent[i] = sentDesc(i, *bindings[i], inPayload[i]);
        }
        Status& st = status;
        // Runs on the first execution and whenever a type, subtype, length, scale or character set
        // differs. Otherwise the offsets and the buffer size still hold, and only the values are
        // written again.
        if (!inMeta || sent != inSent) {
            Released<FB::IMetadataBuilder> builder{inDescribed->getBuilder(st.get())};
            st.check();
            for (unsigned i = 0; i < n; ++i) {
                const FieldDesc& d = sent[i];
                builder.p->setType(st.get(), i, d.type);
                builder.p->setSubType(st.get(), i, d.subType);
                builder.p->setLength(st.get(), i, d.length);
                builder.p->setScale(st.get(), i, d.scale);
                builder.p->setCharSet(st.get(), i, d.charset);
                st.check();
            }
            FB::IMessageMetadata* meta = builder.p->getMetadata(st.get());
            st.check();
            // The old metadata is released only once its replacement exists, so a failure in the
            // builder leaves the previous one in place.
            releaseQuietly(inMeta);
            inMeta = meta;
            inSent = sent;
            inColumns.assign(n, Column{});
            for (unsigned i = 0; i < n; ++i) {
                inColumns[i].desc = sent[i];
                // Offsets are asked of the finished metadata instead of being added up here, since
                // alignment makes them depend on the neighbouring fields.
                inColumns[i].offset = inMeta->getOffset(st.get(), i);
                inColumns[i].nullOffset = inMeta->getNullOffset(st.get(), i);
            }
            const unsigned length = inMeta->getMessageLength(st.get());
            st.check();
            inBuffer.assign(length, 0);
        }
        // fillInput writes nothing but the flag for a NULL, and a short string leaves the rest of
        // its slot untouched, so bytes of the previous execution are cleared first.
        std::fill(inBuffer.begin(), inBuffer.end(), 0);
        for (size_t i = 0; i < n; ++i)
            fillInput(i, *bindings[i]);
    }

    void fillInput(size_t i, const Value& v)
    {
        const Column& c = inColumns[i];
        unsigned char* data = inBuffer.data() + c.offset;
        // The flag is -1 for NULL and 0 for a value. It is written in both cases, and a NULL stops
        // here, so a NULL blob parameter creates no blob.
        store<ISC_SHORT>(inBuffer.data() + c.nullOffset, isNull(v) ? -1 : 0);
        if (isNull(v))
            return;
        // Each case depends on sentDesc having picked this type for this same value. A type added
        // there needs a case here that reads the matching alternative, or std::get throws.
        switch (c.desc.type) {
        case SQL_BOOLEAN:
            *data = std::get<bool>(v) ? 1 : 0;
            break;
        case SQL_LONG:
            // Two alternatives share this type: 32-bit integers, and booleans sent to a column
            // that isn't BOOLEAN.
            store<ISC_LONG>(data,
                            std::holds_alternative<bool>(v) ? (std::get<bool>(v) ? 1 : 0) : std::get<std::int32_t>(v));
            break;
        case SQL_INT64:
            store<ISC_INT64>(data, std::holds_alternative<Decimal>(v) ? normalized(std::get<Decimal>(v))
                                                                      : std::get<std::int64_t>(v));
            break;
        case SQL_DOUBLE:
            store<double>(data, std::get<double>(v));
            break;
        case SQL_TYPE_DATE:
            store<ISC_DATE>(data, encodeDate(std::get<QDate>(v)));
            break;
        case SQL_TIMESTAMP: {
            const QDateTime& dt = std::get<QDateTime>(v);
            store<ISC_DATE>(data, encodeDate(dt.date()));
            // A timestamp is the date followed directly by the time of day, in the order
            // decodeColumn reads them back.
            store<ISC_TIME>(data + sizeof(ISC_DATE), encodeTime(dt.time()));
            break;
        }
        case SQL_VARYING: {
            const QByteArray& bytes = inPayload[i];
            // A VARYING field starts with a 16-bit byte count and the text follows. The copy fits
            // its slot because sentDesc declared a length no smaller than the payload.
            store<ISC_USHORT>(data, static_cast<ISC_USHORT>(bytes.size()));
            std::memcpy(data + sizeof(ISC_USHORT), bytes.constData(), static_cast<size_t>(bytes.size()));
            break;
        }
        case SQL_BLOB:
            // The contents are sent each time the message is filled, so repeating an execution
            // with the same binding creates a new blob.
            store<ISC_QUAD>(data, writeBlob(inPayload[i]));
            break;
        default:
            break;
        }
    }

    // Brings a positive scale down to 0 to match what sentDesc declared: Decimal{5, 2} is
    // multiplied by 10 twice and gives 500. Zero and negative scales pass unchanged, as they
    // travel in the metadata.
    static std::int64_t normalized(const Decimal& d)
    {
        if (d.scale <= 0)
            return d.value;
        std::int64_t v = d.value;
        for (int i = 0; i < d.scale; ++i)
            v *= 10;
        return v;
    }

    // ---- output

    void describeOutput()
    {
        // Prepares all that decodeRow needs: one Column per output field, the names and a buffer
        // of the message's size.
        Status st;
        outMeta = stmt->getOutputMetadata(st.get());
        st.check();
        const unsigned n = outMeta->getCount(st.get());
        st.check();
        auto names = std::make_shared<std::vector<QString>>();
        names->reserve(n);
        outColumns.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            outColumns[i].desc = describe(st, outMeta, i);
            outColumns[i].offset = outMeta->getOffset(st.get(), i);
            outColumns[i].nullOffset = outMeta->getNullOffset(st.get(), i);
            const char* alias = outMeta->getAlias(st.get(), i);
            const char* field = outMeta->getField(st.get(), i);
            st.check();
            QString name = QString::fromUtf8(alias ? alias : "");
            // The alias is what the query calls the column; the field name serves only when there
            // is no alias.
            if (name.isEmpty())
                name = QString::fromUtf8(field ? field : "");
            names->push_back(name);
        }
        const unsigned length = outMeta->getMessageLength(st.get());
        st.check();
        outBuffer.assign(length, 0);
        noneText.assign(n, QByteArray());
        columnNames = std::move(names);
    }

    QByteArray readBlob(ISC_QUAD id)
    {
        Status st;
        FB::IBlob* blob = att->openBlob(st.get(), tra, &id, 0, nullptr);
        st.check();
        QByteArray bytes;
        std::vector<char> segment(kSegmentSize);
        for (;;) {
            unsigned got = 0;
            const int result = blob->getSegment(st.get(), kSegmentSize, segment.data(), &got);
            // RESULT_SEGMENT means the segment is longer than the buffer and the next call
            // continues it, so its bytes are appended just like a complete one. Both the end of
            // the blob and an error leave the loop, and the status tells them apart.
            if (result == FB::IStatus::RESULT_OK || result == FB::IStatus::RESULT_SEGMENT) {
                bytes.append(segment.data(), got);
                continue;
            }
            break;
        }
        if (st.failed()) {
            // The exception is built from the status first, then the blob is released, so the
            // reference isn't lost when it is thrown.
            Error e = detail::errorFromStatus(st.get());
            blob->release();
            throw e;
        }
        blob->close(st.get());
        if (st.failed()) {
            blob->release();
            st.check();
        }
        return bytes;
    }

    // NONE text is the bytes the suite's WIN1252 connections wrote; 127 is "the
    // attachment's set".
    unsigned textCharset(unsigned cs) const
    {
        if (cs == detail::kCharsetNone)
            return detail::kCharsetWin1252;
        return cs == 127 ? charset : cs;
    }

    // Reads one field of the row now in outBuffer. The argument must be an element of outColumns,
    // because the error at the end finds the column's name from its address.
    Value decodeColumn(const Column& c)
    {
        const unsigned char* data = outBuffer.data() + c.offset;
        if (load<ISC_SHORT>(outBuffer.data() + c.nullOffset) != 0)
            return std::monostate{};
        const FieldDesc& d = c.desc;
        switch (d.type) {
        case SQL_SHORT:
            // A scaled integer stays exact as a Decimal: a stored 12345 with scale -2 becomes
            // Decimal{12345, -2}, that is 123.45. With scale 0 it is returned as a plain integer.
            if (d.scale != 0)
                return Decimal{load<ISC_SHORT>(data), d.scale};
            return static_cast<std::int32_t>(load<ISC_SHORT>(data));
        case SQL_LONG:
            if (d.scale != 0)
                return Decimal{load<ISC_LONG>(data), d.scale};
            return static_cast<std::int32_t>(load<ISC_LONG>(data));
        case SQL_INT64:
            if (d.scale != 0)
                return Decimal{load<ISC_INT64>(data), d.scale};
            return static_cast<std::int64_t>(load<ISC_INT64>(data));
        case SQL_FLOAT:
            return floatValue(load<float>(data));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return load<double>(data);
        case SQL_BOOLEAN:
            return *data != 0;
        case SQL_TYPE_DATE:
            return decodeDate(load<ISC_DATE>(data));
        case SQL_TIMESTAMP:
            return QDateTime(decodeDate(load<ISC_DATE>(data)), decodeTime(load<ISC_TIME>(data + sizeof(ISC_DATE))));
        case SQL_TYPE_TIME: {
            // A time of day is returned as text, with milliseconds only when there are some:
            // "08:30:00" or "08:30:00.250".
            const QTime t = decodeTime(load<ISC_TIME>(data));
            return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
        }
        case SQL_TEXT: {
            const char* text = reinterpret_cast<const char*>(data);
            // Binary data keeps its full length, since a byte equal to a space may be part of the
            // value.
            if (d.charset == detail::kCharsetOctets)
                return Binary{QByteArray(text, d.length)};
            // CHAR comes padded to its byte length; the padding carries nothing.
            qsizetype len = d.length;
            // "AB" in a five-byte CHAR arrives with three spaces and comes back as "AB". Trailing
            // spaces that were typed in go too, unlike in the VARYING case.
            while (len > 0 && text[len - 1] == ' ')
                --len;
            return detail::decodeText(text, len, textCharset(d.charset));
        }
        case SQL_VARYING: {
            const auto len = load<ISC_USHORT>(data);
            const char* text = reinterpret_cast<const char*>(data + sizeof(ISC_USHORT));
            if (d.charset == detail::kCharsetOctets)
                return Binary{QByteArray(text, len)};
            return detail::decodeText(text, len, textCharset(d.charset));
        }
        case SQL_BLOB: {
            const QByteArray bytes = readBlob(load<ISC_QUAD>(data));
            // Subtype 1 is text and is decoded by the column's set; the other subtypes are
            // returned as raw bytes.
            if (d.subType == 1)
                return detail::decodeText(bytes.constData(), bytes.size(), textCharset(d.charset));
            return Binary{bytes};
        }
        case SQL_NULL:
            return std::monostate{};
        default:
            throw Error(QStringLiteral("A coluna %1 tem um tipo de dado que o programa não lê (%2).")
                            .arg((*columnNames)[static_cast<size_t>(&c - outColumns.data())])
                            .arg(d.type),
                        {});
        }
    }

    Row decodeRow()
    {
        // Decodes the columns in output order, so values and names match by index. Blob columns
        // make further calls to the server while the row is being read.
        Row row;
        row.names = columnNames;
        row.values.reserve(outColumns.size());
        for (const Column& c : outColumns)
            row.values.push_back(decodeColumn(c));
        return row;
    }
};

}  // namespace velmora::fb
