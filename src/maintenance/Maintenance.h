#pragma once
// Upkeep of a fiscal-year database for the municipality's IT person: scripts, the
// server's and the file's versions, the suite's programs still connected, the
// suite's database user, and the service jobs (sweep, validation, backup, restore).
// Each Manutencao opens its own connection on first use and closes it with itself.

#include "platform/firebird/DatabaseLocation.h"
#include "platform/firebird/Firebird.h"
#include "platform/firebird/Service.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::maintenance {

// Where a database lives is the Firebird layer's to read.
using fb::LocalBanco;
using fb::parseLocal;

// On-disk structure of a database file, by its ODS ("12.0" is Firebird 3.0).
struct VersaoBanco {
    QString ods;
    QString descricao;  // "FireBird 3.0"
    QString sigla;      // "FB30"
    QString pageSize;
    QString descPageSize;  // "Pag. 8192"
};
VersaoBanco versaoOds(const QString& ods, const QString& pageSize);

struct VersaoServidor {
    QString texto;           // as the server reports it
    QString descricao;       // "FireBird 3.0", or the ODS when the text names no known version
    QString sigla;           // "FB30"
    QString clienteExigido;  // the client library a 2.5 or 5.0 server asks for; empty otherwise
};
VersaoServidor classificaServidor(const QString& texto, const QString& odsConhecida);

// `linha` with every occurrence of the non-blank `nomes` replaced by "*****".
QString mascaraLogin(QString linha, const QStringList& nomes);

// What a restore's verbose lines say about it. Complete when the engine reached its
// last step ("finishing, closing, and going home"), reported no error, and every
// table whose data it began restoring ended with a count of its rows.
struct VereditoRestauracao {
    bool completa = false;
    QString erro;                                       // the engine's first error line, if any
    std::vector<std::pair<QString, qint64>> registros;  // rows restored per table, in order
};
VereditoRestauracao analisaRestauracao(const QStringList& linhas);

// How far a backup or restore has gone, read from the engine's verbose lines: the
// table being copied, the tables begun and the rows copied so far.
struct AndamentoServico {
    QString tabela;
    int tabelas = 0;
    qint64 registros = 0;
    // Takes one line; true when it begins a table.
    bool le(const QString& linha);
};

struct ParametrosManutencao {
    QString local;  // parsed with parseLocal
    QString usuario;
    QString senha;
    int pageSize = 8192;
    // The server administrator, for the user list and adding the suite's user.
    QString usuarioAdmin;
    QString senhaAdmin;
};

// What a service job does with its progress lines.
struct Progresso {
    std::function<void(const QString&)> linha;  // every non-blank line, login masked
    bool mostraUsuario = false;                 // leave user names as they are
};

class Manutencao {
public:
    explicit Manutencao(ParametrosManutencao parametros);
    Manutencao(const Manutencao&) = delete;
    Manutencao& operator=(const Manutencao&) = delete;

    const LocalBanco& local() const { return local_; }
    const ParametrosManutencao& parametros() const { return parametros_; }

    // Disconnects and connects again; a failure is thrown when `lancaErro`, else false.
    bool testaConexao(bool lancaErro);
    void fecha();

    VersaoBanco versaoBanco();
    VersaoServidor versaoServidor();
    QString caminhoServidor();
    // Other connections of the named programs (matched inside the remote process
    // name, without regard to case), from other addresses: one "address process"
    // line each, at most 20, then "..." when there may be more.
    QString processosConectados(const QStringList& programas);

    // Runs a script. With `usaTransacao` everything is one transaction, rolled back
    // when any statement fails ("Erro script N"); a script that commits, rolls back or
    // steps outside its transaction by itself cannot be all or nothing and is refused
    // before anything runs (Error, InvalidInput). Without it each statement commits
    // on its own, unless the script commits by itself (COMMIT / COMMIT WORK). With
    // `logLigado` false the database's triggers log nothing for this connection.
    // The run stops after the current statement when the stop signal is set or the
    // connection is gone; what was not committed is then rolled back.
    // False when any statement failed or the run stopped; the messages are in erroScript().
    bool executaScript(const QString& sql, int numero, bool usaTransacao, bool logLigado);
    const QString& erroScript() const { return erroScript_; }
    // Read between statements: a signal number (SIGINT, SIGTERM) stops the script.
    void setSinalParada(const std::atomic<int>* sinal) { sinalParada_ = sinal; }
    // The signal that stopped the last script, or 0.
    int interrompidoPor() const { return interrompidoPor_; }

    // Adds the suite's user to the server when missing; false when the server lists no users.
    bool verificaUsuario();

    // Service jobs. False (with the reason in erroServico()) when a job is refused
    // before it starts; errors of the server are thrown.
    bool varre(const Progresso& progresso = {});
    // True when the validation found nothing; what it found is in erroServico().
    bool valida(const Progresso& progresso = {});
    // Writes the backup to `arquivo`, which must not exist yet.
    bool backup(const QString& arquivo, const Progresso& progresso = {});
    // Restores `arquivo` into this database's path. An existing database is replaced
    // only with `substitui` and when nobody else is connected to it. The file is
    // restored under a temporary name in the same folder, checked (the engine's lines
    // and every table's rows against the counts it restored, see analisaRestauracao)
    // and only then renamed over the target: an incomplete backup leaves the existing
    // database as it was and no file behind. Through a server whose folder this
    // computer does not see, the restore goes straight to the new name (checked, and
    // dropped when incomplete) and replacing is refused.
    bool restaura(const QString& arquivo, bool substitui, const Progresso& progresso = {});
    const QString& erroServico() const { return erroServico_; }
    // The engine's own words behind erroServico(), when it has them.
    const QString& detalheServico() const { return detalheServico_; }

    // The connection (opened on first use).
    fb::Attachment& conexao();

private:
    fb::Service servico(bool admin) const;
    // An attachment to `alvo` with the upkeep's login.
    fb::Attachment abre(const LocalBanco& alvo) const;
    // `todas` receives the lines as shown (login masked), `brutas` as the server wrote them.
    fb::ServiceLines coletor(const Progresso& progresso, QStringList* todas, QStringList* brutas = nullptr) const;
    bool outrasConexoes(const QString& banco);
    // Restores into `banco` (a path as the server sees it) and checks the result; on
    // failure removes it (`local`: the file is visible here, else dropped through the
    // server) and says why in erroServico().
    bool restauraVerificado(const QString& arquivo, const QString& banco, bool local, const Progresso& progresso);

    ParametrosManutencao parametros_;
    LocalBanco local_;
    std::optional<fb::Attachment> att_;
    QString ultimaOds_;
    QString erroScript_;
    QString erroServico_;
    QString detalheServico_;
    const std::atomic<int>* sinalParada_ = nullptr;
    int interrompidoPor_ = 0;
};

}  // namespace velmora::maintenance
