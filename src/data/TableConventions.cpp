/*
 * Recognises key fields and the database-number field by name and applies the suite's rules for
 * them to field definitions, query parameters and in-memory records. The free functions keep no
 * state; those that take OpcoesDesenvolvedor turn on liberaChaves(), which decides whether keys
 * are released from being required. ConventionTable binds the rules to one cursor: its constructor
 * installs an append hook that fills the number and a temporary negative key, and a post hook that
 * may show the developer report. Both work from the field names found by localizaCampos, so that
 * has to run again once the table's fields exist or change.
 */
#include "data/TableConventions.h"

#include "platform/firebird/Firebird.h"

#include <QRandomGenerator>

namespace velmora::data {

OpcoesDesenvolvedor opcoesDesenvolvedor(const QStringList& arguments)
{
    OpcoesDesenvolvedor o;
    o.modoDesenvolvedor = arguments.contains(QStringLiteral("--desenvolvedor"));
    o.ignoraPk = arguments.contains(QStringLiteral("--ignorapk"));
    return o;
}

bool ehNomeChave(const QString& name)
{
    return name.toUpper().startsWith(QLatin1String("PK_"));
}

bool ehNomeDB(const QString& name)
{
    return name.toUpper() == QLatin1String("DB");
}

QString campoChave(const std::vector<ds::FieldDef>& fields)
{
    for (const ds::FieldDef& f : fields) {
        const QString u = f.name.toUpper();
        // These two names carry the prefix without being the record's own key, so a table with
        // PK_ORIGEM and then PK_ITEM answers PK_ITEM.
        if (u.startsWith(QLatin1String("PK_")) && u != QLatin1String("PK_AD_REQ") && u != QLatin1String("PK_ORIGEM"))
            return f.name;
    }
    return {};
}

QString campoDB(const std::vector<ds::FieldDef>& fields)
{
    for (const ds::FieldDef& f : fields)
        if (ehNomeDB(f.name))
            return f.name;
    return {};
}

bool definicaoRequerida(const ds::FieldDef& def, const OpcoesDesenvolvedor& opcoes)
{
    if (opcoes.liberaChaves() && (ehNomeChave(def.name) || ehNomeDB(def.name)))
        return false;
    return def.required;
}

bool campoNaChaveDeAtualizacao(const QString& name, const OpcoesDesenvolvedor& opcoes)
{
    return !(opcoes.liberaChaves() && ehNomeChave(name));
}

bool colunaRequerida(const QString& column, bool notNull, const OpcoesDesenvolvedor& opcoes)
{
    if (!notNull)
        return false;
    if (opcoes.liberaChaves()
        && (column.startsWith(QLatin1String("PK_")) || column.trimmed().toUpper() == QLatin1String("DB")))
        return false;
    return true;
}

bool indiceMantemUnicidade(const QString& indexName, const OpcoesDesenvolvedor& opcoes)
{
    return !(opcoes.liberaChaves() && (ehNomeChave(indexName) || ehNomeDB(indexName)));
}

void aplicaRegrasRequeridos(ds::MemTable& table, const OpcoesDesenvolvedor& opcoes)
{
    // The loop walks a copy of the definitions, because setRequired alters the table's own list
    // while the loop is still running.
    for (const ds::FieldDef& def : std::vector<ds::FieldDef>(table.fields()))
        if (def.required && !definicaoRequerida(def, opcoes))
            table.setRequired(def.name, false);
}

namespace {

std::int32_t numeroDB(const std::function<int()>& dbCliente)
{
    // Calling an empty std::function would throw, so a missing callback is answered with -1.
    return dbCliente ? static_cast<std::int32_t>(dbCliente()) : -1;
}

}  // namespace

bool aplicaParametroDB(fb::Statement& statement, const std::function<int()>& dbCliente)
{
    for (const QString& name : statement.parameterNames()) {
        if (!ehNomeDB(name))
            continue;
        // With -1 bound first, the parameter already holds an integer if dbCliente throws while
        // the next line is evaluated.
        statement.bind(name, std::int32_t{-1});
        statement.bind(name, numeroDB(dbCliente));
        return true;
    }
    return false;
}

bool aplicaParametroDB(fb::Params& params, const QStringList& parameterNames, const std::function<int()>& dbCliente)
{
    for (const QString& name : parameterNames) {
        if (!ehNomeDB(name))
            continue;
        params.set(name, std::int32_t{-1});
        params.set(name, numeroDB(dbCliente));
        return true;
    }
    return false;
}

Sorteio sorteioPadrao()
{
    // The upper bound of bounded() is exclusive, so the largest draw is 0xFFFFFFFE and 0 never
    // comes out.
    return [] { return QRandomGenerator::global()->bounded(quint32{1}, quint32{0xFFFFFFFFu}); };
}

void chaveTemporaria(ds::MemTable& table, const QString& keyField, const Sorteio& sorteio)
{
    // A second cursor over all stored rows (whatever the table's filter) finds the
    // keys already taken; the record being edited is not among them yet.
    std::unique_ptr<ds::MemTable> clone = table.cloneCursor();
    clone->clearFilter();
    clone->setIndexFieldNames(keyField);
    // Each pass either settles on a key and returns, or empties the field so that the next pass
    // draws a fresh one.
    for (;;) {
        const QVariant atual = table.value(keyField);
        const bool nulo = atual.isNull() || !atual.isValid();
        if (!nulo && atual.toLongLong() >= 0)
            return;
        qint64 candidata;
        if (nulo) {
            const auto r = static_cast<std::int32_t>(sorteio());
            // The draw is read as a signed 32-bit number and folded to the negative side: 5
            // becomes -5, while 4294967291 already reads as -5 and stays. A custom Sorteio must
            // not answer 0, which has no negative form.
            candidata = r > 0 ? -static_cast<qint64>(r) : r;
        } else {
            candidata = atual.toLongLong();
        }
        if (clone->locate(QStringList{keyField}, QVariantList{candidata})) {
            // Emptying the field sends the next pass to the draw. Without this a preset key such
            // as -7 that is already taken would be tried again for ever.
            table.setValue(keyField, QVariant());
            continue;
        }
        table.setValue(keyField, candidata);
        return;
    }
}

std::optional<UserMessage> relatorioCamposRequeridos(const ds::MemTable& table)
{
    QString texto = QStringLiteral("** ANALISE APENAS EM DESIGN        **\r** CAMPOS REQUERIDOS SEM PREENCHER **\r**")
                    + table.name() + QStringLiteral("**\r");
    bool algum = false;
    for (const ds::FieldDef& def : table.fields()) {
        if (!def.required || !table.isNull(def.name))
            continue;
        texto += def.name + QLatin1Char('(') + table.asString(def.name) + QStringLiteral(")\r");
        algum = true;
    }
    if (!algum)
        return std::nullopt;
    return UserMessage{QString(), texto, UserMessage::Icon::Information};
}

ConventionTable::ConventionTable(ds::MemTable& table, Ambiente ambiente) : table_(table), ambiente_(std::move(ambiente))
{
    // Both hooks capture this object, which is why it cannot be copied and why the destructor has
    // to remove them.
    table_.setAfterAppend([this](ds::MemTable&) { novoRegistro(); });
    table_.setBeforePost([this](ds::MemTable&) { antesDeGravar(); });
    localizaCampos();
}

ConventionTable::~ConventionTable()
{
    table_.setAfterAppend({});
    table_.setBeforePost({});
}

void ConventionTable::localizaCampos()
{
    // The key is searched again when the remembered field is no longer in the table; the number
    // field is searched only while none has been found.
    if (fpk_.isEmpty() || !table_.hasField(fpk_))
        fpk_ = campoChave(table_.fields());
    if (fdb_.isEmpty())
        fdb_ = campoDB(table_.fields());
}

void ConventionTable::novoRegistro()
{
    // The table's own handler runs first and outside the try block: its exceptions reach the
    // caller, and a number or a non-negative key that it sets is kept.
    if (ambiente_.aoNovoRegistro)
        ambiente_.aoNovoRegistro(table_);
    // A new record that cannot get its number or key keeps what it has; the database
    // fills the key anyway.
    try {
        if (!fdb_.isEmpty() && table_.hasField(fdb_) && table_.isNull(fdb_)) {
            // The -1 stays in the field if dbCliente throws. Such an exception also leaves the try
            // block, so the key step below is skipped for that record.
            table_.setValue(fdb_, -1);
            if (ambiente_.dbCliente)
                table_.setValue(fdb_, ambiente_.dbCliente());
        }
        if (!fpk_.isEmpty() && table_.hasField(fpk_)) {
            const QVariant v = table_.value(fpk_);
            if (v.isNull() || !v.isValid() || v.toLongLong() < 0)
                chaveTemporaria(table_, fpk_, ambiente_.sorteio ? ambiente_.sorteio : sorteioPadrao());
        }
    } catch (...) {}
}

void ConventionTable::antesDeGravar()
{
    if (ambiente_.aoGravar)
        ambiente_.aoGravar(table_);
    if (!ambiente_.opcoes.modoDesenvolvedor)
        return;
    // The report comes after aoGravar, so fields filled by that handler are not listed. It only
    // informs: nothing here stops the post.
    if (auto relatorio = relatorioCamposRequeridos(table_); relatorio && ambiente_.mostra)
        ambiente_.mostra(*relatorio);
}

QStringList exclusaoAnalisePadrao()
{
    return {QStringLiteral("TfrmAguardeVista"), QStringLiteral("TFrmFundo"),  QStringLiteral("TFrmFundo2"),
            QStringLiteral("TFrmFundo3"),       QStringLiteral("TFrmFundo4"), QStringLiteral("TFrmFundo5")};
}

void formularioMostrado(const QString& className, const QStringList& exclusao, AnaliseFormularios* analise)
{
    if (!analise || exclusao.contains(className, Qt::CaseSensitive))
        return;
    analise->inicia();
    analise->paginaVista(className, className);
}

QStringList nomesEditVinculo()
{
    return {QStringLiteral("EDITVINCCOD"), QStringLiteral("EDTVC"), QStringLiteral("EDVINCOD"),
            QStringLiteral("EDVINCODIGO"), QStringLiteral("EDTVINCODIGO")};
}

}  // namespace velmora::data
