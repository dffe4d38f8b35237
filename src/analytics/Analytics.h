#pragma once
// Usage analytics: page views and events sent to a GA4-style collector
// ("<collector>/g/collect", protocol 2) with HTTP GET through libcurl.
//
// Off unless both a measurement identifier and a collector address are set: then no
// hit is prepared and nothing is shown. Hits never wait for the network: they go into
// a small queue served by one worker thread, with a short timeout; a full queue drops
// the new hit, and every failure is ignored.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::analytics {

using Parametros = std::vector<std::pair<QString, QString>>;

// Who and what reports: fixed for the life of a client.
struct Identidade {
    QString measurementId;     // tid
    QString coletor;           // base address, e.g. "https://region1.google-analytics.com"
    QString userId;            // uid; hits without it are not sent
    QString usuarioReservado;  // the suite's internal user: never reported
    QString appNome;
    QString appVersao;
    QString resolucao;        // sr, "1920x1080"
    QString profundidadeCor;  // sd, "24-bits"
    QString sistema;          // uap
    QString sistemaVersao;    // uapv
    QString arquitetura;      // uapa
    QString cidade;
    QString estado;
    QString pais;
    bool primeiraVisitaPendente = false;
};

bool configurado(const Identidade& id);

// "<first digit 1-7><nine digits 0-8>.<unix seconds>"
QString novoClientId(std::int64_t agora);

// Whether showing a window of this class (its Qt class name) is a page view: the
// program's own forms, except the wait form and the dimmed backdrops.
bool formReportado(const QString& classe);

// One hit: its own parameters (en, dl, dt ...) and its event parameters (sent as "ep.").
struct Hit {
    Parametros proprios;
    Parametros eventos;
};

// The parameters of a hit in the order the collector expects; empty values left out.
Parametros parametrosHit(const Identidade& id, const QString& cid, std::int64_t sid, int seg, bool novaSessao,
                         const Hit& hit);
// "<coletor>/g/collect?name=value&..." with names and values percent-encoded.
QString enderecoHit(const QString& coletor, const Parametros& parametros);

class Cliente {
public:
    explicit Cliente(Identidade identidade, int timeoutMs = 2000, std::size_t limiteFila = 32);
    ~Cliente();  // drops what is still queued and stops an unfinished request
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;

    void pageView(const QString& pagina, const QString& titulo);
    void formOpen(const QString& nomeForm);
    void screenView(const QString& tela);
    void firstVisit(const QString& pagina, const QString& titulo);
    void event(const QString& acao, const Parametros& parametros);
    void exception(const QString& descricao, bool fatal);
    void startSession(const QString& pagina, const QString& titulo);
    void endSession();

    // Hits prepared so far (the "seg" of the last one).
    int contador() const { return contador_.load(); }
    // Waits until the queue is empty and no request runs (tests, and a polite exit).
    void aguardaFila();

private:
    void envia(Hit hit);
    void trabalha();

    const Identidade id_;
    const QString cid_;
    const std::int64_t sid_;
    const int timeoutMs_;
    const std::size_t limiteFila_;
    std::atomic<int> contador_{0};
    std::atomic<std::int64_t> ultimoHit_{0};
    std::atomic<bool> primeiraVisita_;

    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<QByteArray> fila_;
    bool ocupado_ = false;
    std::atomic<bool> parar_{false};
    std::thread worker_;
};

}  // namespace velmora::analytics
