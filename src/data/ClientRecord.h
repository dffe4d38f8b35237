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

class ReopenableConnection;

class ClientRecord {
public:
    // From this structure script on, shared tables carry the DB column.
    static constexpr int kScriptEstruturaDB = 15344;

    // Keeps the connection (not owned) and loads the row for `db`
    // (-1: no entity number). Errors propagate.
    ClientRecord(ReopenableConnection& conexao, int db);
    ~ClientRecord();
    ClientRecord(const ClientRecord&) = delete;
    ClientRecord& operator=(const ClientRecord&) = delete;

    // Switches to another entity database number and reloads the row.
    void refreshConnection(int db);
    // EXECUTE PROCEDURE SET_CONTEXTO('_DB', '<DB number>'); errors are ignored.
    void setDbContext(ReopenableConnection& conexao);

    // "  WHERE A.DB = 3 " and the like; empty when db() is negative.
    QString filterByDb(const QString& alias, const QString& filtro);

    // A suite parameter, trimmed; empty when absent. The whole table is cached
    // until closeParameterCache or the next load of the client row.
    QString parameter(const QString& modulo, const QString& parametro);
    void closeParameterCache();

    // One column of the client row as text; throws Error when the row has no
    // such column.
    QString field(const QString& coluna);
    // Writes one column of the client row; the column name comes from the program's
    // own code and must be a plain identifier (Error otherwise).
    void setField(const QString& coluna, const QString& valor);

    // --- loaded with the row ---
    QString exercicio() const { return exercicio_; }
    QString estado() const { return estado_; }
    QString cnpj() const { return cnpj_; }
    bool skipsXml() const { return skipsXml_; }
    bool loadsXml() const { return loadsXml_; }
    QString clientName() const { return clientName_; }
    int ppaCycle() const { return ppaCycle_; }
    bool controlsReserve() const { return controlsReserve_; }
    QString city() const { return city_; }
    QString address() const { return address_; }
    bool usesPcasp() const { return usesPcasp_; }
    QString ibgeCityCode() const { return ibgeCityCode_; }
    bool generatesCreditOrders() const { return generatesCreditOrders_; }
    int scriptNumber() const { return scriptNumber_; }

    // --- structure and number ---
    bool hasCurrentStructure();
    int db();

    // --- read from the database on each call ---
    QString empresa();
    QString empresaTipo();
    QString key();
    bool isImplantado();
    QString initialPpaLaw();
    QString initialLdoLaw();
    QString initialLoaLaw();
    QString initialPpaLawKey();
    QString initialLdoLawKey();

    // --- lock dates: read once, written through setField ---
    QString lock();
    void setLock(const QString& valor);
    QString diarioLock();
    void setDiarioLock(const QString& valor);

private:
    bool isConnected() const;
    void loadData();
    void checkStructure();
    // The first column of the first row of `sql`; empty without a row.
    QString firstValue(const QString& sql);
    QString autorcamLaw(const QString& coluna, const QString& tipoLei);
    QString readLock(const QString& coluna);

    int scriptNumber_ = -1;
    ReopenableConnection* connection_;
    std::unique_ptr<ds::MemTable> parameterCache_;  // the parameter cache; null when closed
    bool updated_ = false;
    QString exercicio_;
    QString estado_;
    QString cnpj_;
    bool skipsXml_ = false;
    QString clientName_;
    int ppaCycle_ = 0;
    bool controlsReserve_ = false;
    QString city_;
    QString address_;
    bool usesPcasp_ = false;
    QString ibgeCityCode_;
    bool hasCurrentStructure_ = false;
    int db_ = -1;
    QString lock_;
    QString diarioLock_;
    bool loadsXml_ = false;
    bool generatesCreditOrders_ = false;
};

// An entity of a database shared by several, as its CADCLI row has it.
struct RegisteredEntidade {
    int db = -1;
    QString nome;       // CLNT1
    QString empresa;    // EMPRESA, the code its signature record is kept under
    QString exercicio;  // MEXER
};

// The entities of a shared database, the CADCLI rows with a DB number, in number order.
// Only for a database with the DB column (ClientRecord::EstruturaDB).
std::vector<RegisteredEntidade> registeredEntidades(fb::Attachment& att);

// ClientRecord::filterByDb of the year database's client record; empty before it exists.
QString filterByDb(const QString& alias, const QString& filtro);

// A column value as the client record hands it out: dates as dd.MM.yyyy, NULL empty.
QString fieldText(const fb::Value& valor);

}  // namespace velmora::data
