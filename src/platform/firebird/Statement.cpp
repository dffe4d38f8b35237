#include "StatementImpl.h"

namespace velmora::fb {

std::atomic<std::uint64_t> executedCounter{0};

namespace {

// A null QDate / QDateTime (Qt's "no date") goes to the database as NULL.
Value normalizedForBinding(const Value& v)
{
    if (const auto* d = std::get_if<QDate>(&v); d && !d->isValid())
        return std::monostate{};
    if (const auto* dt = std::get_if<QDateTime>(&v); dt && !dt->isValid())
        return std::monostate{};
    return v;
}

}  // namespace

Statement::Statement(Transaction& tr, const QString& sql) : Statement(tr, sql, Markers::Named)
{}

Statement::Statement(Transaction& tr, const QString& sql, Markers markers) : impl_(std::make_unique<Impl>())
{
    requireActive(tr);
    Transaction::Impl* t = tr.impl();
    Impl& s = *impl_;
    s.att = t->att;
    s.att->addRef();
    s.tra = t->tra;
    s.tra->addRef();
    s.charset = t->charset;

    if (markers == Markers::Named)
        s.translated = detail::translateNamedParameters(sql);
    else
        s.translated.sql = sql;
    for (const QString& name : s.translated.markers) {
        if (!name.isEmpty() && !s.names.contains(name))
            s.names.push_back(name);
    }

    const QByteArray text = detail::encodeText(s.translated.sql, s.charset);
    Status st;
    s.stmt = s.att->prepare(st.get(), s.tra, static_cast<unsigned>(text.size()), text.constData(), t->dialect,
                            FB::IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    s.type = statementType(s.stmt->getType(st.get()));
    s.inDescribed = s.stmt->getInputMetadata(st.get());
    st.check();
    const unsigned inputs = s.inDescribed->getCount(st.get());
    st.check();
    if (inputs != s.translated.markers.size()) {
        // Markers the lexer could not see (should not happen); keep positions usable.
        s.translated.markers.resize(inputs);
    }
    for (unsigned i = 0; i < inputs; ++i)
        s.inDescs.push_back(describe(st, s.inDescribed, i));
    s.bindings.assign(inputs, std::nullopt);
    s.describeOutput();
}

Statement::Statement(Statement&&) noexcept = default;
Statement::~Statement() = default;

Statement::Type Statement::type() const
{
    return impl_->type;
}

int Statement::inputCount() const
{
    return static_cast<int>(impl_->inDescs.size());
}

QStringList Statement::parameterNames() const
{
    return impl_->names;
}

void Statement::bind(int index, const Value& value)
{
    if (index < 0 || static_cast<size_t>(index) >= impl_->bindings.size())
        throw Error(QStringLiteral("O comando não tem o parâmetro de posição %1 (tem %2).")
                        .arg(index + 1)
                        .arg(impl_->bindings.size()),
                    {});
    impl_->bindings[static_cast<size_t>(index)] = normalizedForBinding(value);
}

void Statement::bind(const QString& name, const Value& value)
{
    const QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1).toUpper() : name.toUpper();
    bool found = false;
    for (size_t i = 0; i < impl_->translated.markers.size(); ++i) {
        if (impl_->translated.markers[i] == key) {
            impl_->bindings[i] = normalizedForBinding(value);
            found = true;
        }
    }
    if (!found)
        throw Error(QStringLiteral("O comando não tem o parâmetro :%1.").arg(key), {});
}

void Statement::bind(const Params& params)
{
    const auto& positional = params.positional();
    for (size_t i = 0; i < positional.size(); ++i)
        bind(static_cast<int>(i), positional[i]);
    for (const auto& [name, value] : params.named())
        bind(name, value);
}

void Statement::clearBindings()
{
    impl_->bindings.assign(impl_->bindings.size(), std::nullopt);
}

std::optional<Row> Statement::execute()
{
    Impl& s = *impl_;
    if (s.returnsCursor()) {
        open();
        std::optional<Row> row;
        if (next())
            row = s.current;
        close();
        return row;
    }
    s.closeCursorQuietly();
    s.buildInput();
    const bool hasInput = !s.inDescs.empty();
    const bool hasOutput = !s.outColumns.empty();
    Status& st = s.status;
    executedCounter.fetch_add(1, std::memory_order_relaxed);
    s.stmt->execute(st.get(), s.tra, hasInput ? s.inMeta : nullptr, hasInput ? s.inBuffer.data() : nullptr,
                    hasOutput ? s.outMeta : nullptr, hasOutput ? s.outBuffer.data() : nullptr);
    st.check();
    s.affected = static_cast<std::int64_t>(s.stmt->getAffectedRecords(st.get()));
    if (st.failed())
        s.affected = 0;
    st.clear();
    if (!hasOutput)
        return std::nullopt;
    s.current = s.decodeRow();
    return s.current;
}

void Statement::open()
{
    Impl& s = *impl_;
    if (!s.returnsCursor())
        throw Error(QStringLiteral("O comando não devolve linhas; use execute()."), {});
    s.closeCursorQuietly();
    s.buildInput();
    const bool hasInput = !s.inDescs.empty();
    Status st;
    executedCounter.fetch_add(1, std::memory_order_relaxed);
    s.cursor = s.stmt->openCursor(st.get(), s.tra, hasInput ? s.inMeta : nullptr,
                                  hasInput ? s.inBuffer.data() : nullptr, s.outMeta, 0);
    st.check();
}

bool Statement::next()
{
    if (!fetchRaw())
        return false;
    impl_->current = impl_->decodeRow();
    return true;
}

bool Statement::fetchRaw()
{
    Impl& s = *impl_;
    if (!s.cursor)
        return false;
    Status& st = s.status;
    const int result = s.cursor->fetchNext(st.get(), s.outBuffer.data());
    if (st.failed()) {
        Error e = detail::errorFromStatus(st.get());
        s.closeCursorQuietly();
        throw e;
    }
    if (result != FB::IStatus::RESULT_OK) {
        s.closeCursorQuietly();
        return false;
    }
    return true;
}

bool Statement::isNullAt(int index) const
{
    const Column& c = impl_->outColumns.at(static_cast<size_t>(index));
    return load<ISC_SHORT>(impl_->outBuffer.data() + c.nullOffset) != 0;
}

QByteArrayView Statement::textAt(int index) const
{
    const Column& c = impl_->outColumns.at(static_cast<size_t>(index));
    const unsigned char* data = impl_->outBuffer.data() + c.offset;
    QByteArrayView bytes;
    if (c.desc.type == SQL_VARYING)
        bytes = {reinterpret_cast<const char*>(data + sizeof(ISC_USHORT)), load<ISC_USHORT>(data)};
    else if (c.desc.type == SQL_TEXT)
        bytes = {reinterpret_cast<const char*>(data), static_cast<qsizetype>(c.desc.length)};
    else
        throw Error(QStringLiteral("A coluna %1 não é texto.").arg((*impl_->columnNames)[static_cast<size_t>(index)]),
                    {});
    if (c.desc.charset != detail::kCharsetNone)
        return bytes;
    QByteArray& utf8 = impl_->noneText[static_cast<size_t>(index)];
    utf8 = detail::decodeText(bytes.data(), bytes.size(), detail::kCharsetWin1252).toUtf8();
    return utf8;
}

Value Statement::valueAt(int index)
{
    return impl_->decodeColumn(impl_->outColumns.at(static_cast<size_t>(index)));
}

std::int64_t Statement::integerAt(int index) const
{
    const Column& c = impl_->outColumns.at(static_cast<size_t>(index));
    const unsigned char* data = impl_->outBuffer.data() + c.offset;
    switch (c.desc.type) {
    case SQL_SHORT:
        return load<ISC_SHORT>(data);
    case SQL_LONG:
        return load<ISC_LONG>(data);
    case SQL_INT64:
        return load<ISC_INT64>(data);
    default:
        throw Error(
            QStringLiteral("A coluna %1 não é um número exato.").arg((*impl_->columnNames)[static_cast<size_t>(index)]),
            {});
    }
}

int Statement::scaleAt(int index) const
{
    return impl_->outColumns.at(static_cast<size_t>(index)).desc.scale;
}

const Row& Statement::row() const
{
    return impl_->current;
}

void Statement::close()
{
    impl_->closeCursorQuietly();
}

std::vector<Row> Statement::fetchAll()
{
    std::vector<Row> rows;
    if (!impl_->returnsCursor()) {
        if (std::optional<Row> r = execute())
            rows.push_back(std::move(*r));
        return rows;
    }
    open();
    while (next())
        rows.push_back(std::move(impl_->current));
    return rows;
}

QStringList Statement::columnNames() const
{
    QStringList list;
    if (impl_->columnNames) {
        for (const QString& n : *impl_->columnNames)
            list.push_back(n);
    }
    return list;
}

std::int64_t Statement::affectedRows() const
{
    return impl_->affected;
}

std::uint64_t executedStatementCount()
{
    return executedCounter.load(std::memory_order_relaxed);
}

void resetExecutedStatementCount()
{
    executedCounter.store(0, std::memory_order_relaxed);
}

}  // namespace velmora::fb
