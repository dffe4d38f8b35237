// velmora-manutencao: scripts, versions, connected programs and the service jobs
// (sweep, validation, backup, restore) on a fiscal-year database, without a screen.

#include "OutputFile.h"
#include "ToolFailure.h"

#include "config/DatabaseLogin.h"
#include "config/TextEncoding.h"
#include "maintenance/Maintenance.h"
#include "platform/firebird/Service.h"
#include "suitedb/DemoDatabase.h"

#include "platform/cli/CommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

using namespace velmora;
using tool::ExitStatus;

namespace {

const char* kRodape = "Situações de saída:\n"
                      "  0  sucesso\n"
                      "  1  erro inesperado\n"
                      "  2  argumentos inválidos\n"
                      "  3  base de dados não encontrada ou inacessível\n"
                      "  4  acesso negado (usuário ou senha do banco de dados)\n"
                      "  5  erro do banco de dados (script com erro, validação com problemas, etc.)\n"
                      "  7  backup ou restauração recusados ou não gravados\n"
                      "130  script interrompido (Ctrl+C; 143: SIGTERM)\n"
                      "\n"
                      "A base: /caminho/VORN2025.FDB (Firebird embutido), servidor:/caminho ou\n"
                      "servidor/porta:/caminho. Usuário e senha do banco: seção [VELMORA] do VORN.INI\n"
                      "(Usuario_Banco, Senha_Banco) ou VELMORA_DB_USER e VELMORA_DB_PASSWORD; o\n"
                      "administrador do servidor (para o comando usuario): VELMORA_DB_ADMIN_USER e\n"
                      "VELMORA_DB_ADMIN_PASSWORD. O login aparece como ***** nas linhas de progresso,\n"
                      "a não ser com --mostrar-usuario.";

struct Opcoes {
    std::string banco;
    bool demo = false;
    bool mostraUsuario = false;
    bool detalhes = false;
    std::string arquivo;
    std::string destino;
    bool transacao = false;
    bool semLog = false;
    int numero = 1;
    bool substitui = false;
    std::vector<std::string> programas{"velmora", "vorn"};
};

void linha(const QString& texto)
{
    std::cerr << texto.toStdString() << std::endl;
}

// SIGINT and SIGTERM are blocked in every thread (the engine's too, which would
// otherwise take them to shut its connections down and carry on) and taken by one
// watcher. During a script they ask it to stop after the current statement (a second
// one ends the program at once); at any other time they end the program.
std::atomic<int> sinalRecebido{0};
std::atomic<bool> scriptEmCurso{false};

void vigiaSinais()
{
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    std::thread([sinais] {
        for (;;) {
            int sinal = 0;
            if (sigwait(&sinais, &sinal) != 0)
                continue;
            if (!scriptEmCurso.load() || sinalRecebido.exchange(sinal) != 0)
                std::_Exit(128 + sinal);
        }
    }).detach();
}

maintenance::ParametrosManutencao parametros(const Opcoes& o, const std::string& banco)
{
    maintenance::ParametrosManutencao p;
    const auto credenciais = config::databaseLogin();
    p.usuario = credenciais.usuario;
    p.senha = credenciais.senha;
    p.usuarioAdmin = qEnvironmentVariable("VELMORA_DB_ADMIN_USER", QStringLiteral("SYSDBA"));
    p.senhaAdmin = qEnvironmentVariable("VELMORA_DB_ADMIN_PASSWORD");
    if (!banco.empty()) {
        p.local = QString::fromStdString(banco);
    } else if (o.demo) {
        p.local = suitedb::demoDatabasePath();
        if (!QFileInfo::exists(p.local))
            throw Error(ErrorCategory::Connection,
                        QStringLiteral("A base de demonstração ainda não existe (%1); crie-a com velmora-quadros "
                                       "--demo.")
                            .arg(p.local));
    } else {
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Informe a base com --banco ou use --demo."));
    }
    return p;
}

// Every line of the engine's with --detalhes (validation's are its findings, always
// shown); otherwise a backup or restore tells only the table it is on, on a terminal,
// in one line rewritten in place, and the totals at the end.
maintenance::Progresso progresso(const Opcoes& o, maintenance::AndamentoServico* andamento = nullptr)
{
    if (o.detalhes || !andamento)
        return {[](const QString& texto) { linha(QStringLiteral("  ") + texto); }, o.mostraUsuario};
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return {[andamento, terminal](const QString& texto) {
                if (andamento->le(texto) && terminal)
                    std::cerr << QStringLiteral("\r\033[K  tabela %1: %2")
                                     .arg(andamento->tabelas)
                                     .arg(andamento->tabela)
                                     .toStdString()
                              << std::flush;
            },
            o.mostraUsuario};
}

// "Backup concluído. Tabelas: 12; registros: 45.678."
QString concluido(const QString& fim, const Opcoes& o, const maintenance::AndamentoServico& andamento)
{
    if (!o.detalhes && ::isatty(STDERR_FILENO) == 1)
        std::cerr << "\r\033[K" << std::flush;
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("%1. Tabelas: %2; registros: %3.")
        .arg(fim, brasil.toString(andamento.tabelas), brasil.toString(andamento.registros));
}

// A refused service job: its reason, and the status of the kind of refusal.
void confere(bool ok, const maintenance::Manutencao& m, ErrorCategory categoria)
{
    if (ok)
        return;
    Error e(categoria, m.erroServico());
    e.setDetail(m.detalheServico());
    throw e;
}

int versao(maintenance::Manutencao& m)
{
    const maintenance::VersaoBanco banco = m.versaoBanco();
    const maintenance::VersaoServidor servidor = m.versaoServidor();
    QString texto = QStringLiteral("Banco: %1 (ODS %2, %3)\nServidor: %4 (%5)\n")
                        .arg(banco.descricao, banco.ods, banco.descPageSize, servidor.texto, servidor.sigla);
    if (!servidor.clienteExigido.isEmpty())
        texto += QStringLiteral("Cliente exigido: %1\n").arg(servidor.clienteExigido);
    tool::writeStandardOutput(texto.toUtf8());
    return tool::Sucesso;
}

int processos(maintenance::Manutencao& m, const Opcoes& o)
{
    QStringList programas;
    for (const std::string& p : o.programas)
        programas << QString::fromStdString(p);
    const QString lista = m.processosConectados(programas);
    tool::writeStandardOutput(
        (lista.isEmpty() ? QStringLiteral("Nenhum outro programa do sistema conectado.\n") : lista).toUtf8());
    return tool::Sucesso;
}

int script(maintenance::Manutencao& m, const Opcoes& o)
{
    QFile arquivo(QString::fromStdString(o.arquivo));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Não foi possível ler o script %1.").arg(QString::fromStdString(o.arquivo)));
    // Scripts written on the suite's Windows computers are WIN1252.
    const QString texto = config::fileText(arquivo.readAll());
    m.setSinalParada(&sinalRecebido);
    scriptEmCurso = true;
    if (m.executaScript(texto, o.numero, o.transacao, !o.semLog)) {
        linha(QStringLiteral("Script executado."));
        return tool::Sucesso;
    }
    for (const QString& erro : m.erroScript().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        linha(erro.trimmed());
    if (o.transacao)
        linha(QStringLiteral("Nada foi gravado: a transação do script foi desfeita."));
    if (const int sinal = m.interrompidoPor(); sinal != 0) {
        if (!o.transacao)
            linha(QStringLiteral("Script interrompido: os comandos antes da interrupção ficaram gravados; o que o "
                                 "script ainda não tinha confirmado foi desfeito."));
        return 128 + sinal;
    }
    return tool::ErroBancoDados;
}

int executa(const std::string& comando, const Opcoes& o)
{
    const bool restaurar = comando == "restaurar";
    // The embedded engine's utilities write their prompts to standard output, in
    // English; these jobs say everything on standard error.
    if (restaurar || comando == "backup" || comando == "varrer" || comando == "validar") {
        std::fflush(stdout);
        if (const int nada = ::open("/dev/null", O_WRONLY | O_CLOEXEC); nada >= 0) {
            ::dup2(nada, STDOUT_FILENO);
            ::close(nada);
        }
    }
    maintenance::Manutencao m(parametros(o, restaurar ? o.destino : o.banco));
    // Only a restore makes the database; everything else needs it there.
    if (!restaurar && !m.local().remoto() && !QFileInfo::exists(m.local().banco))
        throw Error(ErrorCategory::Connection, QStringLiteral("Base de dados não encontrada: %1").arg(m.local().banco));
    if (comando == "versao")
        return versao(m);
    if (comando == "processos")
        return processos(m, o);
    if (comando == "script")
        return script(m, o);
    if (comando == "usuario") {
        if (!m.verificaUsuario())
            throw Error(ErrorCategory::Access, QStringLiteral("O servidor não listou usuários: confira o administrador "
                                                              "(VELMORA_DB_ADMIN_USER e VELMORA_DB_ADMIN_PASSWORD)."));
        linha(QStringLiteral("O usuário %1 está cadastrado no servidor.").arg(m.parametros().usuario));
        return tool::Sucesso;
    }
    if (comando == "varrer") {
        linha(QStringLiteral("Varrendo %1 ...").arg(m.local().banco));
        confere(m.varre(progresso(o)), m, ErrorCategory::Database);
        linha(QStringLiteral("Varredura concluída."));
        return tool::Sucesso;
    }
    if (comando == "validar") {
        linha(QStringLiteral("Validando %1 ...").arg(m.local().banco));
        if (!m.valida(progresso(o)))
            throw Error(ErrorCategory::Database, QStringLiteral("A validação encontrou problemas no banco de dados "
                                                                "(linhas acima); faça um backup e uma restauração."));
        linha(QStringLiteral("Nenhum problema encontrado."));
        return tool::Sucesso;
    }
    if (comando == "backup") {
        linha(QStringLiteral("Backup de %1 em %2 ...").arg(m.local().banco, QString::fromStdString(o.arquivo)));
        maintenance::AndamentoServico andamento;
        confere(m.backup(QString::fromStdString(o.arquivo), progresso(o, &andamento)), m, ErrorCategory::Output);
        linha(concluido(QStringLiteral("Backup concluído"), o, andamento));
        return tool::Sucesso;
    }
    linha(QStringLiteral("Restaurando %1 em %2 ...").arg(QString::fromStdString(o.arquivo), m.local().banco));
    maintenance::AndamentoServico andamento;
    confere(m.restaura(QString::fromStdString(o.arquivo), o.substitui, progresso(o, &andamento)), m,
            ErrorCategory::Output);
    linha(concluido(QStringLiteral("Restauração concluída"), o, andamento));
    return tool::Sucesso;
}

}  // namespace

int main(int argc, char** argv)
{
    vigiaSinais();  // before any other thread starts
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));

    Opcoes o;
    CLI::App linhaComando{
        "velmora-manutencao: manutenção da base do exercício (scripts, versões, backup, restauração).",
        "velmora-manutencao"};
    cli::prepare(linhaComando);
    linhaComando.add_option("--banco", o.banco,
                            "base de dados: /caminho/VORN2025.FDB, servidor:/caminho ou servidor/porta:/caminho");
    linhaComando.add_flag("--demo", o.demo, "usa a base de demonstração de velmora-quadros --demo");
    linhaComando.add_flag("--mostrar-usuario", o.mostraUsuario, "não esconde o login nas linhas de progresso");
    linhaComando.add_flag("--detalhes", o.detalhes,
                          "mostra as linhas do Firebird durante backup e restauração e, numa falha, o texto original");
    linhaComando.require_subcommand(1);
    linhaComando.footer(kRodape);

    linhaComando.add_subcommand("versao", "versão do servidor e da estrutura do banco")->group("Comandos");
    auto* cmdProcessos =
        linhaComando.add_subcommand("processos", "programas do sistema conectados de outros computadores")
            ->group("Comandos");
    cmdProcessos->add_option("--programa", o.programas, "nome do programa procurado (repetível)");
    auto* cmdScript = linhaComando.add_subcommand("script", "executa um script SQL")->group("Comandos");
    cmdScript->add_option("ARQUIVO", o.arquivo, "o script")->required();
    cmdScript->add_flag("--transacao", o.transacao, "tudo numa transação: um erro desfaz o script inteiro");
    cmdScript->add_option("--numero", o.numero, "número do script nas mensagens (padrão 1)");
    cmdScript->add_flag("--sem-log", o.semLog, "os gatilhos de log do banco não registram este script");
    linhaComando.add_subcommand("usuario", "confere o usuário do banco no servidor e o cadastra se faltar")
        ->group("Comandos");
    linhaComando.add_subcommand("varrer", "varredura (sweep) do banco")->group("Comandos");
    linhaComando.add_subcommand("validar", "valida o banco sem alterá-lo")->group("Comandos");
    auto* cmdBackup = linhaComando.add_subcommand("backup", "backup do banco num arquivo novo")->group("Comandos");
    cmdBackup->add_option("ARQUIVO", o.arquivo, "o arquivo de backup (não pode existir)")
        ->required()
        ->group("Argumentos");
    auto* cmdRestaurar = linhaComando.add_subcommand("restaurar", "restaura um backup num banco")->group("Comandos");
    cmdRestaurar->add_option("ARQUIVO", o.arquivo, "o arquivo de backup")->required();
    cmdRestaurar->add_option("BANCO", o.destino, "o banco a criar")->required();
    cmdRestaurar->add_flag("--substituir", o.substitui,
                           "troca um banco existente (recusado se alguém estiver conectado)");

    for (CLI::App* comando : linhaComando.get_subcommands({}))
        if (CLI::Option* ajuda = comando->get_help_ptr())
            ajuda->group("Opções");
    if (const int lido = cli::parseMain(linhaComando, argc, argv); lido >= 0)
        return lido;

    // The embedded engine's restore asks on standard input for the rest of a cut
    // backup ("Press return to reopen that file"): it must read end of file, not wait.
    if (const int nada = ::open("/dev/null", O_RDONLY | O_CLOEXEC); nada >= 0) {
        ::dup2(nada, STDIN_FILENO);
        ::close(nada);
    }

    int status = tool::Sucesso;
    try {
        status = executa(linhaComando.get_subcommands().front()->get_name(), o);
    } catch (...) {
        const tool::Failure failure = tool::translateError(std::current_exception());
        linha(failure.line);
        if (o.detalhes && !failure.detail.isEmpty() && failure.detail != failure.line)
            linha(QStringLiteral("Detalhes: %1").arg(failure.detail));
        status = failure.status;
    }
    fb::exitAfterService(status);
}
