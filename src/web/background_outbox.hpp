#pragma once
// What a session's background work has produced for the browser and is still
// to produce. The browser's long poll (POST /wait) waits here, without the
// session's lock, so that the user's clicks and other tabs go on meanwhile.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "web/commands.hpp"

namespace vbi::web {

class SaidaSegundoPlano {
public:
    struct Entrega {
        Commands comandos;
        bool pendente = false;  // more work is running or waiting its turn
    };

    // One more work of the session was handed to the pool.
    void agendado();
    // A work ended (done, failed or abandoned) with the commands of its completion.
    void concluido(const Commands& comandos);
    // Work running or waiting, or commands not yet taken.
    bool pendente() const;
    // Takes the commands as soon as there are some, when nothing is pending any
    // more, when the session ended or at `ate`, whichever comes first. One
    // wait at a time per session: a newer one answers this one at once, with
    // nothing taken and nothing pending (the commands go to the newer one),
    // so that a session never holds more than one HTTP worker waiting here.
    Entrega aguarda(std::chrono::steady_clock::time_point ate);
    // The session ended: waiters are answered at once, and from now on.
    void encerra();

private:
    mutable std::mutex mutex_;
    std::condition_variable mudou_;
    Commands comandos_;
    int pendentes_ = 0;
    unsigned long long esperas_ = 0;  // waits begun: the latest one is the only one waiting
    bool encerrada_ = false;
};

}  // namespace vbi::web
