#pragma once
// Work a screen hands to the web layer so that a request does not wait for it
// (a dashboard's queries). The work runs on a thread of this pool WITHOUT the
// session's lock and touches nothing of the session: it gets copies of what it
// needs and answers a completion. The completion runs UNDER the session's lock,
// only while the session and the screen that asked are still there, and its
// commands reach the browser through the session's long poll.
//
//   ctx.emSegundoPlano(id(), [copia = query.copia(), &db = ctx.db()]() -> web::Conclusao {
//       db::ResultSet linhas = db::executaSomenteLeitura(db, copia, 600);   // off the lock
//       return [linhas = std::move(linhas)](web::Context& ctx) { ... };      // under the lock
//   });
//
// At most `porSessao` works of one session run at once (the others wait their
// turn), so one user cannot take the whole connection pool.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "web/context.hpp"

namespace vbi::web {

class TrabalhosSegundoPlano {
public:
    static constexpr int kPorSessaoPadrao = 4;

    TrabalhosSegundoPlano(Services services, int porSessao, int threads);
    ~TrabalhosSegundoPlano();
    TrabalhosSegundoPlano(const TrabalhosSegundoPlano&) = delete;
    TrabalhosSegundoPlano& operator=(const TrabalhosSegundoPlano&) = delete;

    void agenda(std::shared_ptr<Session> sessao, std::string telaId, Trabalho trabalho);
    // The session ended: its works not yet started are dropped. Those running
    // finish, and their completions are dropped (the session is marked ended).
    void abandona(const Session& sessao);
    // Server shutdown: drops what waits, waits for what runs; idempotent.
    void encerra();

    int porSessao() const { return porSessao_; }

private:
    struct Item {
        std::shared_ptr<Session> sessao;
        std::string telaId;
        Trabalho trabalho;
    };
    void trabalha();
    void conclui(Item& item, const Conclusao& conclusao);

    Services services_;
    const int porSessao_;
    std::mutex mutex_;
    std::condition_variable mudou_;
    std::deque<Item> fila_;
    std::map<const Session*, int> rodando_;
    bool parado_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vbi::web
