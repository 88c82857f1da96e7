// Background work of a session: works run off the session's lock, at most a
// few of one session at once and a few more waiting; completions run under the
// lock only for a live session whose screen is still open, and their commands
// wait for the long poll; an ended session, a closed screen and a shutdown drop
// what waits, and a new preview takes the place of the one still waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "server/main_module.hpp"
#include "web/background_work.hpp"
#include "web/errors.hpp"
#include "web/session_store.hpp"

namespace vbi::web {
namespace {

// A screen that renders nothing. It exists only so that a session has an open screen whose id
// works can target.
class TfmTrabalho : public Screen {
public:
    std::string render(Context&) override { return {}; }
};

// A gate the test opens: the works that wait at it stay running until then.
struct Portao {
    std::promise<void> abre;
    // A shared_future lets several works wait on the same opening. One set_value on abre releases
    // them all, and it may be called only once per Portao.
    std::shared_future<void> aberto = abre.get_future().share();
};

// Each test builds its own pool on a fresh store. Sessions are created in memory only, so no
// database connection is needed.
class BackgroundWork : public ::testing::Test {
protected:
    // Creates a live session and adopts a tab screen in it. tela_ is overwritten by each call, so
    // it holds the screen id from the most recent call.
    std::shared_ptr<Session> sessao() {
        std::shared_ptr<Session> s = store_.create({"127.0.0.1", "teste"});
        tela_ = s->adopt(std::make_unique<TfmTrabalho>(), "TfmTrabalho", Placement::Tab, "", nullptr, std::nullopt).id();
        return s;
    }
    // The services without a pool; the pool itself is built from them. A Context built from these
    // has no pool to hand work to.
    Services servicos() { return {banco_, config_, module_}; }
    // Everything the session's completions sent, once nothing is pending.
    static std::vector<std::string> growls(Session& s) {
        // One poll may return while work is still pending, so the loop keeps polling until a
        // delivery has pendente false. Each poll waits at most 30 s, and the texts of every
        // delivery are gathered in order.
        std::vector<std::string> textos;
        for (;;) {
            SaidaSegundoPlano::Entrega e = s.segundoPlano.aguarda(std::chrono::steady_clock::now() + std::chrono::seconds(30));
            for (const nlohmann::json& c : e.comandos.list()) textos.push_back(c["text"]);
            if (!e.pendente) return textos;
        }
    }
    static Trabalho diz(const std::string& texto) {
        // The outer lambda is the work, which does nothing here. It returns the completion, which
        // growls the text through the Context it is given.
        return [texto] { return [texto](Context& ctx) { ctx.browser().growl(GrowlKind::Info, texto); }; };
    }

    db::Database banco_{db::ConnectionSettings{}};  // never asked for a connection
    ServerConfig config_;
    MainModule module_;
    SessionStore store_{SessionLimits{}, std::chrono::milliseconds(10000)};
    std::string tela_;
};

TEST_F(BackgroundWork, CompletionsRunForAnOpenScreenOnlyAndReachTheLongPoll) {
    // The second argument is the per-session limit that the next test checks against maximoA. The
    // last argument is the count that lets works of different sessions overlap there.
    TrabalhosSegundoPlano trabalhos(servicos(), 4, TrabalhosSegundoPlano::kFilaPorSessaoPadrao, 2);
    std::shared_ptr<Session> s = sessao();
    Commands resposta;
    Context ctx(*s, {banco_, config_, module_, &trabalhos}, resposta);
    // The three works reach the poll differently. The one for the open screen growls. The one for
    // "tela999" targets no screen of the session, so its completion must not growl. The last
    // returns an empty Conclusao and sends nothing. Only "aberta" is expected.
    ctx.emSegundoPlano(tela_, diz("aberta"));
    ctx.emSegundoPlano("tela999", diz("fechada"));
    ctx.emSegundoPlano(tela_, [] { return Conclusao(); });  // a work with nothing to say
    EXPECT_EQ(growls(*s), std::vector<std::string>{"aberta"});
    EXPECT_FALSE(s->segundoPlano.pendente());

    // Without a pool (one layer driven directly) the work and its completion run at once.
    Commands aqui;
    Context direto(*s, servicos(), aqui);
    direto.emSegundoPlano(tela_, diz("já"));
    ASSERT_EQ(aqui.list().size(), 1u);
    EXPECT_EQ(aqui.list()[0]["text"], "já");
}

TEST_F(BackgroundWork, AtMostTheSettingsNumberOfWorksOfOneSessionRunAtOnce) {
    // Two works of one session may run at once, while the last argument allows more works overall.
    // A third work of session a therefore waits only for its own session's limit.
    TrabalhosSegundoPlano trabalhos(servicos(), 2, TrabalhosSegundoPlano::kFilaPorSessaoPadrao, 6);
    std::shared_ptr<Session> a = sessao();
    std::shared_ptr<Session> b = sessao();
    std::atomic<int> ativosA = 0, maximoA = 0, ativos = 0, maximo = 0;
    // Counts one more running work and raises the high-water mark. compare_exchange_weak reloads
    // visto when it fails, so the loop ends once maximo is at least agora. Example: with maximo 1
    // and agora 2, the exchange stores 2; if another thread already stored 3, visto becomes 3 and
    // the loop stops.
    auto conta = [](std::atomic<int>& ativo, std::atomic<int>& maximo) {
        const int agora = ++ativo;
        for (int visto = maximo; visto < agora && !maximo.compare_exchange_weak(visto, agora);) {}
    };
    for (int i = 0; i < 5; ++i) {
        trabalhos.agenda(a, tela_, [&] {
            conta(ativosA, maximoA);
            conta(ativos, maximo);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            --ativosA;
            --ativos;
            return Conclusao();
        });
    }
    for (int i = 0; i < 2; ++i) {
        trabalhos.agenda(b, tela_, [&] {
            conta(ativos, maximo);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            --ativos;
            return Conclusao();
        });
    }
    // growls returns only when nothing is pending, so every work of both sessions has finished
    // before the maxima are read.
    growls(*a);
    growls(*b);
    EXPECT_EQ(maximoA, 2) << "one session's works wait their turn beyond the setting";
    // Session b's two works can overlap a's two running ones, so the overall peak goes above 2.
    EXPECT_GT(maximo, 2) << "another session's works do not wait for them";
}

// One work of the session runs, held at the gate, so that the next ones wait.
class BackgroundQueue : public BackgroundWork {
protected:
    // Schedules a work and blocks until it has started, so the session's single running place is
    // taken before the test queues more. The work then waits at portao_ until the test opens it.
    // The lambda holds its own copy of the shared_future.
    void ocupa(TrabalhosSegundoPlano& trabalhos, const std::shared_ptr<Session>& s) {
        auto comecou = std::make_shared<std::promise<void>>();
        trabalhos.agenda(s, tela_, [comecou, aberto = portao_.aberto] {
            comecou->set_value();
            aberto.wait();
            return Conclusao();
        });
        comecou->get_future().wait();
    }
    Portao portao_;
};

TEST_F(BackgroundQueue, ASessionMayQueueOnlySoMuchAndIsAskedToWait) {
    // One work of a session runs at a time and two may wait. After ocupa, "1" and "2" fill the
    // queue, so a third scheduling and the explicit room check both throw UserError with
    // kFilaCheia.
    TrabalhosSegundoPlano trabalhos(servicos(), 1, 2, 2);
    std::shared_ptr<Session> a = sessao();
    std::shared_ptr<Session> b = sessao();
    ocupa(trabalhos, a);
    Commands resposta;
    Context ctx(*a, {banco_, config_, module_, &trabalhos}, resposta);
    ctx.emSegundoPlano(tela_, diz("1"));
    ctx.emSegundoPlano(tela_, diz("2"));
    // Both ways must throw. Reaching ADD_FAILURE means the call returned without refusing.
    for (const auto& gesto : std::vector<std::function<void()>>{[&] { ctx.emSegundoPlano(tela_, diz("3")); },
                                                                [&] { ctx.exigeVagaSegundoPlano(); }}) {
        try {
            gesto();
            ADD_FAILURE() << "a full queue took more";
        } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), TrabalhosSegundoPlano::kFilaCheia);
        }
    }
    // Session b's queue and running place are its own, so its work runs while a's first work is
    // still held at the gate.
    trabalhos.agenda(b, tela_, diz("outro usuário"));
    EXPECT_EQ(growls(*b), std::vector<std::string>{"outro usuário"}) << "another session's queue is its own";
    portao_.abre.set_value();
    EXPECT_EQ(growls(*a), (std::vector<std::string>{"1", "2"}));
    ctx.emSegundoPlano(tela_, diz("depois"));
    EXPECT_EQ(growls(*a), std::vector<std::string>{"depois"}) << "the queue takes work again once it ran";
}

TEST_F(BackgroundQueue, WorkOfAClosedScreenNeverRunsAndANewPreviewReplacesTheWaitingOne) {
    TrabalhosSegundoPlano trabalhos(servicos(), 1, TrabalhosSegundoPlano::kFilaPorSessaoPadrao, 1);
    std::shared_ptr<Session> s = sessao();
    // A window opened from the tab. Its work is queued behind the held one and the window is
    // closed before the gate opens.
    Screen& janela = s->adopt(std::make_unique<TfmTrabalho>(), "TfmTrabalho", Placement::Window, "", s->find(tela_), std::nullopt);
    ocupa(trabalhos, s);
    std::atomic<bool> rodou = false;
    Commands resposta;
    {
        std::lock_guard lock(s->mutex());  // as a request
        Context ctx(*s, {banco_, config_, module_, &trabalhos}, resposta);
        ctx.emSegundoPlano(janela.id(), [&] { rodou = true; return Conclusao(); });
        // Works tagged "preview" replace a waiting work with the same tag, in the position of the
        // first one. So "prévia 2" and then "prévia 3" take the place of "prévia 1", ahead of
        // "push 1". The "previewPush" tag is a different tag, so that work is kept.
        ctx.emSegundoPlano(tela_, diz("prévia 1"), "preview");
        ctx.emSegundoPlano(tela_, diz("push 1"), "previewPush");
        ctx.emSegundoPlano(tela_, diz("prévia 2"), "preview");
        ctx.emSegundoPlano(tela_, diz("prévia 3"), "preview");
        // The window is closed under the session's lock while its work is still queued, so that
        // work is dropped before it ever starts.
        ctx.close(janela);
    }
    portao_.abre.set_value();
    EXPECT_EQ(growls(*s), (std::vector<std::string>{"prévia 3", "push 1"})) << "the latest preview takes the first one's place";
    // encerra ends the pool before rodou is read, so a late run of the window's work would still
    // show up.
    trabalhos.encerra();
    EXPECT_FALSE(rodou) << "the closed window's work ran";
}

TEST_F(BackgroundWork, AnEndedSessionGetsNoCompletionAndItsWaitingWorkIsDropped) {
    TrabalhosSegundoPlano trabalhos(servicos(), 1, TrabalhosSegundoPlano::kFilaPorSessaoPadrao, 2);
    std::shared_ptr<Session> s = sessao();
    Portao portao;
    std::atomic<int> rodaram = 0;
    std::atomic<bool> concluiu = false;
    // This completion sets concluiu by reference. It is the one that must never run, because the
    // session ends while the work is held.
    trabalhos.agenda(s, tela_, [&] {
        ++rodaram;
        portao.aberto.wait();
        return [&](Context&) { concluiu = true; };
    });
    // These two wait behind the first, since only one work of the session may run at a time.
    for (int i = 0; i < 2; ++i) trabalhos.agenda(s, tela_, [&] { ++rodaram; return Conclusao(); });
    while (rodaram == 0) std::this_thread::yield();

    {
        // As the layer ends a session: out of the live list, then finished under its lock.
        store_.remove(*s);
        std::lock_guard lock(s->mutex());
        trabalhos.abandona(*s);
        s->segundoPlano.encerra();
    }
    // Opened only after the session has ended, so the held work finishes for a dead session and
    // its completion must be discarded.
    portao.abre.set_value();
    EXPECT_TRUE(growls(*s).empty());
    trabalhos.encerra();  // waits for the running work
    EXPECT_EQ(rodaram, 1) << "the works that waited their turn never ran";
    EXPECT_FALSE(concluiu) << "no completion for an ended session";
}

TEST_F(BackgroundWork, ShutdownWaitsForRunningWorkAndDropsTheRest) {
    // Held in a unique_ptr so that reset() destroys the pool at a chosen moment and the
    // destructor's shutdown can be observed.
    auto trabalhos = std::make_unique<TrabalhosSegundoPlano>(servicos(), 1, TrabalhosSegundoPlano::kFilaPorSessaoPadrao, 1);
    std::shared_ptr<Session> s = sessao();
    Portao portao;
    std::atomic<bool> comecou = false, terminou = false, esperou = false;
    trabalhos->agenda(s, tela_, [&] {
        comecou = true;
        portao.aberto.wait();
        terminou = true;
        return Conclusao();
    });
    trabalhos->agenda(s, tela_, [&] { esperou = true; return Conclusao(); });
    while (!comecou) std::this_thread::yield();
    // Opens the gate 100 ms later from another thread, so reset() below must block until the
    // running work has passed the gate.
    std::thread abre([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        portao.abre.set_value();
    });
    // Destroying the pool waits for the running work and drops the queued one, so terminou is true
    // and esperou stays false.
    trabalhos.reset();
    abre.join();
    EXPECT_TRUE(terminou) << "the pool stopped before its running work ended";
    EXPECT_FALSE(esperou);
    // The dropped work leaves nothing pending on the session's outbox.
    EXPECT_FALSE(s->segundoPlano.pendente());
    // A second pool, stopped before it receives any work. Work handed to it afterwards is dropped,
    // so growls returns at once with no texts.
    trabalhos = std::make_unique<TrabalhosSegundoPlano>(servicos(), 1, TrabalhosSegundoPlano::kFilaPorSessaoPadrao, 1);
    trabalhos->encerra();
    trabalhos->agenda(s, tela_, diz("tarde"));
    EXPECT_TRUE(growls(*s).empty()) << "work handed to a stopped pool is dropped";
}

}  // namespace
}  // namespace vbi::web
