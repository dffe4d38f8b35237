/*
 * Gives access to the client row of one entity, its parameters and its laws, in databases that may
 * hold several entities. refreshConnection selects the entity, opens the connection, sets the
 * server context and loads the row into fields through CarregaDados. Queries in the class take
 * their entity condition from FiltraDB, which depends on DB() and so on the script number read
 * once by EstruturaDB. The loaded row, the parameter table and the two TRAVA texts are kept
 * between calls; other getters query the database each time.
 */
#include "data/CadCli.h"

#include "app/Erros.h"
#include "data/ConexaoBanco.h"
#include "platform/dataset/QueryRows.h"

#include <QRegularExpression>

#include <utility>

namespace velmora::data {

namespace {

// One column to guarantee. Table and column are compared exactly with the catalogue, so both must
// be in upper case.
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

bool sim(const fb::Row& row, const QString& coluna)
{
    // Only a capital "S" counts as yes; null, blank or any other text reads as false.
    return textoCampo(row[coluna]) == QLatin1String("S");
}

QString aspas(const QString& valor)
{
    // Doubles inner quotes so the value stays one SQL literal: D'Oeste becomes 'D''Oeste'.
    return QLatin1Char('\'') + QString(valor).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

QString textoCampo(const fb::Value& valor)
{
    // The suite's date literal: read back by SetCampo as the same day.
    if (const auto* d = std::get_if<QDate>(&valor))
        return d->toString(QStringLiteral("dd.MM.yyyy"));
    if (const auto* dt = std::get_if<QDateTime>(&valor))
        return dt->toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return fb::toString(valor);
}

TCadCli::TCadCli(ConexaoBanco& conexao, int db) : FConexao(&conexao), FDB(db)
{
    // The entity equals FDB here, so this call does not reset FAtualizado; the first load relies
    // on its initial value.
    refreshConnection(db);
}

TCadCli::~TCadCli() = default;

bool TCadCli::conectado() const
{
    return FConexao && FConexao->connected();
}

void TCadCli::refreshConnection(int db)
{
    // Only a change of entity makes the loaded row stale. A repeated call with the same number
    // reopens a lost connection but does not read the row again.
    if (db != FDB)
        FAtualizado = false;
    FDB = db;
    // A negative number means no entity: the connection is not opened, and the script number is
    // forgotten so that EstruturaDB reads it again.
    if (db < 0)
        vNROSCRIPT = -1;
    else if (!conectado())
        FConexao->open();
    if (conectado()) {
        // The context comes first, so that the statements run by the load already work under the
        // chosen entity.
        setContextoDB(*FConexao);
        CarregaDados();
    }
}

void TCadCli::setContextoDB(ConexaoBanco& conexao)
{
    if (!conexao.connected())
        return;
    try {
        conexao.att().execute(
            QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO('_DB', '%1')").arg(QString::number(FDB).trimmed()));
    } catch (...) {
        // A database without the procedure works unscoped.
    }
}

bool TCadCli::EstruturaDB()
{
    // A script number of 0 or more means the answer is already known. While disconnected, the last
    // answer is returned.
    if (!conectado() || vNROSCRIPT >= 0)
        return FEstruturaDB;
    FEstruturaDB = false;
    // With no row the number stays at -1, so the next call asks again.
    const auto row = FConexao->att().queryOne(QStringLiteral("SELECT NROSCRIPT FROM VERSAO"));
    if (row) {
        vNROSCRIPT = static_cast<int>(fb::toInt64((*row)[QStringLiteral("NROSCRIPT")]));
        // The script number decides whether tables are taken to have a DB column to filter on.
        FEstruturaDB = vNROSCRIPT >= kScriptEstruturaDB;
    }
    return FEstruturaDB;
}

int TCadCli::DB()
{
    // -1 tells FiltraDB to add no condition, even when an entity number was given.
    return EstruturaDB() ? FDB : -1;
}

std::vector<EntidadeCadastrada> entidadesCadastradas(fb::Attachment& att)
{
    // Rows without an entity number are skipped by the query, because toInt64 has no number to
    // read from them.
    std::vector<EntidadeCadastrada> entidades;
    // Read as plain rows: a TCadCli per entity would set the connection's entity context.
    for (const fb::Row& r :
         att.query(QStringLiteral("SELECT DB, CLNT1, EMPRESA, MEXER FROM CADCLI WHERE DB IS NOT NULL ORDER BY DB")))
        entidades.push_back(
            {static_cast<int>(fb::toInt64(r[QStringLiteral("DB")])), textoCampo(r[QStringLiteral("CLNT1")]).trimmed(),
             textoCampo(r[QStringLiteral("EMPRESA")]).trimmed(), textoCampo(r[QStringLiteral("MEXER")]).trimmed()});
    return entidades;
}

QString TCadCli::FiltraDB(const QString& alias, const QString& filtro)
{
    const int db = DB();
    // Without entity scoping the result is empty, keyword included, so the caller's statement runs
    // over the whole table. Callers must therefore pass WHERE or AND through filtro and not write
    // it themselves.
    if (db < 0)
        return {};
    // The blanks around each part let callers append the text directly: alias CC, filter WHERE and
    // entity 3 give "  WHERE CC.DB = 3 ".
    QString r = QStringLiteral(" ");
    if (!filtro.trimmed().isEmpty())
        r += QLatin1Char(' ') + filtro.trimmed() + QLatin1Char(' ');
    if (!alias.trimmed().isEmpty())
        r += alias.trimmed() + QLatin1Char('.');
    return r + QStringLiteral("DB = ") + QString::number(db) + QLatin1Char(' ');
}

void TCadCli::verificaEstrutura()
{
    // One catalogue query covers all the columns, instead of one query for each.
    QStringList condicoes;
    for (const ColunaGarantida& c : kEstrutura)
        condicoes << QStringLiteral("(RF.RDB$RELATION_NAME = '%1' AND RF.RDB$FIELD_NAME = '%2')")
                         .arg(QLatin1String(c.tabela), QLatin1String(c.coluna));
    const auto rows = FConexao->att().query(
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
        // Each statement has its own try block, so one refused column does not keep the later ones
        // from being added.
        try {
            FConexao->att().execute(QString::fromLatin1(c.comando));
        } catch (...) {
            // No right to alter the table (or no such table): the load reports what is missing.
        }
    }
}

void TCadCli::CarregaDados()
{
    if (!conectado() || FAtualizado)
        return;
    // The parameters were read for the earlier entity; dropping them makes RETORNA_PARAMETRO load
    // them again on its next use.
    FECHA_CDS_PARAMETRO();
    try {
        verificaEstrutura();
    } catch (...) {
        // The check is a courtesy; reading the row below reports real problems.
    }
    const auto rows = FConexao->att().query(
        QStringLiteral("SELECT CC.EST, CC.MEXER, CC.CGC, CC.SEMXML, CC.CLNT1, CC.CICLO_PPA, CC.CONTROLE_RESERVA, "
                       "CC.CID, CC.CGC, CC.ENDERE, CC.PCASP, CC.CIDADE_IBGE, CC.CARREGA_XML, CC.EMPRESA, "
                       "CC.ORDCRE FROM CADCLI CC")
        + FiltraDB(QStringLiteral("CC"), QStringLiteral("WHERE")));
    // Set only once the query has succeeded, so a load that throws is tried again at the next
    // refresh. A missing row counts as loaded.
    FAtualizado = true;
    if (rows.empty()) {
        // Clears what an earlier entity left behind, so its data is not shown under this one.
        FExercicio = FEstado = FCNPJ = FCLNT1 = FCidade = FENDERECO = FCidade_IBGE = QString();
        FSEMXML = FCarregaXML = FCONTROLE_RESERVA = FPCASP = FOrdcre = false;
        FCicloPPA = 0;
        return;
    }
    const fb::Row& r = rows.front();
    FExercicio = textoCampo(r[QStringLiteral("MEXER")]);
    FEstado = textoCampo(r[QStringLiteral("EST")]);
    FCNPJ = textoCampo(r[QStringLiteral("CGC")]);
    FSEMXML = sim(r, QStringLiteral("SEMXML"));
    FCarregaXML = sim(r, QStringLiteral("CARREGA_XML"));
    FCLNT1 = textoCampo(r[QStringLiteral("CLNT1")]);
    FCicloPPA = static_cast<int>(fb::toInt64(r[QStringLiteral("CICLO_PPA")]));
    FCONTROLE_RESERVA = sim(r, QStringLiteral("CONTROLE_RESERVA"));
    FCidade = textoCampo(r[QStringLiteral("CID")]);
    FENDERECO = textoCampo(r[QStringLiteral("ENDERE")]);
    FPCASP = sim(r, QStringLiteral("PCASP"));
    FCidade_IBGE = textoCampo(r[QStringLiteral("CIDADE_IBGE")]);
    FOrdcre = sim(r, QStringLiteral("ORDCRE"));
}

QString TCadCli::RETORNA_PARAMETRO(const QString& modulo, const QString& parametro)
{
    if (!conectado())
        return {};
    // Loaded on first use and kept until FECHA_CDS_PARAMETRO, so changes made in the database
    // meanwhile are not seen.
    if (!FCdsConfig_VORN) {
        // Filled as a local and moved to the member at the end: if the query throws, the member
        // stays null and the next call starts afresh.
        auto cds = std::make_unique<ds::MemTable>();
        cds->addField({QStringLiteral("MODULO"), ds::FieldType::String, 0, false});
        cds->addField({QStringLiteral("PARAMETRO"), ds::FieldType::String, 0, false});
        cds->addField({QStringLiteral("VALOR"), ds::FieldType::String, 0, false});
        cds->createDataSet();
        ds::loadRows(*cds,
                     FConexao->att().query(QStringLiteral("SELECT A.MODULO, A.PARAMETRO, A.VALOR FROM CONFIG_VORN A ")
                                           + FiltraDB(QStringLiteral("A"), QStringLiteral("WHERE"))));
        cds->setIndexFieldNames(QStringLiteral("MODULO;PARAMETRO"));
        FCdsConfig_VORN = std::move(cds);
    }
    // An unknown parameter and one with a blank value both come back as empty text.
    if (!FCdsConfig_VORN->locate(QStringList{QStringLiteral("MODULO"), QStringLiteral("PARAMETRO")},
                                 QVariantList{modulo, parametro}))
        return {};
    return FCdsConfig_VORN->asString(QStringLiteral("VALOR")).trimmed();
}

void TCadCli::FECHA_CDS_PARAMETRO()
{
    FCdsConfig_VORN.reset();
}

QString TCadCli::primeiroValor(const QString& sql)
{
    const auto row = FConexao->att().queryOne(sql);
    // No row gives empty text, so callers cannot tell it from an empty column.
    if (!row || row->values.empty())
        return {};
    return textoCampo(row->at(0));
}

QString TCadCli::Empresa()
{
    if (!conectado())
        return {};
    return primeiroValor(QStringLiteral("select empresa from cadcli ")
                         + FiltraDB(QStringLiteral("CADCLI"), QStringLiteral("WHERE")));
}

QString TCadCli::EmpresaTipo()
{
    if (!conectado())
        return {};
    // The filter continues the ON condition with AND; when FiltraDB returns nothing, the join is
    // still complete.
    return primeiroValor(QStringLiteral("select a.tipo from tabempresa a inner join cadcli b on b.empresa = a.empresa ")
                         + FiltraDB(QStringLiteral("B"), QStringLiteral("AND")));
}

QString TCadCli::CHAVE()
{
    if (!conectado())
        return {};
    return primeiroValor(QStringLiteral("select CHAVE FROM CADCLI ") + FiltraDB(QString(), QStringLiteral("WHERE")));
}

bool TCadCli::Implantado()
{
    if (!conectado())
        return false;
    // A null orcamento counts as implanted through the coalesce. With no client row the text is
    // empty and the answer is false.
    return primeiroValor(QStringLiteral("select coalesce(orcamento, 'IMPLANTADO') as orcamento from cadcli ")
                         + FiltraDB(QStringLiteral("CADCLI"), QStringLiteral("WHERE")))
           == QLatin1String("IMPLANTADO");
}

QString TCadCli::leiAutorcam(const QString& coluna, const QString& tipoLei)
{
    if (!conectado())
        return {};
    const QString filtro = FiltraDB(QStringLiteral("AUTORCAM"), QStringLiteral("WHERE"));
    const QString tipo = QStringLiteral("tipolei = '%1'").arg(tipoLei);
    // The law type needs its own WHERE when there is no entity filter: " where tipolei = 'PPA'".
    // Otherwise it follows the filter with "and". The column and type are placed in the SQL as
    // they stand, so callers pass fixed names.
    const QString condicao =
        filtro.isEmpty() ? QString(QStringLiteral(" where ") + tipo) : QString(filtro + QStringLiteral(" and ") + tipo);
    return primeiroValor(QStringLiteral("select %1 from AUTORCAM").arg(coluna) + condicao);
}

QString TCadCli::LeiPPAInicial()
{
    return leiAutorcam(QStringLiteral("LEI"), QStringLiteral("PPA"));
}
QString TCadCli::LeiLDOInicial()
{
    return leiAutorcam(QStringLiteral("LEI"), QStringLiteral("LDO"));
}
// The budget law itself (type LOA), not the LDO.
QString TCadCli::LeiLOAInicial()
{
    return leiAutorcam(QStringLiteral("LEI"), QStringLiteral("LOA"));
}
QString TCadCli::PKLeiPPAInicial()
{
    return leiAutorcam(QStringLiteral("PK_AUTORCAM"), QStringLiteral("PPA"));
}
QString TCadCli::PKLeiLDOInicial()
{
    return leiAutorcam(QStringLiteral("PK_AUTORCAM"), QStringLiteral("LDO"));
}

QString TCadCli::GetCampo(const QString& coluna)
{
    if (!conectado())
        return {};
    fb::Transaction tr(FConexao->att(), fb::Transaction::Mode::ReadCommittedReadOnly);
    // Selecting all columns lets a missing one be found by name and reported with a clear message,
    // instead of an SQL error from the server.
    fb::Statement st(tr, QStringLiteral("select * from cadcli ") + FiltraDB(QString(), QStringLiteral("WHERE")));
    st.open();
    int indice = -1;
    const QStringList nomes = st.columnNames();
    for (int i = 0; i < nomes.size(); ++i)
        if (nomes.at(i).compare(coluna.trimmed(), Qt::CaseInsensitive) == 0) {
            indice = i;
            break;
        }
    // The column names are known once the statement is open, so a wrong name is reported even when
    // there is no row.
    if (indice < 0)
        throw Error(ErrorCategory::MissingObject,
                    QStringLiteral("Campo: ") + coluna + QStringLiteral(" não encontrado na tabela cadcli.")
                        + QStringLiteral("\r\n")
                        + QStringLiteral("Por favor atualizar o sistema ou entra em contato com o nosso suporte"));
    // The value is taken before the statement closes; no row gives empty text.
    const QString valor = st.next() ? textoCampo(st.row().at(indice)) : QString();
    st.close();
    tr.commit();
    return valor;
}

void TCadCli::SetCampo(const QString& coluna, const QString& valor)
{
    if (!conectado())
        return;
    // A column name cannot be bound as a parameter and is joined into the SQL, so it must be a
    // plain identifier: a letter, then letters, digits, "_" or "$".
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identificador.match(coluna).hasMatch())
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Nome de coluna inválido para a tabela cadcli: ") + coluna);
    const QString filtro = FiltraDB(QString(), QStringLiteral("WHERE"));
    // The value goes in as a quoted literal, which the server converts to the column's type. An
    // empty text is stored as NULL, so this method cannot store an empty string.
    if (!valor.isEmpty())
        FConexao->att().execute(QStringLiteral("UPDATE CADCLI SET ") + coluna + QStringLiteral(" = ") + aspas(valor)
                                + filtro);
    else
        FConexao->att().execute(QStringLiteral("UPDATE CADCLI SET ") + coluna + QStringLiteral(" = NULL ") + filtro);
}

QString TCadCli::leTrava(const QString& coluna)
{
    // The column is joined into the SQL unchecked, unlike in SetCampo; the callers pass fixed
    // names.
    return primeiroValor(QStringLiteral("select %1 FROM CADCLI ").arg(coluna)
                         + FiltraDB(QString(), QStringLiteral("WHERE")));
}

QString TCadCli::TRAVA()
{
    // A text that is not blank is kept and answers later calls, even without a connection. A blank
    // one is read again each time, so a lock set in the database later is noticed.
    if (FTRAVA.trimmed().isEmpty() && conectado())
        FTRAVA = leTrava(QStringLiteral("TRAVA"));
    return FTRAVA;
}

void TCadCli::setTRAVA(const QString& valor)
{
    SetCampo(QStringLiteral("TRAVA"), valor);
}

QString TCadCli::TRAVADIARIO()
{
    // Follows the same rule as TRAVA, with a kept text of its own.
    if (FTRAVADIARIO.trimmed().isEmpty() && conectado())
        FTRAVADIARIO = leTrava(QStringLiteral("TRAVADIARIO"));
    return FTRAVADIARIO;
}

void TCadCli::setTRAVADIARIO(const QString& valor)
{
    SetCampo(QStringLiteral("TRAVADIARIO"), valor);
}

}  // namespace velmora::data
