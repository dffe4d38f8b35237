/*
 * Collects facts about the running process, its computer and the database server, and sends them
 * to the database as named session values through SET_CONTEXTO. A gathering step fills a
 * DescricaoSessao, and iniciaLog passes it on one value per call; user name, CPF, logging switch
 * and ignored tables go the same way, when the caller asks. Text entries take a second path,
 * through ADDLOG. Both paths run on the attachment held by pointer, which must outlive the
 * SessionLog, and the setters return the object so that calls can be chained.
 */
#include "audit/SessionLog.h"

#include "config/ConfigFolder.h"
#include "config/IniFile.h"
#include "data/ReopenableConnection.h"
#include "platform/firebird/DatabaseLocation.h"
#include "platform/firebird/Service.h"
#include "platform/version/Version.h"

#include <QFileInfo>
#include <QSysInfo>

#include <array>

#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

namespace velmora::audit {

QString palavraAcao(AcaoLog acao)
{
    // The enum value is the index, so this order must match AcaoLog exactly: Msg is 8 and gives
    // "MSG". A new action needs its word at the same position and a larger array size.
    static const std::array<const char*, 20> palavras = {"INCLUIU",  "ALTEROU",  "EXCLUIU",  "EXECUTOU", "ENTROU",
                                                         "SAIU",     "SQL",      "ERRO",     "MSG",      "BACKUP",
                                                         "IMPLANTA", "REIMPL",   "ACESSO",   "TERMO",    "AUTORIZA",
                                                         "LAYOUT",   "INCORPDE", "DESINCDE", "DESINCLE", "TABDEF"};
    // at() throws std::out_of_range for a value cast from outside the enum, so no wrong word is
    // sent.
    return QString::fromLatin1(palavras.at(static_cast<size_t>(acao)));
}

namespace {

// The last address the host's name resolves to (IPv4, dotted); empty when it does not.
QString enderecoIp(const QString& host)
{
    if (host.isEmpty())
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    if (::getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &lista) != 0)
        return {};
    QString ultimo;
    // Each converted address overwrites the one before, so the last in the list wins; a failed
    // conversion keeps the earlier one.
    for (addrinfo* a = lista; a; a = a->ai_next) {
        char texto[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, texto, sizeof texto))
            ultimo = QString::fromLatin1(texto);
    }
    ::freeaddrinfo(lista);
    return ultimo;
}

QString usuarioSistema()
{
    // The effective user counts here, which differs from the login user under setuid or sudo. The
    // result lies in static storage, so the name is copied at once.
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("Unknown");
}

QString tipoConexao()
{
    try {
        // Settings that cannot be read give the same default as a missing key, so the session can
        // still be described.
        return config::readSettings().readString(QStringLiteral("VORN"), QStringLiteral("Tipo"),
                                                 QStringLiteral("TERMINAL"));
    } catch (const std::exception&) {
        return QStringLiteral("TERMINAL");
    }
}

}  // namespace

Maquina maquinaAtual()
{
    Maquina m;
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // Resolves the link to the real path of the executable; it is empty when the target no longer
    // exists, and then the name is empty too.
    m.caminho = exe.canonicalFilePath();
    m.nome = QFileInfo(m.caminho).fileName();
    m.versao = version::programVersion();
    m.computador = QSysInfo::machineHostName();
    m.ip = enderecoIp(m.computador);
    m.usuarioSo = usuarioSistema();
    return m;
}

QString textoComputador(const QString& computador, const QString& ip)
{
    if (!computador.isEmpty() && !ip.isEmpty())
        return computador + QStringLiteral(" (") + ip + QLatin1Char(')');
    // With both parts empty this returns the empty ip.
    return computador.isEmpty() ? ip : computador;
}

QString sessaoWeb(const QString& caminho, const QString& nome)
{
    return nome.toUpper().contains(QStringLiteral(".DLL")) || caminho.contains(QStringLiteral("\\\\"))
               ? QStringLiteral("S")
               : QStringLiteral("N");
}

DescricaoSessao descreveSessao(fb::Attachment& att)
{
    const Maquina m = maquinaAtual();
    const fb::ConnectParams& p = att.params();
    DescricaoSessao d;
    d.web = sessaoWeb(m.caminho, m.nome);
    d.processoCam = m.caminho;
    d.processoNome = m.nome;
    d.processoVrs = m.versao;
    d.computador = textoComputador(m.computador, m.ip);
    d.tipoCnx = tipoConexao();
    d.userSo = m.usuarioSo;
    // Asks the host taken from the connection's own database string, with the same user and
    // password. An error here leaves descreveSessao before any value is sent.
    d.conectadoFb = fb::Service::attach({fb::parseLocal(p.database).hostServico(), p.user, p.password}).serverVersion();
    return d;
}

SessionLog::SessionLog(fb::Attachment& att) : att_(&att)
{
    if (!att.isConnected())
        throw Error(ErrorCategory::Internal, QStringLiteral("Obrigado informar a conexão!!!"));
}

// The attachment is bound before the connection is opened, because iniciaLog in the body already
// works through att_.
SessionLog::SessionLog(data::ReopenableConnection& conexao) : att_(&conexao.att())
{
    if (conexao.connected())
        return;
    conexao.open();
    iniciaLog();
}

void SessionLog::setContexto(const QString& nome, const QString& valor)
{
    // Values are trimmed here for all callers, and a blank one is still sent, as empty text.
    att_->execute(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO(:NOME, :VALOR)"),
                  fb::Params().set(QStringLiteral("NOME"), nome).set(QStringLiteral("VALOR"), valor.trimmed()));
}

SessionLog& SessionLog::iniciaLog()
{
    return iniciaLog(descreveSessao(*att_));
}

SessionLog& SessionLog::iniciaLog(const DescricaoSessao& d)
{
    setContexto(QStringLiteral("SESSION_WEB"), d.web);
    setContexto(QStringLiteral("SESSION_PROCESSO_CAM"), d.processoCam);
    setContexto(QStringLiteral("SESSION_PROCESSO_NOME"), d.processoNome);
    setContexto(QStringLiteral("SESSION_PROCESSO_VRS"), d.processoVrs);
    setContexto(QStringLiteral("SESSION_COMPUTADOR"), d.computador);
    setContexto(QStringLiteral("SESSION_TIPOCNX"), d.tipoCnx);
    setContexto(QStringLiteral("SESSION_USER_SO"), d.userSo);
    setContexto(QStringLiteral("SESSION_CONECTADO_FB"), d.conectadoFb);
    return *this;
}

SessionLog& SessionLog::logLigado()
{
    setContexto(QStringLiteral("SESSION_LOG"), QStringLiteral("S"));
    return *this;
}

SessionLog& SessionLog::logDesligado()
{
    setContexto(QStringLiteral("SESSION_LOG"), QStringLiteral("N"));
    return *this;
}

SessionLog& SessionLog::logNomeUsuario(const QString& nome)
{
    setContexto(QStringLiteral("SESSION_USER"), nome);
    return *this;
}

SessionLog& SessionLog::logCpfUsuario(const QString& cpf)
{
    setContexto(QStringLiteral("SESSION_CPF"), cpf);
    return *this;
}

SessionLog& SessionLog::addTabelaIgnoraLog(const QString& tabela)
{
    // The separator goes in only before a second or later name: "A" and then " B " send "A" and
    // then "A;B". The list belongs to this object, so a new SessionLog starts from an empty one.
    if (!tabelas_.isEmpty())
        tabelas_ += QLatin1Char(';');
    tabelas_ += tabela.trimmed();
    setContexto(QStringLiteral("SESSION_EXCEPT_TABLES"), tabelas_);
    return *this;
}

void SessionLog::addLog(const QString& texto, const QString& acao, const fb::Value& tabela, int db)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return;
    att_->execute(QStringLiteral("EXECUTE PROCEDURE ADDLOG(:TEXTOLOG, :ACAO, :TABELA, :DB)"),
                  fb::Params()
                      .set(QStringLiteral("TEXTOLOG"), t)
                      .set(QStringLiteral("ACAO"), acao)
                      .set(QStringLiteral("TABELA"), tabela)
                      .set(QStringLiteral("DB"), static_cast<std::int32_t>(db)));
}

SessionLog& SessionLog::addTextoLog(const QString& texto, int db)
{
    addLog(texto, QStringLiteral("MSG"), {}, db);
    return *this;
}

SessionLog& SessionLog::addTextoLog(const QString& texto, AcaoLog acao, int db)
{
    addLog(texto, palavraAcao(acao), {}, db);
    return *this;
}

SessionLog& SessionLog::addTextoLog(const QString& texto, AcaoLog acao, const QString& tabela, int db)
{
    const QString nome = tabela.trimmed().toUpper();
    // The name is sent in upper case, " senha " as "SENHA"; a blank one becomes an empty Value, as
    // in the overloads without a table.
    addLog(texto, palavraAcao(acao), nome.isEmpty() ? fb::Value{} : fb::Value{nome}, db);
    return *this;
}

}  // namespace velmora::audit
