#pragma once
// The standbys (PostgreSQL streaming replicas) that take the analysts' reads
// off the primary. Each has pools of its own: one connection for the health
// check, and an analysts' pool whose connections are reset when given back,
// as on the primary. A standby serves while it answers and has replayed the
// primary's changes up to less than the allowed lag. The owner runs the check
// (verifica) every few seconds on a thread of its own, never on a user's
// request.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "database/database.hpp"
#include "base/metrics.hpp"

namespace vbi::db {

// Analysts' statements sent to `destino`: "principal" or a standby's address.
metrics::Counter& leiturasEnviadas(const std::string& destino);

class Standby {
public:
    Standby(const ConnectionSettings& settings, int poolSize);

    // The address as configured: names the standby in logs and metrics.
    const std::string& endereco() const { return checks_.settings().address; }
    // A connection for an analyst's statement; throws DbError when none can be opened.
    Lease lease() { return checks_.leaseForAnalyst(); }
    bool saudavel() const { return saudavel_.load(); }
    // Taken out of service until the next check finds it well.
    void marcaIndisponivel() { saudavel_ = false; }
    // Statements sent to it.
    metrics::Counter& enviadas() { return enviadas_; }

private:
    friend class Standbys;
    Database checks_;  // its own pool: the health check; its analysts' pool: the statements
    std::atomic<bool> saudavel_{false};  // nothing is sent before a check found it well
    metrics::Counter& enviadas_;
};

class Standbys {
public:
    static constexpr std::chrono::seconds kIntervaloVerificacao{2};
    static constexpr int kAtrasoMaximoPadrao = 30;

    // Reads of `principal` go to these standbys while this object lives.
    // `standbys`: address and login of each; `poolSize`: the analysts'
    // connections of each; `atrasoMaximo`: the replay lag beyond which a
    // standby is left aside.
    Standbys(Database& principal, const std::vector<ConnectionSettings>& standbys, int poolSize,
             std::chrono::seconds atrasoMaximo);
    ~Standbys();
    Standbys(const Standbys&) = delete;
    Standbys& operator=(const Standbys&) = delete;

    // The standbys serving the primary's reads; null when there are none.
    static Standbys* de(Database& principal);

    // The next standby in turn found well by the last check; null when none is.
    Standby* proxima();
    int quantidade() const { return static_cast<int>(standbys_.size()); }
    const std::vector<std::unique_ptr<Standby>>& todas() const { return standbys_; }

    // Asks every standby whether it answers and how far its replay lags.
    void verifica();

private:
    Database& principal_;
    std::vector<std::unique_ptr<Standby>> standbys_;
    std::chrono::seconds atrasoMaximo_;
    std::atomic<unsigned> vez_{0};
};

}  // namespace vbi::db
