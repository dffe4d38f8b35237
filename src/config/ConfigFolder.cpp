#include "config/ConfigFolder.h"

#include "app/Erros.h"
#include "config/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace velmora::config {

namespace {

bool sim(const QString& valor)
{
    return valor.trimmed() == QLatin1String("S");
}

std::function<void()>& gancho()
{
    static std::function<void()> g;
    return g;
}

void primeiraResolucao()
{
    static std::once_flag feito;
    std::call_once(feito, [] {
        if (gancho())
            gancho()();
    });
}

QString caminhoExecutavel()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace

QString localizaArquivo(const QString& pasta, const QString& nome)
{
    const QString exato = pasta + nome;
    if (QFileInfo::exists(exato))
        return exato;
    const QDir dir(pasta.isEmpty() ? QStringLiteral(".") : pasta);
    const QStringList entradas = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entradas)
        if (e.compare(nome, Qt::CaseInsensitive) == 0)
            return pasta + e;
    return exato;
}

QString pastaPorUsuario(const AmbientePasta& amb, bool pastaCidade, const QString& dominioFabricante)
{
    if (amb.appData.trimmed().isEmpty())
        return {};
    const QString s = amb.appData.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("\\");
    QString pasta = amb.appData + s + QStringLiteral("Tavrena") + s;
    const QString dominio = dominioFabricante.trimmed().toUpper();
    const bool doFabricante = !dominio.isEmpty() && amb.userDomain.trimmed().toUpper() == dominio;
    if (doFabricante || pastaCidade) {
        const QString exe = QString(amb.pastaExecutavel).replace(QLatin1Char(' '), QLatin1Char('_')).trimmed();
        const QStringList itens = exe.split(amb.separador);
        if (itens.size() > 2) {
            const QString pai = itens.at(itens.size() - 3).trimmed();
            if (!pai.isEmpty())
                pasta += pai + s;
        }
    }
    return pasta + QStringLiteral("VORN_8") + s;
}

QString resolvePastaConfiguracao(const AmbientePasta& amb, const QString& arquivo, bool forcaCopia)
{
    const QString exe = amb.pastaExecutavel;
    const QString original = localizaArquivo(exe, arquivo);
    const IniFile ini = IniFile::load(original);
    if (!sim(ini.readString(QStringLiteral("VORN"), QStringLiteral("TERMINAL_SERVICES"), QStringLiteral("N"))))
        return exe;
    const bool cidade =
        sim(ini.readString(QStringLiteral("VORN"), QStringLiteral("TERMINAL_SERVICES_INSTALL_TAVRENA_CIDADE_VORN_EXES"),
                           QStringLiteral("N")));
    const QString dominio = ini.readString(QStringLiteral("VELMORA"), QStringLiteral("Dominio_Fabricante"));
    const QString usuario = pastaPorUsuario(amb, cidade, dominio);
    if (usuario.isEmpty())
        return exe;

    if (!QFileInfo::exists(localizaArquivo(usuario, arquivo)) || forcaCopia) {
        if (!QDir().mkpath(usuario))
            return exe;
        // Never over a copy the user already has.
        if (!QFileInfo::exists(localizaArquivo(usuario, arquivo)) && !QFile::copy(original, usuario + arquivo))
            return exe;
    }
    return QFileInfo::exists(localizaArquivo(usuario, arquivo)) ? usuario : exe;
}

QString pastaExecutavel()
{
    QString pasta = qEnvironmentVariable("VELMORA_HOME").trimmed();
    if (pasta.isEmpty())
        pasta = QFileInfo(caminhoExecutavel()).absolutePath();
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    return pasta;
}

AmbientePasta ambienteAtual()
{
    AmbientePasta a;
    a.pastaExecutavel = pastaExecutavel();
    a.appData = qEnvironmentVariable("APPDATA");
    if (a.appData.trimmed().isEmpty())
        a.appData = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (a.appData.trimmed().isEmpty() && !qEnvironmentVariable("HOME").trimmed().isEmpty())
        a.appData = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
    a.userDomain = qEnvironmentVariable("USERDOMAIN");
    a.separador = QStringLiteral("/");
    return a;
}

QString configFolder(const QString& arquivo, bool forcaCopia)
{
    const QString pasta = resolvePastaConfiguracao(ambienteAtual(), arquivo, forcaCopia);
    primeiraResolucao();
    return pasta;
}

QString arquivoConfiguracao()
{
    return localizaArquivo(configFolder(QStringLiteral("VORN.INI"), false), QStringLiteral("Vorn.ini"));
}

ArquivosConfiguracao arquivosConfiguracao(const AmbienteConfiguracao& amb)
{
    const QString nome = QStringLiteral("VORN.INI");
    auto comBarra = [](QString pasta) {
        if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/')))
            pasta += QLatin1Char('/');
        return pasta;
    };
    ArquivosConfiguracao a;
    if (!amb.velmoraHome.trimmed().isEmpty()) {
        a.gravacao = localizaArquivo(comBarra(amb.pastaPrograma), nome);
        a.leitura << a.gravacao;
        return a;
    }
    QString base = amb.xdgConfigHome.trimmed();
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    if (base.isEmpty() || !base.startsWith(QLatin1Char('/')))
        base = amb.home.trimmed().isEmpty() ? QString() : comBarra(amb.home) + QStringLiteral(".config");
    if (!base.isEmpty()) {
        a.gravacao = localizaArquivo(comBarra(base) + QStringLiteral("velmora/"), nome);
        a.leitura << a.gravacao;
    }
    if (!amb.pastaSistema.isEmpty())
        a.leitura << localizaArquivo(comBarra(amb.pastaSistema), nome);
    a.leitura << localizaArquivo(comBarra(amb.pastaPrograma), nome);
    return a;
}

ArquivosConfiguracao arquivosConfiguracao()
{
    AmbienteConfiguracao amb;
    amb.velmoraHome = qEnvironmentVariable("VELMORA_HOME");
    amb.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    amb.home = qEnvironmentVariable("HOME");
    amb.pastaPrograma = configFolder();
    return arquivosConfiguracao(amb);
}

IniFile lerConfiguracao(const ArquivosConfiguracao& arquivos)
{
    IniFile ini;
    for (qsizetype i = arquivos.leitura.size() - 1; i >= 0; --i)
        ini.overlay(IniFile::load(arquivos.leitura[i]));
    return ini;
}

IniFile lerConfiguracao()
{
    return lerConfiguracao(arquivosConfiguracao());
}

bool existeConfiguracao(const ArquivosConfiguracao& arquivos)
{
    for (const QString& f : arquivos.leitura)
        if (QFileInfo(f).isFile())
            return true;
    return false;
}

void gravaConfiguracao(const ArquivosConfiguracao& arquivos, const QString& secao, const QString& chave,
                       const QString& valor)
{
    if (arquivos.gravacao.isEmpty())
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não há pasta de configuração do usuário: defina HOME (ou XDG_CONFIG_HOME)."));
    // Read again just before writing: keys another program changed since are kept.
    IniFile ini = IniFile::load(arquivos.gravacao);
    ini.writeString(secao, chave, valor);
    QDir().mkpath(QFileInfo(arquivos.gravacao).absolutePath());
    ini.save(arquivos.gravacao);
}

void aoPrimeiraResolucao(std::function<void()> g)
{
    gancho() = std::move(g);
}

QString moduleName()
{
    return QFileInfo(caminhoExecutavel()).completeBaseName().toLower().trimmed();
}

}  // namespace velmora::config
