// The analytics client against a small HTTP server on 127.0.0.1 started by the test:
// what reaches the collector, in which order, and when nothing may be sent at all.

#include "TempDatabase.h"

#include "analytics/Analytics.h"
#include "analytics/Settings.h"
#include "config/IniFile.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

using namespace velmora::analytics;

namespace {

// Accepts connections on a free loopback port, keeps each request's head and
// answers 204. Stops with the object.
class CollectorServer {
public:
    CollectorServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~CollectorServer()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    std::vector<QByteArray> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            QByteArray head;
            char buffer[4096];
            while (!head.contains("\r\n\r\n")) {
                const ssize_t n = ::read(c, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                head.append(buffer, n);
            }
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(head);
            }
            const char reply[] = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            [[maybe_unused]] const ssize_t w = ::write(c, reply, sizeof reply - 1);
            ::close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<QByteArray> requests_;
};

Identidade identidade(const QString& coletor)
{
    Identidade id;
    id.measurementId = QStringLiteral("G-TESTE123");
    id.coletor = coletor;
    id.userId = QStringLiteral("joao");
    id.usuarioReservado = QStringLiteral("SUITE");
    id.appNome = QStringLiteral("Velmora");
    id.appVersao = QStringLiteral("1.0.0.1");
    id.resolucao = QStringLiteral("1920x1080");
    id.profundidadeCor = QStringLiteral("24-bits");
    id.sistema = QStringLiteral("debian");
    id.sistemaVersao = QStringLiteral("6.1");
    id.arquitetura = QStringLiteral("x86_64");
    id.cidade = QStringLiteral("São Paulo");
    id.estado = QStringLiteral("SP");
    id.pais = QStringLiteral("Brasil");
    return id;
}

// The target of a request line and its query items, in order.
struct Pedido {
    QString caminho;
    QList<std::pair<QString, QString>> itens;
    QString valor(const QString& nome) const
    {
        for (const auto& [n, v] : itens)
            if (n == nome)
                return v;
        return {};
    }
    QStringList nomes() const
    {
        QStringList r;
        for (const auto& item : itens)
            r << item.first;
        return r;
    }
};

Pedido pedido(const QByteArray& head)
{
    const QByteArray target = head.split(' ').value(1);
    const QUrl url(QStringLiteral("http://x") + QString::fromLatin1(target));
    Pedido p;
    p.caminho = url.path();
    for (const auto& [n, v] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        p.itens.push_back({n, v});
    return p;
}

const QStringList kComuns = {
    QStringLiteral("v"),    QStringLiteral("tid"), QStringLiteral("cid"), QStringLiteral("uid"),
    QStringLiteral("ul"),   QStringLiteral("sr"),  QStringLiteral("uap"), QStringLiteral("uapv"),
    QStringLiteral("uapa"), QStringLiteral("an"),  QStringLiteral("ds"),  QStringLiteral("geoid"),
    QStringLiteral("de"),   QStringLiteral("sd"),  QStringLiteral("gtm"), QStringLiteral("uaw"),
    QStringLiteral("_s"),   QStringLiteral("sid"), QStringLiteral("sct"), QStringLiteral("seg"),
    QStringLiteral("_ee"),  QStringLiteral("_ss")};

}  // namespace

TEST(Analytics, PageViewThenFatalErrorReachTheCollectorInOrder)
{
    CollectorServer server;
    {
        Cliente cliente(identidade(server.address()));
        cliente.pageView(QStringLiteral("velmora::statements::RequestForm"),
                         QStringLiteral("velmora::statements::RequestForm"));
        cliente.exception(QStringLiteral("falha grave"), true);
        cliente.aguardaFila();
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].contains("sec-ch-ua-platform: \"Linux\"")) << requests[0].toStdString();

    const Pedido page = pedido(requests[0]);
    EXPECT_EQ(page.caminho, QStringLiteral("/g/collect"));
    const QStringList nomesPagina =
        kComuns + QStringList{QStringLiteral("en"), QStringLiteral("dl"), QStringLiteral("dt")};
    EXPECT_EQ(page.nomes(), nomesPagina);
    EXPECT_EQ(page.valor(QStringLiteral("v")), QStringLiteral("2"));
    EXPECT_EQ(page.valor(QStringLiteral("tid")), QStringLiteral("G-TESTE123"));
    EXPECT_EQ(page.valor(QStringLiteral("an")), QStringLiteral("Velmora 1.0.0.1"));
    EXPECT_EQ(page.valor(QStringLiteral("geoid")), QStringLiteral("São Paulo,SP,Brasil"));
    EXPECT_EQ(page.valor(QStringLiteral("seg")), QStringLiteral("1"));
    EXPECT_EQ(page.valor(QStringLiteral("_ss")), QStringLiteral("1"));
    EXPECT_EQ(page.valor(QStringLiteral("en")), QStringLiteral("page_view"));
    EXPECT_EQ(page.valor(QStringLiteral("dl")), QStringLiteral("velmora::statements::RequestForm"));
    EXPECT_TRUE(page.valor(QStringLiteral("cid")).endsWith(QLatin1Char('.') + page.valor(QStringLiteral("sid"))));

    const Pedido erro = pedido(requests[1]);
    const QStringList nomesErro =
        kComuns + QStringList{QStringLiteral("en"), QStringLiteral("ep.description"), QStringLiteral("ep.fatal")};
    EXPECT_EQ(erro.nomes(), nomesErro);
    EXPECT_EQ(erro.valor(QStringLiteral("seg")), QStringLiteral("2"));
    EXPECT_EQ(erro.valor(QStringLiteral("en")), QStringLiteral("error"));
    EXPECT_EQ(erro.valor(QStringLiteral("ep.fatal")), QStringLiteral("-1"));
    EXPECT_EQ(erro.valor(QStringLiteral("cid")), page.valor(QStringLiteral("cid")));
}

TEST(Analytics, NothingIsSentUnconfiguredOrWithoutAUser)
{
    CollectorServer server;
    struct Caso {
        const char* nome;
        void (*ajusta)(Identidade&);
    };
    const Caso casos[] = {
        {"identificador em branco", [](Identidade& id) { id.measurementId = QStringLiteral("  "); }},
        {"sem coletor", [](Identidade& id) { id.coletor.clear(); }},
        {"sem usuário", [](Identidade& id) { id.userId.clear(); }},
        {"usuário reservado", [](Identidade& id) { id.userId = QStringLiteral("SUITE"); }},
    };
    for (const Caso& c : casos) {
        Identidade id = identidade(server.address());
        c.ajusta(id);
        Cliente cliente(id);
        cliente.pageView(QStringLiteral("velmora::X"), QStringLiteral("velmora::X"));
        cliente.startSession(QStringLiteral("velmora::X"), {});
        cliente.aguardaFila();
        EXPECT_EQ(cliente.contador(), 0) << c.nome;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(Analytics, SessionStartCarriesTheFirstVisitOnce)
{
    CollectorServer server;
    Identidade id = identidade(server.address());
    id.primeiraVisitaPendente = true;
    {
        Cliente cliente(id);
        cliente.startSession(QStringLiteral("Principal"), QStringLiteral("Velmora"));
        cliente.startSession(QStringLiteral("Principal"), QStringLiteral("Velmora"));
        cliente.endSession();
        cliente.aguardaFila();
    }
    QStringList eventos;
    for (const QByteArray& r : server.requests())
        eventos << pedido(r).valor(QStringLiteral("en"));
    EXPECT_EQ(eventos, (QStringList{QStringLiteral("session_start"), QStringLiteral("first_visit"),
                                    QStringLiteral("session_start"), QStringLiteral("session_end")}));
    EXPECT_EQ(pedido(server.requests()[0]).valor(QStringLiteral("ep.user_login")), QStringLiteral("joao"));
}

TEST(Analytics, HitsFromSeveralThreadsGetDistinctSequenceNumbers)
{
    CollectorServer server;
    constexpr int kThreads = 4;
    constexpr int kHits = 10;
    {
        Cliente cliente(identidade(server.address()), 2000, kThreads * kHits);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < kHits; ++i)
                    cliente.pageView(QStringLiteral("velmora::X"), QStringLiteral("velmora::X"));
            });
        for (auto& t : threads)
            t.join();
        cliente.aguardaFila();
        EXPECT_EQ(cliente.contador(), kThreads * kHits);
    }
    std::set<int> segs;
    for (const QByteArray& r : server.requests())
        segs.insert(pedido(r).valor(QStringLiteral("seg")).toInt());
    EXPECT_EQ(segs.size(), static_cast<size_t>(kThreads * kHits));
    EXPECT_EQ(*segs.begin(), 1);
    EXPECT_EQ(*segs.rbegin(), kThreads * kHits);
}

TEST(Analytics, WaitFormAndBackdropsAreNoPageViews)
{
    EXPECT_TRUE(formReportado(QStringLiteral("velmora::statements::RequestForm")));
    EXPECT_TRUE(formReportado(QStringLiteral("velmora::desktop::MainWindow")));
    EXPECT_FALSE(formReportado(QStringLiteral("velmora::ui::WaitForm")));
    EXPECT_FALSE(formReportado(QStringLiteral("velmora::ui::Backdrop")));
    EXPECT_FALSE(formReportado(QStringLiteral("QMessageBox")));
}

TEST(AnalyticsSettings, FirstOpenIsMarkedOnceAndUnconfiguredLeavesTheFileAlone)
{
    const QString dir = velmora::testing::testTmpDir() + QStringLiteral("/analytics-ini");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString ini = dir + QStringLiteral("/VORN.INI");

    qunsetenv("VELMORA_ANALYTICS_ID");
    qunsetenv("VELMORA_ANALYTICS_URL");
    EXPECT_FALSE(configurado(
        identidadeDoArquivo(ini, QStringLiteral("Campinas"), QStringLiteral("SP"), QStringLiteral("joao"), {})));
    EXPECT_FALSE(QFile::exists(ini));

    velmora::config::IniFile file;
    file.writeString(QStringLiteral("analytics"), QStringLiteral("measurement_id"), QStringLiteral("G-X"));
    file.writeString(QStringLiteral("analytics"), QStringLiteral("coletor"), QStringLiteral("http://127.0.0.1:9"));
    file.save(ini);
    const Identidade primeira =
        identidadeDoArquivo(ini, QStringLiteral("Campinas"), QStringLiteral("SP"), QStringLiteral("joao"), {});
    EXPECT_TRUE(primeira.primeiraVisitaPendente);
    EXPECT_EQ(primeira.cidade, QStringLiteral("Campinas"));
    EXPECT_EQ(primeira.pais, QStringLiteral("Brasil"));
    const velmora::config::IniFile depois = velmora::config::IniFile::load(ini);
    EXPECT_EQ(depois.readString(QStringLiteral("analytics"), QStringLiteral("first_open")), QStringLiteral("N"));
    EXPECT_FALSE(identidadeDoArquivo(ini, QStringLiteral("Outra"), QStringLiteral("RJ"), QStringLiteral("joao"), {})
                     .primeiraVisitaPendente);
    EXPECT_EQ(
        identidadeDoArquivo(ini, QStringLiteral("Outra"), QStringLiteral("RJ"), QStringLiteral("joao"), {}).cidade,
        QStringLiteral("Campinas"));
}
