#pragma once
// A server on loopback that takes connections and never says a word: a mail
// server that hangs, for the tests that must not wait for it.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vbi::test {

class Tarpit {
public:
    Tarpit();
    // Closes what it holds: a client still waiting sees the connection end.
    ~Tarpit();
    Tarpit(const Tarpit&) = delete;
    Tarpit& operator=(const Tarpit&) = delete;

    int port() const { return port_; }
    // True once a client connected, waiting up to `limit` for one.
    bool waitForClient(std::chrono::seconds limit);
    // True while every client taken is still connected (none gave up).
    bool clientsStillWaiting();
    // Closes the connections taken so far.
    void release();

private:
    void accept();

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable connected_;
    std::vector<int> clients_;
    std::thread acceptor_;
};

}  // namespace vbi::test
