#include "database/standbys.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <spdlog/spdlog.h>

#include "database/error.hpp"

namespace vbi::db {
namespace {

// Seconds the standby's data trail the primary's: none when everything
// received has been replayed (nothing is waiting), else the age of the last
// transaction replayed; NULL when a standby waits to replay and has replayed
// nothing yet. A server that is no standby (promoted) trails nothing.
constexpr const char* kAtraso =
    "SELECT CASE WHEN NOT pg_is_in_recovery() THEN 0"
    " WHEN pg_last_wal_receive_lsn() = pg_last_wal_replay_lsn() THEN 0"
    " ELSE EXTRACT(EPOCH FROM now() - pg_last_xact_replay_timestamp()) END AS ATRASO,"
    " pg_last_wal_receive_lsn()::text AS RECEBIDO";

// The age of the last transaction replayed overstates the lag when the
// standby has just received WAL after a quiet spell (or WAL without a
// transaction in it, as from another database's maintenance): a standby that
// replays what it had received within a moment is not trailing.
constexpr const char* kAlcancou = "SELECT (pg_last_wal_replay_lsn() >= CAST(:RECEBIDO AS pg_lsn))::text AS ALCANCOU";
constexpr int kEsperasAlcance = 10;
constexpr auto kEsperaAlcance = std::chrono::milliseconds(100);

bool alcancou(Database& checks, const std::string& recebido) {
    if (recebido.empty()) return false;
    for (int i = 0; i < kEsperasAlcance; ++i) {
        if (checks.open(Query(kAlcancou).text("RECEBIDO", recebido)).front()["ALCANCOU"].str() == "true") return true;
        std::this_thread::sleep_for(kEsperaAlcance);
    }
    return false;
}

// Which primary each Standbys serves: the reads find them through the pool
// they are given, so that no caller has to carry them around.
std::mutex registroMutex;
std::vector<std::pair<Database*, Standbys*>> registro;

}  // namespace

metrics::Counter& leiturasEnviadas(const std::string& destino) {
    return metrics::counter("vbi_db_analyst_statements_total", "Analysts' read-only statements sent, by where they ran",
                            {{"destino", destino}});
}

Standby::Standby(const ConnectionSettings& settings, int poolSize)
    : checks_(settings, 1, AnalystPoolSettings{settings, poolSize}), enviadas_(leiturasEnviadas(settings.address)) {}

Standbys::Standbys(Database& principal, const std::vector<ConnectionSettings>& standbys, int poolSize,
                   std::chrono::seconds atrasoMaximo)
    : principal_(principal), atrasoMaximo_(atrasoMaximo) {
    for (const ConnectionSettings& s : standbys) standbys_.push_back(std::make_unique<Standby>(s, poolSize));
    std::lock_guard lock(registroMutex);
    registro.emplace_back(&principal_, this);
}

Standbys::~Standbys() {
    std::lock_guard lock(registroMutex);
    std::erase(registro, std::pair<Database*, Standbys*>(&principal_, this));
}

Standbys* Standbys::de(Database& principal) {
    std::lock_guard lock(registroMutex);
    const auto it = std::find_if(registro.begin(), registro.end(), [&](const auto& r) { return r.first == &principal; });
    return it == registro.end() ? nullptr : it->second;
}

Standby* Standbys::proxima() {
    const size_t n = standbys_.size();
    const size_t inicio = vez_.fetch_add(1);
    for (size_t i = 0; i < n; ++i) {
        Standby& s = *standbys_[(inicio + i) % n];
        if (s.saudavel()) return &s;
    }
    return nullptr;
}

void Standbys::verifica() {
    for (const auto& standby : standbys_) {
        std::string motivo;
        try {
            const ResultSet rs = standby->checks_.open(Query(kAtraso));
            const Field atraso = rs.front()["ATRASO"];
            if (atraso.isNull())
                motivo = "ainda não aplicou nada do que recebeu";
            else if (atraso.asDouble() >= static_cast<double>(atrasoMaximo_.count()))
                motivo = "atrasada em " + std::to_string(static_cast<long long>(atraso.asDouble())) + " s";
            if (!motivo.empty() && alcancou(standby->checks_, rs.front()["RECEBIDO"].str())) motivo.clear();
        } catch (const DbError& e) {
            motivo = e.what();
        }
        const bool saudavel = motivo.empty();
        if (standby->saudavel_.exchange(saudavel) == saudavel) continue;
        if (saudavel)
            spdlog::info("réplica de leitura {} em uso", standby->endereco());
        else
            spdlog::warn("réplica de leitura {} fora de uso: {}", standby->endereco(), motivo);
    }
}

}  // namespace vbi::db
