#pragma once
// The year database: the connection to the fiscal year's database, the client
// record, the accepted session, the client and logo tables that every report
// header prints. One instance lives for the whole run.
//
// Nothing here shows anything: start-up failures come back as the messages the
// desktop program shows before it ends.

#include "data/ClientRecord.h"
#include "data/ReopenableConnection.h"
#include "data/Session.h"
#include "data/TrataErros.h"

#include "platform/dataset/MemTable.h"
#include "platform/error/UserMessage.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velmora::data {

struct StartResult {
    bool ok = false;
    std::vector<UserMessage> mensagens;  // shown in this order, then the program ends
};

class YearDatabase : public SessionAccess {
public:
    // Becomes the program's current year database (currentYearDatabase()) until destroyed.
    YearDatabase();
    ~YearDatabase() override;
    YearDatabase(const YearDatabase&) = delete;
    YearDatabase& operator=(const YearDatabase&) = delete;

    // Connects, creates the client record unscoped, accepts the session and scopes
    // the client record to the session's database number. A refusal or a missing
    // database answers ok=false with the messages; other errors propagate (a
    // NumeroDB that is not an integer raises the session's conversion error).
    StartResult start(const std::optional<SessionContext>& contexto);

    ReopenableConnection& connection() { return connection_; }
    ReopenableConnection& previousYearConnection() { return previousYearConnection_; }
    ClientRecord* clientRecord() { return clientRecord_.get(); }

    static QString moduleName() { return QStringLiteral("VELMORA"); }
    QString parameter(const QString& modulo, const QString& parametro);

    // Before-connect steps of the two connections: settings file, test connection,
    // database path and login. A missing database throws StartFailure.
    void configureConnection(ReopenableConnection& conexao);
    void configurePreviousYearConnection(ReopenableConnection& conexao);

    // --- session ---
    const Session& session() const { return session_; }
    QString userCode() const override { return session_.userCode(); }
    QString userName() const override { return session_.userName(); }
    QString sessionEmpresa() const override { return session_.sessionEmpresa(); }
    QString sessionLogin() const override { return session_.sessionLogin(); }
    QString pkSenha() const override { return session_.pkSenha(); }

    // --- report headers ---
    // The entity's CADCLI row and LOGO rows ("select * from ..." scoped to the entity).
    ds::MemTable& clientTable() { return clientTable_; }
    ds::MemTable& logoTable() { return logoTable_; }
    void loadClient();  // (re)loads clientTable
    void loadLogo();    // (re)loads logoTable
    QString clientSql();
    QString logoSql();

    bool publishWithoutAsking = false;  // publication without asking first; nothing sets it

    // What the error translation needs of the main connection.
    ConexaoPrincipal conexaoPrincipal() const;

private:
    void load(ds::MemTable& tabela, const QString& sql);
    void prepareConnection(ReopenableConnection& conexao, const QString& caminho);

    ReopenableConnection connection_;
    ReopenableConnection previousYearConnection_;
    std::unique_ptr<ClientRecord> clientRecord_;
    Session session_;
    ds::MemTable clientTable_;
    ds::MemTable logoTable_;
};

// The program's current year database; null when there is none.
YearDatabase* currentYearDatabase();

// The message when the year's database cannot be opened.
UserMessage databaseNotFoundMessage();

}  // namespace velmora::data
