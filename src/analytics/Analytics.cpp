#include "analytics/Analytics.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace velmora::analytics {

namespace {

std::int64_t agora()
{
    return QDateTime::currentSecsSinceEpoch();
}

void iniciaCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t descarta(char*, size_t size, size_t nmemb, void*)
{
    return size * nmemb;
}

// Lets the destructor stop a request that is still waiting on the network.
int progresso(void* parar, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(parar)->load() ? 1 : 0;
}

}  // namespace

bool configurado(const Identidade& id)
{
    return !id.measurementId.trimmed().isEmpty() && !id.coletor.trimmed().isEmpty();
}

bool formReportado(const QString& classe)
{
    static const QStringList excluidos = {QStringLiteral("velmora::ui::WaitForm"),
                                          QStringLiteral("velmora::ui::Backdrop")};
    return classe.startsWith(QStringLiteral("velmora::")) && !excluidos.contains(classe);
}

QString novoClientId(std::int64_t instante)
{
    QRandomGenerator* r = QRandomGenerator::global();
    QString digitos = QString::number(r->bounded(1, 8));
    for (int i = 0; i < 9; ++i)
        digitos += QString::number(r->bounded(0, 9));
    return digitos + QLatin1Char('.') + QString::number(instante);
}

Parametros parametrosHit(const Identidade& id, const QString& cid, std::int64_t sid, int seg, bool novaSessao,
                         const Hit& hit)
{
    const QString geo = id.cidade + QLatin1Char(',') + id.estado + QLatin1Char(',') + id.pais;
    Parametros todos = {
        {QStringLiteral("v"), QStringLiteral("2")},
        {QStringLiteral("tid"), id.measurementId.trimmed()},
        {QStringLiteral("cid"), cid},
        {QStringLiteral("uid"), id.userId},
        {QStringLiteral("ul"), QStringLiteral("pt-br")},
        {QStringLiteral("sr"), id.resolucao},
        {QStringLiteral("uap"), id.sistema},
        {QStringLiteral("uapv"), id.sistemaVersao},
        {QStringLiteral("uapa"), id.arquitetura},
        {QStringLiteral("an"), QString(id.appNome + QLatin1Char(' ') + id.appVersao).trimmed()},
        {QStringLiteral("ds"), QStringLiteral("app")},
        {QStringLiteral("geoid"), geo},
        {QStringLiteral("de"), QStringLiteral("UTF-8")},
        {QStringLiteral("sd"), id.profundidadeCor},
        {QStringLiteral("gtm"), QStringLiteral("0pmg18")},
        {QStringLiteral("uaw"), QStringLiteral("0")},
        {QStringLiteral("_s"), QStringLiteral("1")},
        {QStringLiteral("sid"), QString::number(sid)},
        {QStringLiteral("sct"), QStringLiteral("1")},
        {QStringLiteral("seg"), QString::number(seg)},
        {QStringLiteral("_ee"), QStringLiteral("1")},
        {QStringLiteral("_ss"), novaSessao ? QStringLiteral("1") : QStringLiteral("0")},
    };
    todos.insert(todos.end(), hit.proprios.begin(), hit.proprios.end());
    for (const auto& [nome, valor] : hit.eventos)
        todos.emplace_back(QStringLiteral("ep.") + nome, valor);
    Parametros r;
    for (auto& p : todos)
        if (!p.second.isEmpty())
            r.push_back(std::move(p));
    return r;
}

QString enderecoHit(const QString& coletor, const Parametros& parametros)
{
    QStringList pares;
    for (const auto& [nome, valor] : parametros)
        pares << QString::fromLatin1(QByteArray(QUrl::toPercentEncoding(nome) + '=' + QUrl::toPercentEncoding(valor)));
    QString base = coletor.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/g/collect?") + pares.join(QLatin1Char('&'));
}

Cliente::Cliente(Identidade identidade, int timeoutMs, std::size_t limiteFila)
    : id_(std::move(identidade)), cid_(novoClientId(agora())), sid_(agora()), timeoutMs_(timeoutMs),
      limiteFila_(limiteFila), primeiraVisita_(id_.primeiraVisitaPendente)
{
    if (!configurado(id_))
        return;
    iniciaCurl();
    worker_ = std::thread([this] { trabalha(); });
}

Cliente::~Cliente()
{
    {
        std::lock_guard lock(mutex_);
        parar_ = true;
        fila_.clear();
    }
    cond_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void Cliente::envia(Hit hit)
{
    // Not configured, or nobody (or the suite itself) to report: nothing at all.
    if (!configurado(id_) || id_.userId.trimmed().isEmpty() || id_.userId == id_.usuarioReservado)
        return;
    const int seg = ++contador_;
    const std::int64_t instante = agora();
    const std::int64_t anterior = ultimoHit_.exchange(instante);
    const QByteArray url =
        enderecoHit(id_.coletor, parametrosHit(id_, cid_, sid_, seg, instante > anterior, hit)).toUtf8();
    {
        std::lock_guard lock(mutex_);
        if (parar_ || fila_.size() >= limiteFila_)
            return;
        fila_.push_back(url);
    }
    cond_.notify_all();
}

void Cliente::trabalha()
{
    const QByteArray plataforma = "sec-ch-ua-platform: \"Linux\"";
    const QByteArray ua = "sec-ch-ua: \"" + id_.appNome.toUtf8() + "\";v=\"" + id_.appVersao.toUtf8() + "\"";
    for (;;) {
        QByteArray url;
        {
            std::unique_lock lock(mutex_);
            cond_.wait(lock, [this] { return parar_ || !fila_.empty(); });
            if (parar_)
                return;
            url = fila_.front();
            fila_.pop_front();
            ocupado_ = true;
        }
        if (CURL* curl = curl_easy_init()) {
            curl_slist* headers = nullptr;
            for (const char* h :
                 {"accept: */*", "accept-language: pt-BR,pt;q=0.9,en-US;q=0.8,en;q=0.7", "content-length: 0",
                  "sec-ch-ua-mobile: ?0", "sec-fetch-mode: no-cors", "sec-fetch-site: cross-site"})
                headers = curl_slist_append(headers, h);
            headers = curl_slist_append(headers, ua.constData());
            headers = curl_slist_append(headers, plataforma.constData());
            curl_easy_setopt(curl, CURLOPT_URL, url.constData());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs_));
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs_));
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, descarta);
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progresso);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &parar_);
            curl_easy_perform(curl);  // the answer and any failure are of no interest
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        }
        {
            std::lock_guard lock(mutex_);
            ocupado_ = false;
        }
        cond_.notify_all();
    }
}

void Cliente::aguardaFila()
{
    if (!worker_.joinable())
        return;
    std::unique_lock lock(mutex_);
    cond_.wait(lock, [this] { return parar_ || (fila_.empty() && !ocupado_); });
}

void Cliente::pageView(const QString& pagina, const QString& titulo)
{
    envia({{{QStringLiteral("en"), QStringLiteral("page_view")},
            {QStringLiteral("dl"), pagina},
            {QStringLiteral("dt"), titulo}},
           {}});
}

void Cliente::formOpen(const QString& nomeForm)
{
    pageView(nomeForm, {});
}

void Cliente::screenView(const QString& tela)
{
    envia({{{QStringLiteral("en"), QStringLiteral("screen_view")}},
           {{QStringLiteral("app_name"), id_.appNome}, {QStringLiteral("screen_name"), tela}}});
}

void Cliente::firstVisit(const QString& pagina, const QString& titulo)
{
    envia({{{QStringLiteral("en"), QStringLiteral("first_visit")},
            {QStringLiteral("dl"), pagina},
            {QStringLiteral("dt"), titulo}},
           {}});
}

void Cliente::event(const QString& acao, const Parametros& parametros)
{
    envia({{{QStringLiteral("en"), acao}}, parametros});
}

void Cliente::exception(const QString& descricao, bool fatal)
{
    envia({{{QStringLiteral("en"), QStringLiteral("error")}},
           {{QStringLiteral("description"), descricao},
            {QStringLiteral("fatal"), fatal ? QStringLiteral("-1") : QStringLiteral("0")}}});
}

void Cliente::startSession(const QString& pagina, const QString& titulo)
{
    event(QStringLiteral("session_start"), {{QStringLiteral("user_city"), id_.cidade},
                                            {QStringLiteral("user_region"), id_.estado},
                                            {QStringLiteral("user_country"), id_.pais},
                                            {QStringLiteral("app_version"), id_.appVersao},
                                            {QStringLiteral("user_login"), id_.userId}});
    if (primeiraVisita_.exchange(false))
        firstVisit(pagina, titulo);
}

void Cliente::endSession()
{
    event(QStringLiteral("session_end"), {});
    ultimoHit_ = 0;
}

}  // namespace velmora::analytics
