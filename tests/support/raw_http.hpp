#pragma once
// One connection that sends exactly the bytes given (a request cut short, a
// body the client never sends) and reads whatever comes back, for tests of
// what the server does before and instead of reading a request.
#include <string>

namespace vbi::test {

struct RawAnswer {
    std::string text;     // everything the server sent
    bool closed = false;  // the server closed the connection (false: `guard` passed in silence)
    int status() const;   // of the first answer; 0 when none
    int answers() const;  // how many status lines came back
};

// Sends `bytes` to 127.0.0.1:port and reads until the server closes the
// connection or sends nothing for `guardSeconds`.
RawAnswer rawExchange(int port, const std::string& bytes, int guardSeconds = 30);

}  // namespace vbi::test
