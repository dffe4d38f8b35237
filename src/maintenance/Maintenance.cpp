/*
 * Runs the upkeep of one Firebird database: versions, connected programs, scripts, sweep,
 * validation, backup and verified restore. SQL work shares one lazily opened connection, kept by
 * conexao() and dropped by fecha(), while sweep, validation, backup and restore each attach to the
 * service manager anew through servico(). Service output flows line by line through coletor(),
 * which masks logins for display and can keep the raw lines that restauraVerificado() judges.
 * Service operations report their own refusals as false with erroServico_ set, and let the
 * service's exceptions pass. Local backups and restores are written under a temporary name and
 * renamed once finished, so the real name does not show a half-made file.
 */
#include "maintenance/Maintenance.h"

#include "audit/SessionLog.h"

#include "platform/firebird/ErrorCodes.h"
#include "platform/firebird/SqlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdio>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::maintenance {

namespace {

// The ods is matched exactly by versaoOds(). The descricao is both a label and a key:
// classificaServidor() searches for it in the server's own text, so rewording it changes what is
// recognised. The sigla also decides which client version is required.
struct LinhaOds {
    const char* ods;
    const char* descricao;
    const char* sigla;
};

constexpr std::array<LinhaOds, 8> kVersoes{{
    {"10.0", "FireBird 1.0", "FB10"},
    {"10.1", "FireBird 1.5", "FB15"},
    {"11.0", "FireBird 2.0", "FB20"},
    {"11.1", "FireBird 2.1", "FB21"},
    {"11.2", "FireBird 2.5", "FB25"},
    {"12.0", "FireBird 3.0", "FB30"},
    {"13.0", "FireBird 4.0", "FB40"},
    {"13.1", "FireBird 5.0", "FB50"},
}};

}  // namespace

// Major and minor joined by a dot select the table row: "12.0" gives "FireBird 3.0" and "FB30". An
// ODS that is not in the table, say "14.0", keeps the generic description "FireBird OSD 14.0" and
// has itself as sigla.
VersaoBanco versaoOds(const QString& ods, const QString& pageSize)
{
    VersaoBanco v;
    v.ods = ods;
    v.pageSize = pageSize;
    v.descPageSize = QStringLiteral("Pag. ") + pageSize;
    v.descricao = QStringLiteral("FireBird OSD ") + ods;
    v.sigla = ods;
    for (const LinhaOds& linha : kVersoes)
        if (ods == QLatin1String(linha.ods)) {
            v.descricao = QString::fromLatin1(linha.descricao);
            v.sigla = QString::fromLatin1(linha.sigla);
        }
    return v;
}

VersaoServidor classificaServidor(const QString& texto, const QString& odsConhecida)
{
    VersaoServidor v;
    v.texto = texto;
    v.descricao = odsConhecida;
    v.sigla = odsConhecida;
    const QString maiusculo = texto.toUpper();
    for (const LinhaOds& linha : kVersoes)
        if (maiusculo.contains(QString::fromLatin1(linha.descricao).toUpper())) {
            v.descricao = QString::fromLatin1(linha.descricao);
            v.sigla = QString::fromLatin1(linha.sigla);
            break;
        }
    if (v.sigla == QLatin1String("FB25")) {
        v.clienteExigido = QStringLiteral("2.5.9.27139");
    } else if (v.sigla == QLatin1String("FB50")) {
        // Takes the full build number, from the first "5." up to the next space. In
        // "LI-V5.0.1.1469 Firebird 5.0" these are at 4 and 14, so the ten characters "5.0.1.1469"
        // are cut out; without a space after the number the fallback is used.
        const qsizetype inicio = texto.indexOf(QStringLiteral("5."));
        const qsizetype fim = texto.indexOf(QLatin1Char(' '), inicio);
        v.clienteExigido = inicio < 0 || fim < 0 ? QStringLiteral("5.0.0.0") : texto.mid(inicio, fim - inicio);
    }
    return v;
}

// Blank names are skipped because replacing an empty string in a QString would insert the
// asterisks around every character.
QString mascaraLogin(QString linha, const QStringList& nomes)
{
    for (const QString& nome : nomes)
        if (!nome.trimmed().isEmpty())
            linha.replace(nome, QStringLiteral("*****"));
    return linha;
}

// local_ is parsed from the member, since the parameter has been moved from; parametros_ must
// therefore stay declared before local_ in the class. No connection is opened here.
Manutencao::Manutencao(ParametrosManutencao parametros)
    : parametros_(std::move(parametros)), local_(parseLocal(parametros_.local))
{}

// Opens a new connection with the ordinary login and leaves att_ alone, so it also serves for a
// database other than the configured one, such as a restore still under its temporary name.
fb::Attachment Manutencao::abre(const LocalBanco& alvo) const
{
    fb::ConnectParams p;
    p.database = alvo.textoConexao();
    p.user = parametros_.usuario;
    p.password = parametros_.senha;
    return fb::Attachment::attach(p);
}

// Connects on first use. If attaching throws, att_ stays empty and the next call tries again. The
// reference is valid until fecha().
fb::Attachment& Manutencao::conexao()
{
    if (!att_)
        att_.emplace(abre(local_));
    return *att_;
}

void Manutencao::fecha()
{
    att_.reset();
}

// Closes first, so that a connection already open cannot pass for a successful test. On success
// the new connection stays open for later calls; on failure the caller chooses between the
// exception and false.
bool Manutencao::testaConexao(bool lancaErro)
{
    fecha();
    try {
        conexao();
        return true;
    } catch (...) {
        fecha();
        if (lancaErro)
            throw;
        return false;
    }
}

VersaoBanco Manutencao::versaoBanco()
{
    // Outside the try on purpose: a failed connection must reach the caller, while a failed query
    // below only means the fallback values.
    fb::Attachment& att = conexao();
    VersaoBanco v;
    try {
        const auto row =
            att.queryOne(QStringLiteral("SELECT I.MON$ODS_MAJOR AS ODS_MAJOR, I.MON$ODS_MINOR AS ODS_MINOR, "
                                        "I.MON$PAGE_SIZE AS PAGE_SIZE FROM MON$DATABASE I"));
        if (!row)
            throw fb::Error(QStringLiteral("MON$DATABASE vazia"), {});
        v = versaoOds(row->toString(QStringLiteral("ODS_MAJOR")) + QLatin1Char('.')
                          + row->toString(QStringLiteral("ODS_MINOR")),
                      row->toString(QStringLiteral("PAGE_SIZE")));
    } catch (const fb::Error&) {
        // Servers older than the monitoring tables.
        v = versaoOds(QStringLiteral("10.1"), QStringLiteral("4096"));
    }
    // Remembered for versaoServidor(), which falls back on it when the server's text is not
    // recognised; so versaoBanco() belongs before it.
    ultimaOds_ = v.ods;
    return v;
}

VersaoServidor Manutencao::versaoServidor()
{
    return classificaServidor(servico(false).serverVersion(), ultimaOds_);
}

QString Manutencao::caminhoServidor()
{
    return servico(true).serverRoot();
}

// Lists attachments whose address differs from this connection's own, so other programs on the
// same computer are left out. The names in programas narrow the list to processes containing one
// of them; an empty list applies no such filter.
QString Manutencao::processosConectados(const QStringList& programas)
{
    // POSITION gives 0 when it finds nothing, so a '/' is appended to guarantee a match: an
    // address without a port then keeps its whole length. COALESCE turns a missing address into
    // '', which can be compared where NULL could not.
    const auto endereco = [](const QString& alias) {
        return QStringLiteral("TRIM(SUBSTRING(COALESCE(%1.MON$REMOTE_ADDRESS, '') FROM 1 FOR POSITION('/', "
                              "(COALESCE(%1.MON$REMOTE_ADDRESS, '') || '/'))))")
            .arg(alias);
    };
    QString sql = QStringLiteral("SELECT FIRST 20 DISTINCT %1 AS IP, COALESCE(A.MON$REMOTE_PROCESS, '') AS PROCESSO "
                                 "FROM MON$ATTACHMENTS A WHERE A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                 "AND %1 <> (SELECT FIRST 1 %2 FROM MON$ATTACHMENTS X "
                                 "WHERE X.MON$ATTACHMENT_ID = CURRENT_CONNECTION)")
                      .arg(endereco(QStringLiteral("A")), endereco(QStringLiteral("X")));
    fb::Params params;
    QStringList condicoes;
    // The names become the parameters PROGRAMA0, PROGRAMA1 and so on, numbered by the conditions
    // gathered so far. Their text is bound as a value and does not enter the SQL.
    for (const QString& programa : programas) {
        const QString nome = QStringLiteral("PROGRAMA%1").arg(condicoes.size());
        condicoes
            << QStringLiteral("UPPER(COALESCE(A.MON$REMOTE_PROCESS, '')) LIKE '%' || UPPER(:%1) || '%'").arg(nome);
        params.set(nome, programa);
    }
    if (!condicoes.isEmpty())
        sql += QStringLiteral(" AND (") + condicoes.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    sql += QStringLiteral(" ORDER BY 2, 1");

    const auto rows = conexao().query(sql, params);
    QString texto;
    for (const fb::Row& row : rows)
        texto +=
            QString(row.toString(QStringLiteral("IP")) + QLatin1Char(' ') + row.toString(QStringLiteral("PROCESSO")))
                .trimmed()
            + QLatin1Char('\n');
    // Twenty rows is the limit of FIRST 20, so the list may have been cut there.
    if (rows.size() == 20)
        texto += QStringLiteral("...");
    return texto;
}

// Three ways of committing: with usaTransacao the whole script is one transaction; without it, a
// script containing COMMIT ends its own transactions; any other script commits after each
// statement. Failed statements are gathered in erroScript_ and the result is false, but outside
// the single transaction the work that succeeded stays.
bool Manutencao::executaScript(const QString& sql, int numero, bool usaTransacao, bool logLigado)
{
    interrompidoPor_ = 0;
    if (sql.trimmed().isEmpty())
        return true;
    erroScript_.clear();
    using fb::detail::ScriptCommand;
    const std::vector<fb::detail::ScriptStatement> comandos = fb::detail::splitScript(sql);
    // Checked before connecting, so nothing has run yet. This throw lies outside the try and
    // reaches the caller as an exception, whereas the one after the loop is caught below and
    // becomes false.
    if (usaTransacao) {
        for (const fb::detail::ScriptStatement& item : comandos)
            if (fb::detail::controlsTransaction(item.sql))
                throw Error(ErrorCategory::InvalidInput,
                            QStringLiteral("Script %1 recusado, nada foi executado: o comando da linha %2 (%3) encerra "
                                           "ou contorna a transação, e numa transação única o script é tudo ou nada; "
                                           "retire-o ou execute o script sem --transacao.")
                                .arg(numero)
                                .arg(item.line)
                                .arg(fb::detail::firstLine(item.sql, 60)));
    }
    QStringList erros;
    std::optional<fb::Transaction> tr;
    try {
        fb::Attachment& att = conexao();
        // A script that commits by itself decides where its transactions end.
        const bool scriptComita = std::any_of(comandos.begin(), comandos.end(), [](const auto& item) {
            return fb::detail::classifyScriptCommand(item.sql) == ScriptCommand::Commit;
        });
        if (!logLigado) {
            try {
                audit::SessionLog(att).logDesligado();
            } catch (const std::exception&) {
                // A database without the log triggers has nothing to switch off.
            }
        }
        // Starts a transaction only when none is active. Statements with no commit or rollback
        // between them therefore share one.
        const auto inicia = [&] {
            if (!tr || !tr->isActive())
                tr.emplace(att);
        };
        if (usaTransacao)
            inicia();
        for (const fb::detail::ScriptStatement& item : comandos) {
            // Looked at between statements, so a signal does not start another one. The added
            // message makes erros non-empty, which turns the result into false and, in a single
            // transaction, undoes everything.
            if (sinalParada_ && sinalParada_->load() != 0) {
                interrompidoPor_ = sinalParada_->load();
                erros << QStringLiteral("Script %1 interrompido antes da linha %2.").arg(numero).arg(item.line);
                break;
            }
            const ScriptCommand comando = fb::detail::classifyScriptCommand(item.sql);
            if (comando == ScriptCommand::Ignored)
                continue;
            // Carried out on the transaction object instead of being sent as SQL. With no
            // transaction open, such as for a COMMIT at the very start, there is nothing to do.
            if (comando == ScriptCommand::Commit || comando == ScriptCommand::Rollback) {
                if (tr && tr->isActive())
                    comando == ScriptCommand::Commit ? tr->commit() : tr->rollback();
                tr.reset();
                continue;
            }
            inicia();
            try {
                fb::Statement st(*tr, item.sql, fb::Statement::Markers::None);
                st.execute();
                // DDL is committed at once even when the script commits by itself, because
                // Firebird makes a new table usable for data only after the commit: CREATE TABLE
                // followed by INSERT would otherwise fail. That commit also takes along earlier
                // uncommitted statements of the same transaction.
                if (!usaTransacao && (!scriptComita || st.type() == fb::Statement::Type::Ddl)) {
                    tr->commit();
                    tr.reset();
                }
            } catch (const fb::Error& e) {
                erros << QStringLiteral("Linha %1: %2\n%3")
                             .arg(item.line)
                             .arg(fb::detail::firstLine(item.sql), e.message());
                // A signal the engine heeds too shuts the connection down under the statement.
                if (sinalParada_ && sinalParada_->load() != 0) {
                    interrompidoPor_ = sinalParada_->load();
                    erros << QStringLiteral("Script %1 interrompido na linha %2.").arg(numero).arg(item.line);
                    tr.reset();
                    break;
                }
                // Every later statement would fail the same way.
                if (fb::isConnectionGone(e.codes())) {
                    erros << QStringLiteral("A conexão com o banco de dados caiu; o script %1 parou na linha %2.")
                                 .arg(numero)
                                 .arg(item.line);
                    tr.reset();
                    break;
                }
                // Drops the failed statement's transaction so the next one gets its own. A script
                // that commits by itself keeps its transaction, with the earlier statements still
                // waiting for its COMMIT. In a single transaction the loop goes on merely to
                // collect further errors.
                if (!usaTransacao && !scriptComita)
                    tr.reset();
            }
        }
        if (usaTransacao && !erros.isEmpty())
            throw Error(ErrorCategory::Database, QStringLiteral("Erro script %1").arg(numero));
        // Stopped by a signal: what the script had not committed yet is undone.
        if (interrompidoPor_ != 0 && tr && tr->isActive())
            tr->rollback();
        // Commits what is left open at the end: in INSERT, COMMIT, INSERT the second INSERT is
        // saved here.
        if (tr && tr->isActive())
            tr->commit();
        erroScript_ = erros.join(QLatin1Char('\n'));
        return erros.isEmpty();
    } catch (const Error& e) {
        erros << e.message();
        erroScript_ = erros.join(QLatin1Char('\n'));
        // A rollback that fails as well is swallowed, so that the first error remains the one
        // reported.
        if (tr && tr->isActive()) {
            try {
                tr->rollback();
            } catch (const std::exception&) {}
        }
        return false;
    }
}

// An empty user list is taken as no answer and not as a missing user, so nothing is added and the
// result is false. An existing user is left as it is; its password is not compared.
bool Manutencao::verificaUsuario()
{
    fb::Service servicoAdmin = servico(true);
    const QStringList usuarios = servicoAdmin.users();
    if (usuarios.isEmpty())
        return false;
    if (!usuarios.contains(parametros_.usuario.trimmed(), Qt::CaseInsensitive))
        servicoAdmin.addUser(parametros_.usuario.trimmed(), parametros_.senha);
    return true;
}

// Each call attaches anew, with the administrator's login or the ordinary one. The administrator's
// is used here for the server's folder and for the user list.
fb::Service Manutencao::servico(bool admin) const
{
    return fb::Service::attach({local_.hostServico(), admin ? parametros_.usuarioAdmin : parametros_.usuario,
                                admin ? parametros_.senhaAdmin : parametros_.senha});
}

// The returned callback copies progresso and the names but keeps todas and brutas as plain
// pointers, so both lists must outlive the service call. Blank lines are dropped before anything
// is recorded.
fb::ServiceLines Manutencao::coletor(const Progresso& progresso, QStringList* todas, QStringList* brutas) const
{
    const QStringList nomes = progresso.mostraUsuario
                                  ? QStringList()
                                  : QStringList{parametros_.usuario.trimmed(), parametros_.usuarioAdmin.trimmed()};
    return [nomes, progresso, todas, brutas](const QString& linha) {
        if (linha.trimmed().isEmpty())
            return;
        // Stored before masking, because a login can be part of a table name: with the login
        // VENDAS, the table VENDAS_ITEM would turn into *****_ITEM and could not be looked up
        // after a restore.
        if (brutas)
            brutas->append(linha);
        const QString texto = mascaraLogin(linha.trimmed(), nomes);
        if (todas)
            todas->append(texto);
        if (progresso.linha)
            progresso.linha(texto);
    };
}

// Failure shows as an exception from the service; a normal return gives true.
bool Manutencao::varre(const Progresso& progresso)
{
    erroServico_.clear();
    detalheServico_.clear();
    servico(false).sweep(local_.banco, coletor(progresso, nullptr));
    return true;
}

// Any non-blank line from the validation counts as a finding, so true means that it printed
// nothing.
bool Manutencao::valida(const Progresso& progresso)
{
    erroServico_.clear();
    detalheServico_.clear();
    QStringList achados;
    servico(false).validate(local_.banco, coletor(progresso, &achados));
    erroServico_ = achados.join(QLatin1Char('\n'));
    return achados.isEmpty();
}

// Pairs each "restoring data for table" line with the count that follows. CLIENTES, then "120
// records restored", gives the entry (CLIENTES, 120). The verdict is complete only if the closing
// line was seen, no ERROR: line appeared and no table is left without a count, since a restore
// that stops midway may end without any error text.
VereditoRestauracao analisaRestauracao(const QStringList& linhas)
{
    static const QRegularExpression dados(QStringLiteral("^restoring data for table (.+)$"));
    static const QRegularExpression contagem(QStringLiteral("^(\\d+) records? restored"));
    static const QRegularExpression erro(QStringLiteral("\\bERROR:"));
    VereditoRestauracao v;
    bool fim = false;
    bool semContagem = false;
    std::optional<QString> tabela;  // its data begun, its count not seen yet
    for (const QString& bloco : linhas) {
        // One delivered block can hold several lines. The patterns are anchored at the start, so
        // the "gbak:" prefix of five characters and the spaces around it must go first.
        for (QString linha : bloco.split(QLatin1Char('\n'))) {
            linha = linha.trimmed();
            if (linha.startsWith(QLatin1String("gbak:")))
                linha = linha.mid(5).trimmed();
            if (v.erro.isEmpty() && erro.match(linha).hasMatch())
                v.erro = linha;
            if (const auto m = dados.match(linha); m.hasMatch()) {
                // A table starting while the previous one still waits for its count means that
                // count was lost. The flag is kept because tabela is overwritten on the next line.
                semContagem = semContagem || tabela.has_value();
                tabela = m.captured(1).trimmed();
            } else if (const auto c = contagem.match(linha); c.hasMatch() && tabela) {
                v.registros.emplace_back(*tabela, c.captured(1).toLongLong());
                tabela.reset();
            } else if (linha.startsWith(QLatin1String("finishing, closing, and going home"))) {
                fim = true;
            }
        }
    }
    v.completa = fim && v.erro.isEmpty() && !semContagem && !tabela;
    return v;
}

// Reads backup and restore output alike. True is returned only when a new table starts: "writing
// data for table CLIENTES" sets tabela and raises tabelas by one. "120 records written" adds 120
// to registros and returns false.
bool AndamentoServico::le(const QString& linha)
{
    static const QRegularExpression tabelaInicio(QStringLiteral("^(?:writing|restoring) data for table (.+)$"));
    static const QRegularExpression contagem(QStringLiteral("^(\\d+) records? (?:written|restored)"));
    QString texto = linha.trimmed();
    if (texto.startsWith(QLatin1String("gbak:")))
        texto = texto.mid(5).trimmed();
    if (const auto m = tabelaInicio.match(texto); m.hasMatch()) {
        tabela = m.captured(1).trimmed();
        ++tabelas;
        return true;
    }
    if (const auto c = contagem.match(texto); c.hasMatch())
        registros += c.captured(1).toLongLong();
    return false;
}

namespace {

// A name in the same folder that no other run picks, so a file is complete before it
// takes its real name. The process id in it tells a later run whether its maker is gone.
QString nomeTemporario(const QString& caminho, const char* sufixo)
{
    // For /dados/velmora.fbk with ".backup." and process 4321 the name is
    // /dados/.velmora.fbk.backup.4321. It must be in the same folder because rename() cannot move
    // a file to another file system.
    const QFileInfo info(caminho);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1String(sufixo)
           + QString::number(::getpid());
}

// Removes the temporary files that runs killed before they could clean up left
// beside `caminho`: those whose process no longer exists.
void removeAbandonados(const QString& caminho, const char* sufixo)
{
    const QFileInfo info(caminho);
    const QString prefixo = QStringLiteral(".") + info.fileName() + QLatin1String(sufixo);
    const QDir pasta(info.absolutePath());
    // Hidden is needed because the names begin with a dot.
    for (const QString& nome : pasta.entryList({prefixo + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        bool numero = false;
        const qint64 pid = nome.mid(prefixo.size()).toLongLong(&numero);
        // Zero and negative numbers must not reach kill(), where they address process groups. This
        // process's own file is left alone.
        if (!numero || pid <= 0 || pid == ::getpid())
            continue;
        // Signal 0 sends nothing and only tests for the process. Only ESRCH proves that it is
        // gone; EPERM means it runs under another user, and its file stays.
        if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)
            QFile::remove(pasta.filePath(nome));
    }
}

bool renomeia(const QString& de, const QString& para)
{
    // The system's rename() replaces an existing target in one step, which restaura() relies on;
    // QFile::rename() would refuse one.
    return std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

// The backup holds the whole database (users' ciphered passwords, CPFs): it is made
// readable by its owner only before the engine writes a byte. The engine truncates
// and writes the file it finds.
bool criaSoDoDono(const QString& caminho)
{
    // O_EXCL makes the call fail if the name is taken; otherwise an existing file would be opened
    // with its old mode, as 0600 applies only to a file created here. errno is left for the
    // caller's message.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

}  // namespace

// The finished file gets its real name only after the service has ended without an exception. When
// the folder is not visible here, parcial is the destination itself and the steps for a local
// folder are skipped, cleaning up included.
bool Manutencao::backup(const QString& arquivo, const Progresso& progresso)
{
    erroServico_.clear();
    detalheServico_.clear();
    if (arquivo.trimmed().isEmpty()) {
        erroServico_ = QStringLiteral("Informe o arquivo de backup.");
        return false;
    }
    const QString destino = arquivo.trimmed();
    if (QFileInfo::exists(destino)) {
        erroServico_ = QStringLiteral("O arquivo de backup %1 já existe; escolha outro nome.").arg(destino);
        return false;
    }
    // The folder is not visible here when the server runs on another computer: it
    // writes the file itself, under its real name and with its own file mode.
    const bool pastaLocal = QFileInfo(QFileInfo(destino).absolutePath()).isDir();
    const QString parcial = pastaLocal ? nomeTemporario(destino, ".backup.") : destino;
    if (pastaLocal) {
        removeAbandonados(destino, ".backup.");
        // The embedded engine writes with this process's rights: the file is made
        // first. A server writes as its own user, which a file of ours may shut out.
        if (!local_.remoto() && !criaSoDoDono(parcial)) {
            erroServico_ = QStringLiteral("Não foi possível criar o backup em %1: %2")
                               .arg(destino, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    try {
        servico(false).backup(local_.banco, parcial, coletor(progresso, nullptr));
    } catch (...) {
        if (pastaLocal)
            QFile::remove(parcial);
        throw;
    }
    if (pastaLocal) {
        ::chmod(QFile::encodeName(parcial).constData(), 0600);  // the server's file, when it is ours to change
        if (!renomeia(parcial, destino)) {
            QFile::remove(parcial);
            erroServico_ = QStringLiteral("Não foi possível gravar o backup em %1.").arg(destino);
            return false;
        }
    }
    return true;
}

bool Manutencao::outrasConexoes(const QString& banco)
{
    LocalBanco alvo = local_;
    alvo.banco = banco;
    try {
        fb::Attachment att = abre(alvo);
        // MON$SYSTEM_FLAG = 0 leaves out the engine's own background attachments, which would make
        // an idle database look busy.
        const auto row =
            att.queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM MON$ATTACHMENTS A WHERE A.MON$ATTACHMENT_ID <> "
                                        "CURRENT_CONNECTION AND A.MON$SYSTEM_FLAG = 0"));
        return row && fb::toInt64(row->at(0)) > 0;
    } catch (const fb::Error& e) {
        // Held by an engine that does not share it: in use. A damaged file is not.
        return e.hasCode(fb::codes::alreadyOpened);
    }
}

bool Manutencao::restaura(const QString& arquivo, bool substitui, const Progresso& progresso)
{
    erroServico_.clear();
    detalheServico_.clear();
    const QString destino = local_.banco;
    if (arquivo.trimmed().isEmpty() || destino.isEmpty()) {
        erroServico_ = QStringLiteral("Informe o arquivo de backup e o banco de dados a restaurar.");
        return false;
    }
    const QFileInfo info(destino);
    // Our own connection must be gone before outrasConexoes() counts: that method excludes only
    // the attachment it opens itself, so this one would be taken for another user.
    fecha();
    if (!QFileInfo(info.absolutePath()).isDir()) {
        if (!local_.remoto()) {
            erroServico_ = QStringLiteral("A pasta de %1 não existe.").arg(destino);
            return false;
        }
        // The server's folder, unseen from here: nothing can be renamed, so the
        // restore makes the new database under its own name (the engine refuses an
        // existing file), and replacing one is left to the server's computer.
        if (substitui) {
            erroServico_ = QStringLiteral("Substituir um banco pelo servidor exige ver a pasta %1 neste computador; "
                                          "restaure com outro nome ou rode a restauração no computador do servidor.")
                               .arg(info.absolutePath());
            return false;
        }
        return restauraVerificado(arquivo.trimmed(), destino, false, progresso);
    }
    if (info.exists()) {
        if (!substitui) {
            erroServico_ = QStringLiteral("O banco de dados %1 já existe. Para trocá-lo pelo backup, repita com "
                                          "--substituir (ninguém pode estar conectado a ele).")
                               .arg(destino);
            return false;
        }
        if (outrasConexoes(destino)) {
            erroServico_ =
                QStringLiteral("O banco de dados %1 está em uso; feche os programas conectados e tente de novo.")
                    .arg(destino);
            return false;
        }
    }
    removeAbandonados(destino, ".restaurando.");
    const QString parcial = nomeTemporario(destino, ".restaurando.");
    // removeAbandonados() skips files carrying this process's number, so one left by an earlier
    // attempt of the same run is removed here to free the name.
    QFile::remove(parcial);
    if (!restauraVerificado(arquivo.trimmed(), parcial, true, progresso))
        return false;
    // The replaced database keeps its file mode.
    struct stat antes {};
    // The mask keeps the permission bits and drops the file type: 0100660 becomes 0660. When no
    // database is being replaced, stat() fails and the restored file keeps the mode it was made
    // with.
    if (::stat(QFile::encodeName(destino).constData(), &antes) == 0)
        ::chmod(QFile::encodeName(parcial).constData(), antes.st_mode & 07777);
    // Until this rename the old database is still in place under its name, so a failure up to here
    // costs only the temporary file.
    if (!renomeia(parcial, destino)) {
        QFile::remove(parcial);
        erroServico_ = QStringLiteral("Não foi possível dar ao banco restaurado o nome %1.").arg(destino);
        return false;
    }
    return true;
}

// Restores into banco and accepts the result only after two checks: the service's output must be
// complete, and each table must hold as many rows as that output reported. On any failure the new
// database is discarded, and the cause goes to erroServico_ or out as an exception.
bool Manutencao::restauraVerificado(const QString& arquivo, const QString& banco, bool local,
                                    const Progresso& progresso)
{
    LocalBanco alvo = local_;
    alvo.banco = banco;
    // A local file is simply deleted. One in a folder not seen from here can only be removed by
    // the server, so it is opened and dropped through a connection.
    const auto descarta = [&] {
        if (local) {
            QFile::remove(banco);
            return;
        }
        try {
            abre(alvo).dropDatabase();
        } catch (const std::exception&) {
            // Nothing was created, or the server keeps what it could not finish.
        }
    };
    QStringList linhas;
    try {
        servico(false).restore(arquivo, banco, parametros_.pageSize, coletor(progresso, nullptr, &linhas));
    } catch (...) {
        descarta();
        throw;
    }
    const VereditoRestauracao veredito = analisaRestauracao(linhas);
    QString falta;    // what is wrong, in Portuguese
    QString detalhe;  // the engine's words
    if (!veredito.completa) {
        falta = QStringLiteral("a restauração parou antes do fim");
        // With no lines at all the index is -1, for which value() returns an empty string instead
        // of failing.
        detalhe = veredito.erro.isEmpty() ? linhas.value(linhas.size() - 1) : veredito.erro;
    } else {
        try {
            fb::Attachment att = abre(alvo);
            for (const auto& [tabela, registros] : veredito.registros) {
                // The name comes from the backup file: looked up as a value, then quoted.
                const auto existe = att.queryOne(
                    QStringLiteral("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE TRIM(RDB$RELATION_NAME) = ?"),
                    fb::Params{tabela});
                // A table missing from the restored database counts as 0 rows, so one reported
                // with 120 records is announced as 0 of 120. Querying it directly would raise an
                // error and be reported as a database that does not open.
                qint64 lidos = 0;
                if (existe && fb::toInt64(existe->at(0)) == 1) {
                    QString nome = tabela;
                    // Inside a quoted SQL name a double quote is written twice: A"B becomes
                    // "A""B".
                    nome.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                    const auto row = att.queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM \"%1\"").arg(nome));
                    lidos = row ? fb::toInt64(row->at(0)) : 0;
                }
                if (lidos != registros) {
                    falta = QStringLiteral("a tabela %1 voltou com %2 dos %3 registros do backup")
                                .arg(tabela)
                                .arg(lidos)
                                .arg(registros);
                    break;
                }
            }
        } catch (const fb::Error& e) {
            falta = QStringLiteral("o banco restaurado não abre");
            detalhe = e.message();
        }
    }
    if (falta.isEmpty())
        return true;
    // The checking connection was closed at the end of its try block, so it does not stand in the
    // way of removing the database.
    descarta();
    erroServico_ = QStringLiteral("O backup %1 está incompleto ou danificado (%2); nada foi alterado: restaure de "
                                  "outro backup.")
                       .arg(arquivo, falta);
    detalheServico_ = detalhe;
    return false;
}

}  // namespace velmora::maintenance
