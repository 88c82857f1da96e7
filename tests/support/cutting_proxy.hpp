#pragma once
// A unix-socket relay between the client library and the test cluster that
// can lose one answer: the statement reaches the server and runs, and the
// connection drops before the client hears back, as when a network fails. It
// can also play a database outage: every connection dropped and new ones
// refused until the database is back.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vbi::test {

class CuttingProxy {
public:
    // Relays to the cluster named by VBI_TEST_PGHOST and VBI_TEST_PGPORT.
    CuttingProxy();
    ~CuttingProxy();

    // The address to give in place of the cluster's, "folder:port".
    std::string endereco() const;
    // The next client message holding `texto` reaches the server; the server's
    // answer to it is dropped and that connection closed. Once.
    void perdeRespostaDe(const std::string& texto);
    // The database goes away: open connections drop, new ones are refused.
    void interrompe();
    // The database is back: new connections reach it again.
    void restabelece();

private:
    void aceita();
    void encaminha(int cliente, int servidor);

    std::filesystem::path pasta_;
    std::filesystem::path destino_;
    std::string porta_;
    int escuta_ = -1;
    std::mutex mutex_;
    std::string marca_;
    bool fora_ = false;
    std::vector<int> abertos_;
    std::vector<std::thread> threads_;
    std::thread aceitador_;
};

}  // namespace vbi::test
