/*
 * Listens on a kernel-chosen loopback port, accepts on a thread of its own and keeps every
 * accepted socket open without writing to it. The acceptor and the test's calls share the client
 * list under the mutex, and the condition variable wakes waitForClient when a client arrives.
 */
#include "support/tarpit.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vbi::test {

Tarpit::Tarpit() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Binding to port 0 picks a free port, which getsockname reads back; any failing step throws.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("tarpit: no loopback socket");
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept(); });
}

Tarpit::~Tarpit() {
    ::shutdown(listener_, SHUT_RDWR);  // wakes the acceptor
    acceptor_.join();
    ::close(listener_);
    // The clients are closed after the acceptor has stopped, so none is added afterwards.
    release();
}

void Tarpit::accept() {
    for (;;) {
        const int client = ::accept(listener_, nullptr, nullptr);
        // Accept fails once the listening socket is shut down, which ends the thread.
        if (client < 0) return;
        {
            std::lock_guard lock(mutex_);
            clients_.push_back(client);
        }
        connected_.notify_all();
    }
}

bool Tarpit::waitForClient(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate also covers a client that connected before the call; false means the limit
    // passed with none.
    return connected_.wait_for(lock, limit, [this] { return !clients_.empty(); });
}

bool Tarpit::clientsStillWaiting() {
    std::lock_guard lock(mutex_);
    for (const int client : clients_) {
        // What the client said (a TLS hello) is read and ignored; the end of
        // the stream means it left, nothing more to read that it is still there.
        char bytes[4096];
        ssize_t got;
        while ((got = ::recv(client, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {}
        // -1 with EAGAIN or EWOULDBLOCK means the client is open with nothing to say; 0 means it
        // closed, and any other error counts as gone. With no clients at all the answer is true.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    }
    return true;
}

void Tarpit::release() {
    std::lock_guard lock(mutex_);
    for (const int client : clients_) ::close(client);
    // The list is emptied, so clientsStillWaiting answers true until a new client arrives.
    clients_.clear();
}

}  // namespace vbi::test
