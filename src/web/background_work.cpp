/*
 * Runs screens' background works on a fixed set of threads shared by all sessions. agenda appends
 * to one queue, and trabalha takes the first item whose session has a free place. The work runs
 * without the session lock, then conclui runs its completion under that lock and passes the
 * commands to the session's outbox. mutex_ guards fila_, rodando_ and parado_. Each queued item
 * gets one agendado and, whether it runs or is dropped, one concluido.
 */
#include "web/background_work.hpp"

#include <algorithm>
#include <csignal>
#include <spdlog/spdlog.h>

#include "web/errors.hpp"
#include "web/user_message.hpp"

namespace vbi::web {

TrabalhosSegundoPlano::TrabalhosSegundoPlano(Services services, int porSessao, int filaPorSessao, int threads)
    : services_(services), porSessao_(std::max(1, porSessao)), filaPorSessao_(std::max(1, filaPorSessao)) {
    // services_ is a copy; setting its segundoPlano here makes the Context built in conclui carry
    // this pool.
    services_.segundoPlano = this;
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this] {
            // Process signals belong to the server's own waiting thread.
            sigset_t todos;
            sigfillset(&todos);
            pthread_sigmask(SIG_BLOCK, &todos, nullptr);
            trabalha();
        });
}

TrabalhosSegundoPlano::~TrabalhosSegundoPlano() { encerra(); }

void TrabalhosSegundoPlano::agenda(std::shared_ptr<Session> sessao, std::string telaId, Trabalho trabalho, std::string substitui) {
    {
        std::lock_guard lock(mutex_);
        // After encerra the work is not queued: it is counted and concluded at once with no
        // commands, so a waiting poll wakes and pendente does not stay true.
        if (!parado_) {
            if (!substitui.empty()) {
                const auto anterior = std::find_if(fila_.begin(), fila_.end(), [&](const Item& i) {
                    return i.sessao == sessao && i.telaId == telaId && i.substitui == substitui;
                });
                if (anterior != fila_.end()) {
                    // The overwritten work was already counted by agendado, so nothing is added
                    // and the queue limit is not checked.
                    anterior->trabalho = std::move(trabalho);  // keeps its place in line
                    return;
                }
            }
            // Checked before agendado, so a refused work leaves the outbox's count unchanged.
            if (esperando(*sessao) >= filaPorSessao_) throw UserError(kFilaCheia);
            sessao->segundoPlano.agendado();
            fila_.push_back({std::move(sessao), std::move(telaId), std::move(trabalho), std::move(substitui)});
            mudou_.notify_one();
            return;
        }
    }
    sessao->segundoPlano.agendado();
    sessao->segundoPlano.concluido({});
}

bool TrabalhosSegundoPlano::temVaga(const Session& sessao) {
    std::lock_guard lock(mutex_);
    return esperando(sessao) < filaPorSessao_;
}

int TrabalhosSegundoPlano::esperando(const Session& sessao) const {
    // Those that will find one of the session's places free start at once: they do not wait.
    const int naFila = static_cast<int>(std::count_if(fila_.begin(), fila_.end(), [&](const Item& i) { return i.sessao.get() == &sessao; }));
    const auto r = rodando_.find(&sessao);
    // Example: with porSessao_ 4, 2 running and 5 in line, 2 places are free, so 3 are waiting.
    const int livres = porSessao_ - (r == rodando_.end() ? 0 : r->second);
    return std::max(0, naFila - livres);
}

void TrabalhosSegundoPlano::abandona(const Session& sessao) {
    larga([&](const Item& i) { return i.sessao.get() == &sessao; });
}

void TrabalhosSegundoPlano::abandona(const Session& sessao, const std::string& telaId) {
    larga([&](const Item& i) { return i.sessao.get() == &sessao && i.telaId == telaId; });
}

void TrabalhosSegundoPlano::larga(const std::function<bool(const Item&)>& quais) {
    // Items are moved out under mutex_ and concluded after it is released; each dropped item still
    // gets a concluido with no commands, balancing the agendado it received.
    std::vector<Item> largados;
    {
        std::lock_guard lock(mutex_);
        for (auto it = fila_.begin(); it != fila_.end();) {
            if (quais(*it)) {
                largados.push_back(std::move(*it));
                it = fila_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Item& item : largados) item.sessao->segundoPlano.concluido({});
}

void TrabalhosSegundoPlano::encerra() {
    std::deque<Item> largados;
    {
        std::lock_guard lock(mutex_);
        // Swapping out the queue leaves a second call nothing to drop, and already joined threads
        // are not joinable, so repeating the call does nothing more.
        parado_ = true;
        std::swap(largados, fila_);
    }
    mudou_.notify_all();
    for (Item& item : largados) item.sessao->segundoPlano.concluido({});
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

void TrabalhosSegundoPlano::trabalha() {
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            auto proximo = fila_.end();
            // A session already at porSessao_ running works is skipped, so an item further back
            // belonging to another session may start first.
            mudou_.wait(lock, [&] {
                // The first in line whose session has a free place.
                proximo = std::find_if(fila_.begin(), fila_.end(), [&](const Item& i) {
                    const auto r = rodando_.find(i.sessao.get());
                    return r == rodando_.end() || r->second < porSessao_;
                });
                return parado_ || proximo != fila_.end();
            });
            // A worker leaves once it sees parado_; encerra has already emptied the queue, and a
            // running work finishes and is concluded before its thread reaches this check.
            if (parado_) return;
            item = std::move(*proximo);
            fila_.erase(proximo);
            ++rodando_[item.sessao.get()];
        }
        Conclusao conclusao;
        try {
            // A throwing work leaves conclusao empty, and conclui then runs nothing.
            conclusao = item.trabalho();
        } catch (const std::exception& e) {
            // Works report their own failures through their completion.
            spdlog::error("trabalho em segundo plano da sessão {}: {}", item.sessao->sessaoId(), e.what());
        }
        {
            std::lock_guard lock(mutex_);
            if (--rodando_[item.sessao.get()] == 0) rodando_.erase(item.sessao.get());
        }
        // Wakes idle workers so that an item of this session, skipped while its places were full,
        // can now be taken.
        mudou_.notify_all();  // the session's next work may start
        conclui(item, conclusao);
    }
}

void TrabalhosSegundoPlano::conclui(Item& item, const Conclusao& conclusao) {
    Session& sessao = *item.sessao;
    Commands comandos;
    {
        std::lock_guard lock(sessao.mutex());
        // Nothing runs for a session that ended (its screens are freed) or for
        // a screen that left the page.
        if (conclusao && !sessao.ended() && sessao.find(item.telaId)) {
            Context ctx(sessao, services_, comandos);
            try {
                conclusao(ctx);
            } catch (const std::exception& e) {
                comandos.alert(AlertKind::Error, userMessage(e));
            }
        }
        // Called whether or not the completion ran or threw, so the outbox's count always falls by
        // one here.
        sessao.segundoPlano.concluido(comandos);
    }
}

}  // namespace vbi::web
