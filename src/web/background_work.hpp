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
// turn), so one user cannot take the whole connection pool; at most
// `filaPorSessao` wait, so one user cannot pile up work nobody will look at:
// beyond that the gesture is refused and the user asked to wait. Work still
// waiting for a screen that closed never runs, and a work given a replacement
// key (a preview) takes the place of the one of that screen and key still
// waiting, so only the latest runs.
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
    static constexpr int kFilaPorSessaoPadrao = 16;
    static constexpr const char* kFilaCheia =
        "Há muitas tarefas em andamento. Aguarde a conclusão das anteriores e tente novamente.";

    TrabalhosSegundoPlano(Services services, int porSessao, int filaPorSessao, int threads);
    ~TrabalhosSegundoPlano();
    TrabalhosSegundoPlano(const TrabalhosSegundoPlano&) = delete;
    TrabalhosSegundoPlano& operator=(const TrabalhosSegundoPlano&) = delete;

    // UserError (kFilaCheia) when the session already has `filaPorSessao`
    // works waiting and none of them is replaced.
    void agenda(std::shared_ptr<Session> sessao, std::string telaId, Trabalho trabalho, std::string substitui = {});
    // False when the session's queue is full: a gesture that prepares things
    // for its work asks before it does.
    bool temVaga(const Session& sessao);
    // The session ended: its works not yet started are dropped. Those running
    // finish, and their completions are dropped (the session is marked ended).
    void abandona(const Session& sessao);
    // The screen closed: its works not yet started are dropped.
    void abandona(const Session& sessao, const std::string& telaId);
    // Server shutdown: drops what waits, waits for what runs; idempotent.
    void encerra();

    int porSessao() const { return porSessao_; }

private:
    struct Item {
        std::shared_ptr<Session> sessao;
        std::string telaId;
        Trabalho trabalho;
        std::string substitui;
    };
    // The session's works in line beyond its free places (under mutex_).
    int esperando(const Session& sessao) const;
    void larga(const std::function<bool(const Item&)>& quais);
    void trabalha();
    void conclui(Item& item, const Conclusao& conclusao);

    Services services_;
    const int porSessao_;
    const int filaPorSessao_;
    std::mutex mutex_;
    std::condition_variable mudou_;
    std::deque<Item> fila_;
    std::map<const Session*, int> rodando_;
    bool parado_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vbi::web
