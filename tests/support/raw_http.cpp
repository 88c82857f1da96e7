/*
 * Talks HTTP over a bare TCP socket: rawExchange sends the bytes as given and gathers everything
 * the server writes until it closes or goes quiet, and RawAnswer reads status lines out of that
 * text afterwards.
 */
#include "support/raw_http.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace vbi::test {

int RawAnswer::status() const {
    constexpr std::string_view kStart = "HTTP/1.1 ";
    // Only text starting with "HTTP/1.1 " and three more characters counts; e.g. "HTTP/1.1 413
    // Payload Too Large" gives 413.
    if (text.rfind(kStart, 0) != 0 || text.size() < kStart.size() + 3) return 0;
    return std::stoi(text.substr(kStart.size(), 3));
}

int RawAnswer::answers() const {
    int count = 0;
    // Every occurrence of "HTTP/1.1 " is counted wherever it appears, a body included; the search
    // resumes one character after each match.
    for (size_t at = text.find("HTTP/1.1 "); at != std::string::npos; at = text.find("HTTP/1.1 ", at + 1)) ++count;
    return count;
}

RawAnswer rawExchange(int port, const std::string& bytes, int guardSeconds) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("no connection to port " + std::to_string(port));
    }
    // With SO_RCVTIMEO, recv fails once nothing arrives for guardSeconds, which ends the reading
    // below with closed false.
    timeval guard{guardSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    // The server may answer and close before everything is sent: that is what some tests look for.
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // A failed send stops sending, but whatever the server answered is still read.
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    RawAnswer answer;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            answer.text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // Zero means an orderly close and ECONNRESET a reset; any other failure, the timeout
        // included, leaves closed false.
        answer.closed = n == 0 || errno == ECONNRESET;
        break;
    }
    ::close(fd);
    return answer;
}

}  // namespace vbi::test
