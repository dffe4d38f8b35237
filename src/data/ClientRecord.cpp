/*
 * Keeps one entity's CADCLI row in memory and runs the small queries made for that entity.
 * refreshConnection drives it: it stores the number, opens the connection when needed, sets the
 * entity context and loads the row. Queries on shared tables end in filterByDb, whose text depends
 * on db() and so on the script number read from VERSAO; with an older structure that text is empty
 * and the query runs unscoped. Parameters are cached until the next load, while lookups built on
 * firstValue, such as key(), query on each call.
 */
#include "data/ClientRecord.h"

#include "data/ReopenableConnection.h"
#include "platform/dataset/QueryRows.h"
#include "platform/error/Error.h"

#include <QRegularExpression>

#include <utility>

namespace velmora::data {

namespace {

// tabela and coluna must be in capitals: checkStructure compares them exactly with the names
// Firebird's catalog stores for unquoted identifiers.
struct ColunaGarantida {
    const char* tabela;
    const char* coluna;
    const char* comando;
};

// Client-table columns older databases may lack, with the statement that adds each,
// in the order they are added.
const ColunaGarantida kEstrutura[] = {
    {"CADCLI", "EST", "ALTER TABLE CADCLI ADD EST VARCHAR(2)"},
    {"CADCLI", "MEXER", "ALTER TABLE CADCLI ADD MEXER VARCHAR(4)"},
    {"CADCLI", "CGC", "ALTER TABLE CADCLI ADD CGC VARCHAR(18)"},
    {"CADCLI", "CLNT1", "ALTER TABLE CADCLI ADD CLNT1 VARCHAR(80)"},
    {"CADCLI", "CONTROLE_RESERVA", "ALTER TABLE CADCLI ADD CONTROLE_RESERVA VARCHAR(1)"},
    {"CADCLI", "CID", "ALTER TABLE CADCLI ADD CID VARCHAR(30)"},
    {"CADCLI", "SEMXML", "ALTER TABLE CADCLI ADD SEMXML VARCHAR(1)"},
    {"CADCLI", "CICLO_PPA", "ALTER TABLE CADCLI ADD CICLO_PPA INTEGER"},
    {"CADCLI", "PCASP", "ALTER TABLE CADCLI ADD PCASP VARCHAR(1)"},
    {"CADCLI", "CIDADE_IBGE", "ALTER TABLE CADCLI ADD CIDADE_IBGE VARCHAR(7)"},
    {"CADCLI", "CARREGA_XML", "ALTER TABLE CADCLI ADD CARREGA_XML VARCHAR(1)"},
    {"CADCLI", "EMPRESA", "ALTER TABLE CADCLI ADD EMPRESA INTEGER"},
    {"TABEMPRESA", "TIPO", "ALTER TABLE TABEMPRESA ADD TIPO INTEGER"},
};

// An exact capital S counts as yes; a NULL column gives empty text and so false.
bool sim(const fb::Row& row, const QString& coluna)
{
    return fieldText(row[coluna]) == QLatin1String("S");
}

// Makes an SQL text literal by doubling inner quotes: D'Oeste becomes 'D''Oeste'. Otherwise the
// value would end at its own apostrophe.
QString aspas(const QString& valor)
{
    return QLatin1Char('\'') + QString(valor).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

QString fieldText(const fb::Value& valor)
{
    // The suite's date literal: read back by setField as the same day.
    if (const auto* d = std::get_if<QDate>(&valor))
        return d->toString(QStringLiteral("dd.MM.yyyy"));
    if (const auto* dt = std::get_if<QDateTime>(&valor))
        return dt->toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return fb::toString(valor);
}

// The number looks unchanged to refreshConnection, as db_ is already set; the row still loads
// because updated_ starts false. The connection must outlive this object.
ClientRecord::ClientRecord(ReopenableConnection& conexao, int db) : connection_(&conexao), db_(db)
{
    refreshConnection(db);
}

ClientRecord::~ClientRecord() = default;

bool ClientRecord::isConnected() const
{
    return connection_ && connection_->connected();
}

void ClientRecord::refreshConnection(int db)
{
    // loadData does nothing while updated_ is set, so refreshing with the same number keeps the
    // values in memory. Going from 3 to 5 clears the flag and the row is read again.
    if (db != db_)
        updated_ = false;
    db_ = db;
    // A negative number forgets the script number, so VERSAO is read again, and leaves a closed
    // connection closed. An open one still goes through the two calls below.
    if (db < 0)
        scriptNumber_ = -1;
    else if (!isConnected())
        connection_->open();
    if (isConnected()) {
        setDbContext(*connection_);
        loadData();
    }
}

// The number comes from this record and the connection from the caller, so another connection can
// be given the same entity context.
void ClientRecord::setDbContext(ReopenableConnection& conexao)
{
    if (!conexao.connected())
        return;
    try {
        conexao.att().execute(
            QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO('_DB', '%1')").arg(QString::number(db_).trimmed()));
    } catch (...) {
        // A database without the procedure works unscoped.
    }
}

// Reads the script number once; from 0 up it counts as read. If VERSAO has no row the number stays
// -1, the answer is false and the next call asks again. While disconnected, the last known answer
// is returned.
bool ClientRecord::hasCurrentStructure()
{
    if (!isConnected() || scriptNumber_ >= 0)
        return hasCurrentStructure_;
    hasCurrentStructure_ = false;
    const auto row = connection_->att().queryOne(QStringLiteral("SELECT NROSCRIPT FROM VERSAO"));
    if (row) {
        scriptNumber_ = static_cast<int>(fb::toInt64((*row)[QStringLiteral("NROSCRIPT")]));
        // With the limit at 15344, script 15343 gives false and 15344 gives true.
        hasCurrentStructure_ = scriptNumber_ >= kScriptEstruturaDB;
    }
    return hasCurrentStructure_;
}

// Not a plain getter: it may query VERSAO, and it returns -1 for an older structure whatever db_
// holds.
int ClientRecord::db()
{
    return hasCurrentStructure() ? db_ : -1;
}

std::vector<RegisteredEntidade> registeredEntidades(fb::Attachment& att)
{
    // The braces below fill RegisteredEntidade by position: db, nome, empresa, exercicio. The last
    // three are all texts, so a swap would still compile.
    std::vector<RegisteredEntidade> entidades;
    // Read as plain rows: a ClientRecord per entity would set the connection's entity context.
    for (const fb::Row& r :
         att.query(QStringLiteral("SELECT DB, CLNT1, EMPRESA, MEXER FROM CADCLI WHERE DB IS NOT NULL ORDER BY DB")))
        entidades.push_back(
            {static_cast<int>(fb::toInt64(r[QStringLiteral("DB")])), fieldText(r[QStringLiteral("CLNT1")]).trimmed(),
             fieldText(r[QStringLiteral("EMPRESA")]).trimmed(), fieldText(r[QStringLiteral("MEXER")]).trimmed()});
    return entidades;
}

// For number 3, alias CC and filtro WHERE give "  WHERE CC.DB = 3 ". An empty alias drops the
// "CC." and an empty filtro leaves just the condition. The blanks at both ends let callers join it
// directly to other SQL text.
QString ClientRecord::filterByDb(const QString& alias, const QString& filtro)
{
    const int numero = db();
    if (numero < 0)
        return {};
    QString r = QStringLiteral(" ");
    if (!filtro.trimmed().isEmpty())
        r += QLatin1Char(' ') + filtro.trimmed() + QLatin1Char(' ');
    if (!alias.trimmed().isEmpty())
        r += alias.trimmed() + QLatin1Char('.');
    return r + QStringLiteral("DB = ") + QString::number(numero) + QLatin1Char(' ');
}

void ClientRecord::checkStructure()
{
    QStringList condicoes;
    for (const ColunaGarantida& c : kEstrutura)
        condicoes << QStringLiteral("(RF.RDB$RELATION_NAME = '%1' AND RF.RDB$FIELD_NAME = '%2')")
                         .arg(QLatin1String(c.tabela), QLatin1String(c.coluna));
    // One catalog query covers all the pairs. TRIM is there because the catalog pads names with
    // blanks, which could make the exact comparisons below fail.
    const auto rows = connection_->att().query(
        QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME) AS TBL, TRIM(RF.RDB$FIELD_NAME) AS CLMN "
                       "FROM RDB$RELATION_FIELDS RF WHERE ")
        + condicoes.join(QStringLiteral(" OR ")));
    for (const ColunaGarantida& c : kEstrutura) {
        bool existe = false;
        for (const fb::Row& r : rows)
            if (r.toString(QStringLiteral("TBL")) == QLatin1String(c.tabela)
                && r.toString(QStringLiteral("CLMN")) == QLatin1String(c.coluna)) {
                existe = true;
                break;
            }
        if (existe)
            continue;
        // Each ALTER has its own try, so a failure, for instance on a missing TABEMPRESA, does not
        // keep the remaining columns from being added.
        try {
            connection_->att().execute(QString::fromLatin1(c.comando));
        } catch (...) {
            // No right to alter the table (or no such table): the load reports what is missing.
        }
    }
}

// The order matters: cached parameters were filtered by the previous number, so they go first;
// then columns are added, because the select names them and a missing one would fail the whole
// query.
void ClientRecord::loadData()
{
    if (!isConnected() || updated_)
        return;
    closeParameterCache();
    try {
        checkStructure();
    } catch (...) {
        // The check is a courtesy; reading the row below reports real problems.
    }
    // ENDERE and ORDCRE are not in kEstrutura, so they must exist already. A new column here needs
    // an entry there if older databases may lack it.
    const auto rows = connection_->att().query(
        QStringLiteral("SELECT CC.EST, CC.MEXER, CC.CGC, CC.SEMXML, CC.CLNT1, CC.CICLO_PPA, CC.CONTROLE_RESERVA, "
                       "CC.CID, CC.CGC, CC.ENDERE, CC.PCASP, CC.CIDADE_IBGE, CC.CARREGA_XML, CC.EMPRESA, "
                       "CC.ORDCRE FROM CADCLI CC")
        + filterByDb(QStringLiteral("CC"), QStringLiteral("WHERE")));
    // Set after the query has returned: if it throws, the flag stays false and the next refresh
    // tries again.
    updated_ = true;
    // Without a row these fields return to their defaults, so values from a previously loaded row
    // do not linger.
    if (rows.empty()) {
        exercicio_ = estado_ = cnpj_ = clientName_ = city_ = address_ = ibgeCityCode_ = QString();
        skipsXml_ = loadsXml_ = controlsReserve_ = usesPcasp_ = generatesCreditOrders_ = false;
        ppaCycle_ = 0;
        return;
    }
    const fb::Row& r = rows.front();
    exercicio_ = fieldText(r[QStringLiteral("MEXER")]);
    estado_ = fieldText(r[QStringLiteral("EST")]);
    cnpj_ = fieldText(r[QStringLiteral("CGC")]);
    skipsXml_ = sim(r, QStringLiteral("SEMXML"));
    loadsXml_ = sim(r, QStringLiteral("CARREGA_XML"));
    clientName_ = fieldText(r[QStringLiteral("CLNT1")]);
    ppaCycle_ = static_cast<int>(fb::toInt64(r[QStringLiteral("CICLO_PPA")]));
    controlsReserve_ = sim(r, QStringLiteral("CONTROLE_RESERVA"));
    city_ = fieldText(r[QStringLiteral("CID")]);
    address_ = fieldText(r[QStringLiteral("ENDERE")]);
    usesPcasp_ = sim(r, QStringLiteral("PCASP"));
    ibgeCityCode_ = fieldText(r[QStringLiteral("CIDADE_IBGE")]);
    generatesCreditOrders_ = sim(r, QStringLiteral("ORDCRE"));
}

// The first call after a load reads the CONFIG_VORN rows the entity filter lets through; later
// calls search them in memory. A missing parameter and a blank one both give empty text.
QString ClientRecord::parameter(const QString& modulo, const QString& parametro)
{
    if (!isConnected())
        return {};
    if (!parameterCache_) {
        auto cds = std::make_unique<ds::MemTable>();
        cds->addField({QStringLiteral("MODULO"), ds::FieldType::String, 0, false});
        cds->addField({QStringLiteral("PARAMETRO"), ds::FieldType::String, 0, false});
        cds->addField({QStringLiteral("VALOR"), ds::FieldType::String, 0, false});
        cds->createDataSet();
        ds::loadRows(
            *cds, connection_->att().query(QStringLiteral("SELECT A.MODULO, A.PARAMETRO, A.VALOR FROM CONFIG_VORN A ")
                                           + filterByDb(QStringLiteral("A"), QStringLiteral("WHERE"))));
        cds->setIndexFieldNames(QStringLiteral("MODULO;PARAMETRO"));
        // Stored once filled: an error in the query leaves the cache null, and the next call
        // builds it anew.
        parameterCache_ = std::move(cds);
    }
    if (!parameterCache_->locate(QStringList{QStringLiteral("MODULO"), QStringLiteral("PARAMETRO")},
                                 QVariantList{modulo, parametro}))
        return {};
    return parameterCache_->asString(QStringLiteral("VALOR")).trimmed();
}

void ClientRecord::closeParameterCache()
{
    parameterCache_.reset();
}

// Does not check the connection, so callers must. A missing row and a NULL value both give empty
// text.
QString ClientRecord::firstValue(const QString& sql)
{
    const auto row = connection_->att().queryOne(sql);
    if (!row || row->values.empty())
        return {};
    return fieldText(row->at(0));
}

QString ClientRecord::empresa()
{
    if (!isConnected())
        return {};
    return firstValue(QStringLiteral("select empresa from cadcli ")
                      + filterByDb(QStringLiteral("CADCLI"), QStringLiteral("WHERE")));
}

QString ClientRecord::empresaTipo()
{
    if (!isConnected())
        return {};
    // The filter starts with AND because the text before it ends in the ON clause, so the number
    // joins that condition.
    return firstValue(QStringLiteral("select a.tipo from tabempresa a inner join cadcli b on b.empresa = a.empresa ")
                      + filterByDb(QStringLiteral("B"), QStringLiteral("AND")));
}

QString ClientRecord::key()
{
    if (!isConnected())
        return {};
    return firstValue(QStringLiteral("select CHAVE FROM CADCLI ") + filterByDb(QString(), QStringLiteral("WHERE")));
}

// A NULL orcamento becomes IMPLANTADO through the coalesce and gives true; without a matching row
// the empty text gives false.
bool ClientRecord::isImplantado()
{
    if (!isConnected())
        return false;
    return firstValue(QStringLiteral("select coalesce(orcamento, 'IMPLANTADO') as orcamento from cadcli ")
                      + filterByDb(QStringLiteral("CADCLI"), QStringLiteral("WHERE")))
           == QLatin1String("IMPLANTADO");
}

// The law type needs "where" or "and" depending on whether the entity filter is there. For number
// 3 the condition is "  WHERE AUTORCAM.DB = 3  and tipolei = 'PPA'"; without a number it is "
// where tipolei = 'PPA'". Both arguments enter the SQL as they are, so pass fixed texts.
QString ClientRecord::autorcamLaw(const QString& coluna, const QString& tipoLei)
{
    if (!isConnected())
        return {};
    const QString filtro = filterByDb(QStringLiteral("AUTORCAM"), QStringLiteral("WHERE"));
    const QString tipo = QStringLiteral("tipolei = '%1'").arg(tipoLei);
    const QString condicao =
        filtro.isEmpty() ? QString(QStringLiteral(" where ") + tipo) : QString(filtro + QStringLiteral(" and ") + tipo);
    return firstValue(QStringLiteral("select %1 from AUTORCAM").arg(coluna) + condicao);
}

QString ClientRecord::initialPpaLaw()
{
    return autorcamLaw(QStringLiteral("LEI"), QStringLiteral("PPA"));
}
QString ClientRecord::initialLdoLaw()
{
    return autorcamLaw(QStringLiteral("LEI"), QStringLiteral("LDO"));
}
// The budget law itself (type LOA), not the LDO.
QString ClientRecord::initialLoaLaw()
{
    return autorcamLaw(QStringLiteral("LEI"), QStringLiteral("LOA"));
}
QString ClientRecord::initialPpaLawKey()
{
    return autorcamLaw(QStringLiteral("PK_AUTORCAM"), QStringLiteral("PPA"));
}
QString ClientRecord::initialLdoLawKey()
{
    return autorcamLaw(QStringLiteral("PK_AUTORCAM"), QStringLiteral("LDO"));
}

// Selects the whole row and looks the name up among the result's columns, ignoring case and outer
// blanks: "trava" finds TRAVA. The names are read before the first row, so an unknown column
// throws even when no row matches.
QString ClientRecord::field(const QString& coluna)
{
    if (!isConnected())
        return {};
    fb::Transaction tr(connection_->att(), fb::Transaction::Mode::ReadCommittedReadOnly);
    fb::Statement st(tr, QStringLiteral("select * from cadcli ") + filterByDb(QString(), QStringLiteral("WHERE")));
    st.open();
    int indice = -1;
    const QStringList nomes = st.columnNames();
    for (int i = 0; i < nomes.size(); ++i)
        if (nomes.at(i).compare(coluna.trimmed(), Qt::CaseInsensitive) == 0) {
            indice = i;
            break;
        }
    if (indice < 0)
        throw Error(ErrorCategory::MissingObject,
                    QStringLiteral("Campo: ") + coluna + QStringLiteral(" não encontrado na tabela cadcli.")
                        + QStringLiteral("\r\n")
                        + QStringLiteral("Por favor atualizar o sistema ou entra em contato com o nosso suporte"));
    const QString valor = st.next() ? fieldText(st.row().at(indice)) : QString();
    st.close();
    tr.commit();
    return valor;
}

void ClientRecord::setField(const QString& coluna, const QString& valor)
{
    if (!isConnected())
        return;
    // The name enters the statement unquoted, so it must be a letter followed by letters, digits,
    // _ or $. "A B" is refused before the SQL is built.
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identificador.match(coluna).hasMatch())
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Nome de coluna inválido para a tabela cadcli: ") + coluna);
    const QString filtro = filterByDb(QString(), QStringLiteral("WHERE"));
    // Empty text is stored as NULL, which field() reads back as empty text.
    if (!valor.isEmpty())
        connection_->att().execute(QStringLiteral("UPDATE CADCLI SET ") + coluna + QStringLiteral(" = ") + aspas(valor)
                                   + filtro);
    else
        connection_->att().execute(QStringLiteral("UPDATE CADCLI SET ") + coluna + QStringLiteral(" = NULL ") + filtro);
}

QString ClientRecord::readLock(const QString& coluna)
{
    return firstValue(QStringLiteral("select %1 FROM CADCLI ").arg(coluna)
                      + filterByDb(QString(), QStringLiteral("WHERE")));
}

// A blank lock_ counts as not read, so while the column is empty each call queries again; once a
// non-blank value arrives it is kept.
QString ClientRecord::lock()
{
    if (lock_.trimmed().isEmpty() && isConnected())
        lock_ = readLock(QStringLiteral("TRAVA"));
    return lock_;
}

void ClientRecord::setLock(const QString& valor)
{
    setField(QStringLiteral("TRAVA"), valor);
}

QString ClientRecord::diarioLock()
{
    if (diarioLock_.trimmed().isEmpty() && isConnected())
        diarioLock_ = readLock(QStringLiteral("TRAVADIARIO"));
    return diarioLock_;
}

void ClientRecord::setDiarioLock(const QString& valor)
{
    setField(QStringLiteral("TRAVADIARIO"), valor);
}

}  // namespace velmora::data
