/*
 * Keeps one dedicated connection listening on a channel from a background thread. run() loops: it
 * opens a connection, sends LISTEN, sets listening_, calls onListening_, then hands over to
 * listenOn(), which polls the socket and passes each notification's payload to onMessage_. A
 * failure ends listenOn() by exception; run() logs it, clears listening_ and retries after about a
 * second. stopping_, set only by the destructor, is checked at least every kWakeMs, so the join
 * returns soon after. notify() is the sending side.
 */
#include "database/listener.hpp"

#include <chrono>
#include <csignal>
#include <libpq-fe.h>
#include <poll.h>
#include <spdlog/spdlog.h>

#include "database/connection.hpp"
#include "database/error.hpp"

namespace vbi::db {
namespace {

// How often a stopping listener notices, and how long a lost connection waits
// before it is opened again.
constexpr int kWakeMs = 250;
constexpr std::chrono::milliseconds kRetry{1000};

}  // namespace

Listener::Listener(ConnectionSettings settings, std::string channel, OnMessage onMessage, OnListening onListening)
    : settings_(std::move(settings)),
      channel_(std::move(channel)),
      onMessage_(std::move(onMessage)),
      onListening_(std::move(onListening)) {}

Listener::~Listener() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void Listener::start() {
    thread_ = std::thread([this] {
        // Process signals belong to the server's own waiting thread.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        run();
    });
}

void Listener::run() {
    // Gives one warning per outage and one info line once the channel is heard again, instead of a
    // line every retry.
    bool warned = false;
    while (!stopping_) {
        try {
            Connection conn(settings_);
            conn.execute("LISTEN " + channel_);
            listening_ = true;
            if (warned) spdlog::info("canal {} ouvido outra vez", channel_);
            warned = false;
            // Runs after LISTEN succeeded, so anything sent before this point is for the owner to
            // catch up on.
            onListening_();
            listenOn(conn);
        } catch (const std::exception& e) {
            if (!warned) spdlog::warn("canal {} sem conexão: {}", channel_, e.what());
            warned = true;
        }
        listening_ = false;
        // The one-second wait is cut into 250 ms sleeps (four of them) so a stop request is seen
        // within one slice.
        for (auto waited = std::chrono::milliseconds(0); waited < kRetry && !stopping_; waited += std::chrono::milliseconds(kWakeMs))
            std::this_thread::sleep_for(std::chrono::milliseconds(kWakeMs));
    }
}

void Listener::listenOn(Connection& conn) {
    PGconn* raw = conn.raw();
    while (!stopping_) {
        pollfd waiting{.fd = PQsocket(raw), .events = POLLIN, .revents = 0};
        // A timeout still falls through to PQconsumeInput, which is also what detects a dropped
        // connection; only a failed poll skips the pass.
        if (::poll(&waiting, 1, kWakeMs) < 0) continue;
        if (PQconsumeInput(raw) == 0 || PQstatus(raw) != CONNECTION_OK) throw DbError(PQerrorMessage(raw), "08006");
        while (PGnotify* message = PQnotifies(raw)) {
            // The payload is copied before PQfreemem releases the notification it points into.
            const std::string payload = message->extra;
            PQfreemem(message);
            // A failing callback is logged and does not end the loop, so later messages still
            // reach it.
            try {
                onMessage_(payload);
            } catch (const std::exception& e) {
                spdlog::error("canal {}: {}", channel_, e.what());
            }
        }
    }
}

void notify(Executor& executor, const std::string& channel, const std::string& payload) {
    // pg_notify takes the channel and payload as bound parameters, so neither is written into the
    // SQL text.
    Query q("SELECT pg_notify(:CANAL, :MENSAGEM)");
    executor.open(q.text("CANAL", channel).text("MENSAGEM", payload));
}

}  // namespace vbi::db
