/*
 * Relays PostgreSQL unix-socket connections through a socket of its own so a test can break them
 * on purpose. The constructor makes a private folder under /tmp holding a socket named like the
 * cluster's (.s.PGSQL.<port>) and starts the accepting thread. Each accepted client is paired with
 * a fresh connection to the cluster's socket and handed to a relay thread of its own. The mutex
 * guards the marker text, the outage flag and the lists of sockets and threads, which the
 * acceptor, the relays and the test's calls all share.
 */
#include "support/cutting_proxy.hpp"

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vbi::test {
namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both count as missing.
    if (!value || !*value) throw std::runtime_error(std::string(name) + " is not set: run the tests through scripts/test");
    return value;
}

sockaddr_un enderecoDe(const std::filesystem::path& arquivo) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string texto = arquivo.string();
    // sun_path must hold the path and its terminating NUL, hence >=.
    if (texto.size() >= sizeof a.sun_path) throw std::runtime_error("socket path too long: " + texto);
    std::memcpy(a.sun_path, texto.c_str(), texto.size() + 1);
    return a;
}

bool enviaTudo(int fd, const char* dados, ssize_t tamanho) {
    while (tamanho > 0) {
        // send may take only part of the buffer, so the loop sends the rest; MSG_NOSIGNAL turns a
        // closed peer into a failed send instead of SIGPIPE.
        const ssize_t n = ::send(fd, dados, static_cast<size_t>(tamanho), MSG_NOSIGNAL);
        if (n <= 0) return false;
        dados += n;
        tamanho -= n;
    }
    return true;
}

}  // namespace

CuttingProxy::CuttingProxy() : porta_(env("VBI_TEST_PGPORT")) {
    // The cluster's socket file, named from the host folder and the port as the client library
    // names it.
    destino_ = std::filesystem::path(env("VBI_TEST_PGHOST")) / (".s.PGSQL." + porta_);
    std::string modelo = "/tmp/vbi_proxy_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the string holds the folder's real name afterwards.
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp failed");
    pasta_ = modelo;
    escuta_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = enderecoDe(pasta_ / (".s.PGSQL." + porta_));
    if (::bind(escuta_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(escuta_, 16) != 0)
        throw std::runtime_error("the proxy cannot listen in " + pasta_.string());
    // The acceptor starts only once the socket is bound and listening.
    aceitador_ = std::thread(&CuttingProxy::aceita, this);
}

CuttingProxy::~CuttingProxy() {
    ::shutdown(escuta_, SHUT_RDWR);
    // Shutting the listening socket down makes the pending accept fail, which ends the acceptor
    // before it is joined.
    aceitador_.join();
    {
        std::lock_guard lock(mutex_);
        // Shutting every relayed socket down ends each relay's poll and read so the joins return;
        // descriptors are closed only after the joins, so no relay touches a closed, reused
        // number.
        for (int fd : abertos_) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : threads_) t.join();
    for (int fd : abertos_) ::close(fd);
    ::close(escuta_);
    std::filesystem::remove_all(pasta_);
}

// The port is the cluster's own, so the socket in the folder carries the same name as the
// cluster's.
std::string CuttingProxy::endereco() const { return pasta_.string() + ":" + porta_; }

void CuttingProxy::perdeRespostaDe(const std::string& texto) {
    std::lock_guard lock(mutex_);
    // Only one marker is held; setting another before the first matched replaces it.
    marca_ = texto;
}

void CuttingProxy::interrompe() {
    std::lock_guard lock(mutex_);
    // Connections are shut down but stay in abertos_; their relays end, and the descriptors are
    // closed only in the destructor.
    fora_ = true;
    for (int fd : abertos_) ::shutdown(fd, SHUT_RDWR);
}

void CuttingProxy::restabelece() {
    std::lock_guard lock(mutex_);
    // Connections dropped by interrompe stay dropped; only new ones reach the cluster again.
    fora_ = false;
}

void CuttingProxy::aceita() {
    for (;;) {
        const int cliente = ::accept(escuta_, nullptr, nullptr);
        if (cliente < 0) return;  // the listening socket was shut down
        std::lock_guard lock(mutex_);
        // During an outage a client is accepted and closed at once, so it sees the connection end
        // rather than hang.
        if (fora_) {
            ::close(cliente);
            continue;
        }
        const int servidor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un a = enderecoDe(destino_);
        // Both descriptors are recorded before connecting, so even after a failed connect the
        // destructor closes them.
        abertos_.push_back(cliente);
        abertos_.push_back(servidor);
        // When the cluster refuses, the client is shut down and gets no relay thread.
        if (::connect(servidor, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            ::shutdown(cliente, SHUT_RDWR);
            continue;
        }
        threads_.emplace_back(&CuttingProxy::encaminha, this, cliente, servidor);
    }
}

void CuttingProxy::encaminha(int cliente, int servidor) {
    bool perdeResposta = false;
    // Each read takes at most 64 KiB, and the marker is searched for in one read at a time, so
    // text split across two reads is not found.
    std::vector<char> buffer(1 << 16);
    pollfd fds[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
    for (bool aberto = true; aberto;) {
        // A failed poll, such as one interrupted by a signal, is retried.
        if (::poll(fds, 2, -1) < 0) continue;
        for (int lado = 0; lado < 2 && aberto; ++lado) {
            if (fds[lado].revents == 0) continue;
            const ssize_t n = ::read(fds[lado].fd, buffer.data(), buffer.size());
            // End of stream or an error on either side ends the relay for both.
            if (n <= 0) {
                aberto = false;
            } else if (lado == 0) {
                std::lock_guard lock(mutex_);
                // The marker is cleared on its first match, so only one connection loses an
                // answer; from then on the first server read ends that relay.
                if (!marca_.empty() && std::string_view(buffer.data(), n).find(marca_) != std::string_view::npos) {
                    marca_.clear();
                    perdeResposta = true;
                }
                aberto = enviaTudo(servidor, buffer.data(), n);
            } else {
                // The server answers only once it has committed: this is the answer to lose.
                aberto = !perdeResposta && enviaTudo(cliente, buffer.data(), n);
            }
        }
    }
    ::shutdown(cliente, SHUT_RDWR);
    ::shutdown(servidor, SHUT_RDWR);
}

}  // namespace vbi::test
