#pragma once
// PostgreSQL LISTEN/NOTIFY between the processes that share the database. A
// Listener holds a connection of its own (outside the pool: a pooled
// connection would lose the LISTEN when handed to someone else) and a thread
// that hands every message on its channel to a callback. A lost connection is
// opened again, every second until it succeeds; messages sent meanwhile are
// lost, so the owner is told each time the channel is (again) listened to and
// catches up from the tables.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "base/database_settings.hpp"
#include "database/executor.hpp"

namespace vbi::db {

class Listener {
public:
    using OnMessage = std::function<void(const std::string& payload)>;
    using OnListening = std::function<void()>;

    // `channel` is a fixed identifier of the program, never user input.
    Listener(ConnectionSettings settings, std::string channel, OnMessage onMessage, OnListening onListening);
    ~Listener();  // stops the thread and closes the connection
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void start();
    // True while the channel is listened to.
    bool listening() const { return listening_; }

private:
    void run();
    // Waits for messages until the connection fails or the listener stops.
    void listenOn(class Connection& conn);

    ConnectionSettings settings_;
    std::string channel_;
    OnMessage onMessage_;
    OnListening onListening_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> listening_{false};
    std::thread thread_;
};

// Sends `payload` to every listener of `channel`; inside a transaction it
// leaves at the commit, and not at all on a rollback.
void notify(Executor& executor, const std::string& channel, const std::string& payload);

}  // namespace vbi::db
