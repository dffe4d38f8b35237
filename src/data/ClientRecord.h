#pragma once
// The client record: the current entity's row of CADCLI, the database filter that
// scopes queries to that entity on a database shared by several entities, the
// database context variable _DB, and the suite's parameters from CONFIG_VORN.
//
// Not connected: every read answers empty text, false or -1 and writes do nothing.

#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"

#include <QString>

#include <vector>

#include <memory>

namespace velmora::data {

class ConexaoBanco;

class TCadCli {
public:
    // From this structure script on, shared tables carry the DB column.
    static constexpr int kScriptEstruturaDB = 15344;

    // `create`: keeps the connection (not owned) and loads the row for `db`
    // (-1: no entity number). Errors propagate.
    TCadCli(ConexaoBanco& conexao, int db);
    ~TCadCli();
    TCadCli(const TCadCli&) = delete;
    TCadCli& operator=(const TCadCli&) = delete;

    // Switches to another entity database number and reloads the row.
    void refreshConnection(int db);
    // EXECUTE PROCEDURE SET_CONTEXTO('_DB', '<DB number>'); errors are ignored.
    void setContextoDB(ConexaoBanco& conexao);

    // "  WHERE A.DB = 3 " and the like; empty when DB() is negative.
    QString FiltraDB(const QString& alias, const QString& filtro);

    // A suite parameter, trimmed; empty when absent. The whole table is cached
    // until FECHA_CDS_PARAMETRO or the next load of the client row.
    QString RETORNA_PARAMETRO(const QString& modulo, const QString& parametro);
    void FECHA_CDS_PARAMETRO();

    // One column of the client row as text; throws Error when the row has no
    // such column.
    QString GetCampo(const QString& coluna);
    // Writes one column of the client row; the column name comes from the program's
    // own code and must be a plain identifier (Error otherwise).
    void SetCampo(const QString& coluna, const QString& valor);

    // --- loaded with the row ---
    QString Exercicio() const { return FExercicio; }
    QString Estado() const { return FEstado; }
    QString CNPJ() const { return FCNPJ; }
    bool SEMXML() const { return FSEMXML; }
    bool CARREGAXML() const { return FCarregaXML; }
    QString CLNT1() const { return FCLNT1; }
    int CICLO_PPA() const { return FCicloPPA; }
    bool CONTROLE_RESERVA() const { return FCONTROLE_RESERVA; }
    QString CIDADE() const { return FCidade; }
    QString ENDERECO() const { return FENDERECO; }
    bool PCASP() const { return FPCASP; }
    QString Cidade_IBGE() const { return FCidade_IBGE; }
    bool GeraOrdemCreditoAutomatico() const { return FOrdcre; }
    int NROSCRIPT() const { return vNROSCRIPT; }

    // --- structure and number ---
    bool EstruturaDB();
    int DB();

    // --- read from the database on each call ---
    QString Empresa();
    QString EmpresaTipo();
    QString CHAVE();
    bool Implantado();
    QString LeiPPAInicial();
    QString LeiLDOInicial();
    QString LeiLOAInicial();
    QString PKLeiPPAInicial();
    QString PKLeiLDOInicial();

    // --- lock dates: read once, written through SetCampo ---
    QString TRAVA();
    void setTRAVA(const QString& valor);
    QString TRAVADIARIO();
    void setTRAVADIARIO(const QString& valor);

private:
    bool conectado() const;
    void CarregaDados();
    void verificaEstrutura();
    // The first column of the first row of `sql`; empty without a row.
    QString primeiroValor(const QString& sql);
    QString leiAutorcam(const QString& coluna, const QString& tipoLei);
    QString leTrava(const QString& coluna);

    int vNROSCRIPT = -1;
    ConexaoBanco* FConexao;
    std::unique_ptr<ds::MemTable> FCdsConfig_VORN;  // the parameter cache; null when closed
    bool FAtualizado = false;
    QString FExercicio;
    QString FEstado;
    QString FCNPJ;
    bool FSEMXML = false;
    QString FCLNT1;
    int FCicloPPA = 0;
    bool FCONTROLE_RESERVA = false;
    QString FCidade;
    QString FENDERECO;
    bool FPCASP = false;
    QString FCidade_IBGE;
    bool FEstruturaDB = false;
    int FDB = -1;
    QString FTRAVA;
    QString FTRAVADIARIO;
    bool FCarregaXML = false;
    bool FOrdcre = false;
};

// An entity of a database shared by several, as its CADCLI row has it.
struct EntidadeCadastrada {
    int db = -1;
    QString nome;       // CLNT1
    QString empresa;    // EMPRESA, the code its signature record is kept under
    QString exercicio;  // MEXER
};

// The entities of a shared database, the CADCLI rows with a DB number, in number order.
// Only for a database with the DB column (TCadCli::EstruturaDB).
std::vector<EntidadeCadastrada> entidadesCadastradas(fb::Attachment& att);

// TCadCli::FiltraDB of the main data module's client record; empty before it exists.
QString FiltraDB(const QString& alias, const QString& filtro);

// A column value as the client record hands it out: dates as dd.MM.yyyy, NULL empty.
QString textoCampo(const fb::Value& valor);

}  // namespace velmora::data
