/*
 * Answers the balancer's readiness probe and builds the Prometheus text for the operators.
 * `/ready` reads the schema-update result fixed at construction, and only when that passed does it
 * run a trivial query. `metricas()` concatenates one gauge family per figure: process name,
 * sessions, both connection pools, standbys and result-cache bytes, then whatever
 * `metrics::exposition()` adds. `publicaMetricas` runs a second, two-thread HTTP server on a
 * thread of its own. The destructor stops that server and then joins its thread.
 */
#include "server/saude.hpp"

#include <csignal>
#include <httplib.h>
#include <spdlog/spdlog.h>

#include "base/metrics.hpp"
#include "database/shared_reads.hpp"
#include "database/standbys.hpp"

namespace vbi {
namespace {

constexpr const char* kTexto = "text/plain; charset=UTF-8";
// The content type Prometheus asks for.
constexpr const char* kExposicao = "text/plain; version=0.0.4; charset=UTF-8";

// Whether each standby takes analysts' reads now: one family, one sample per standby.
std::string standbysEmUso(db::Database& db) {
    std::string texto;
    // When `de` yields no standbys object, the text stays empty and the family is left out of the
    // output entirely.
    if (db::Standbys* standbys = db::Standbys::de(db))
        for (const auto& s : standbys->todas()) {
            const std::string familia =
                metrics::gauge("vbi_db_standby_in_use", "Standbys taking analysts' reads now (answering, lag under AtrasoMaximoLeitura)",
                               s->saudavel() ? 1 : 0, {{"destino", s->endereco()}});
            // Past the first sample, only the sample line (after the HELP and TYPE lines).
            texto += texto.empty() ? familia : familia.substr(familia.find('\n', familia.find('\n') + 1) + 1);
        }
    return texto;
}

}  // namespace

Saude::Saude(db::Database& db, web::SessionStore& sessoes, std::string nomeProcesso, bool atualizacaoFalhou)
    : db_(db), sessoes_(sessoes), nomeProcesso_(std::move(nomeProcesso)), atualizacaoFalhou_(atualizacaoFalhou) {}

// Stop comes before join: `listen_after_bind` returns only once the server is stopped, so joining
// first would wait forever. When binding failed, `metricas_` was reset and no thread was started,
// so both steps are skipped.
Saude::~Saude() {
    if (metricas_) metricas_->stop();
    if (servidorMetricas_.joinable()) servidorMetricas_.join();
}

void Saude::instala(httplib::Server& http) {
    http.Get("/ready", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        // A failed schema update decides the answer alone. The database is not queried then, and
        // the process never reports ready.
        const char* falta = atualizacaoFalhou_ ? kAtualizacaoFalhou : nullptr;
        if (!falta) {
            try {
                // Any exception from the query counts as an unreachable database. The result
                // itself is discarded.
                db_.open("SELECT 1");
            } catch (const std::exception&) {
                falta = kBancoInacessivel;
            }
        }
        res.status = falta ? 503 : 200;
        res.set_content(falta ? falta : kPronto, kTexto);
    });
}

std::string Saude::metricas() {
    // `size()` includes anonymous sessions, so the logged-in figure is their difference. With 10
    // live sessions, 3 of them anonymous, `vbi_sessions_open` is 7.
    const auto total = static_cast<double>(sessoes_.size());
    const auto anonimas = static_cast<double>(sessoes_.anonymousCount());
    return metrics::gauge("vbi_process_info", "This server process", 1, {{"processo", nomeProcesso_}}) +
           metrics::gauge("vbi_sessions_open", "Live web sessions of this process that logged in", total - anonimas,
                          {{"estado", "logada"}}) +
           metrics::gauge("vbi_sessions_anonymous", "Live web sessions of this process not logged in", anonimas) +
           metrics::gauge("vbi_db_pool_in_use", "Database connections leased now", db_.leasedCount()) +
           metrics::gauge("vbi_db_pool_waiting", "Callers waiting for a database connection now", db_.waitingCount()) +
           metrics::gauge("vbi_db_pool_size", "Largest number of database connections (ConexoesBanco)", db_.poolSize()) +
           metrics::gauge("vbi_db_analyst_pool_in_use", "Connections running analysts' statements now",
                          db_.analysts().leasedCount()) +
           metrics::gauge("vbi_db_analyst_pool_waiting", "Analysts' statements waiting for a connection now",
                          db_.analysts().waitingCount()) +
           metrics::gauge("vbi_db_analyst_pool_size", "Largest number of connections for analysts' statements (ConexoesConsultas)",
                          db_.analysts().poolSize()) +
           standbysEmUso(db_) +
           metrics::gauge("vbi_query_cache_bytes", "Memory the result cache's rows take now (bounded by CacheConsultasMB)",
                          static_cast<double>(db::leiturasDe(db_).bytesEmCache())) +
           metrics::exposition();
}

bool Saude::publicaMetricas(const std::string& endereco) {
    const size_t doisPontos = endereco.rfind(':');
    int porta = 0;
    try {
        porta = doisPontos == std::string::npos ? 0 : std::stoi(endereco.substr(doisPontos + 1));
    } catch (const std::exception&) {
    }
    if (porta <= 0) {
        spdlog::error("EnderecoMetricas deve ser endereço:porta, não '{}'", endereco);
        return false;
    }
    const std::string host = endereco.substr(0, doisPontos);
    metricas_ = std::make_unique<httplib::Server>();
    // Two worker threads are enough for a scraper, and they are kept apart from the application's
    // pool.
    metricas_->new_task_queue = [] { return new httplib::ThreadPool(2); };
    metricas_->Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(metricas(), kExposicao);
    });
    if (!metricas_->bind_to_port(host, porta)) {
        spdlog::error("métricas: não foi possível ouvir em {}", endereco);
        // Resetting keeps the destructor from stopping a server that never listened.
        metricas_.reset();
        return false;
    }
    servidorMetricas_ = std::thread([this] {
        // Process signals belong to the server's own waiting thread.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        metricas_->listen_after_bind();
    });
    spdlog::info("métricas em http://{}/metrics", endereco);
    return true;
}

}  // namespace vbi
