// The long poll of a session's background work: one poll at a time, so that
// a page reload or a script never piles up waiting workers.
#include <gtest/gtest.h>

#include <future>

#include "web/background_outbox.hpp"

namespace vbi::web {
namespace {

TEST(BackgroundOutbox, ANewerPollAnswersTheOlderAtOnceAndGetsTheCommands) {
    SaidaSegundoPlano saida;
    saida.agendado();
    const auto ate = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::future<SaidaSegundoPlano::Entrega> a = std::async(std::launch::async, [&] { return saida.aguarda(ate); });
    std::future<SaidaSegundoPlano::Entrega> b = std::async(std::launch::async, [&] { return saida.aguarda(ate); });

    // Whichever began first is answered as soon as the other begins: nothing taken, nothing to ask again for.
    std::future<SaidaSegundoPlano::Entrega>* older = nullptr;
    while (!older) {
        if (a.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) older = &a;
        else if (b.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) older = &b;
    }
    const SaidaSegundoPlano::Entrega antiga = older->get();
    EXPECT_FALSE(antiga.pendente);
    EXPECT_TRUE(antiga.comandos.empty());

    Commands feito;
    feito.growl(GrowlKind::Info, "pronto");
    saida.concluido(feito);
    const SaidaSegundoPlano::Entrega nova = (older == &a ? b : a).get();
    ASSERT_EQ(nova.comandos.list().size(), 1u);
    EXPECT_EQ(nova.comandos.list()[0]["text"], "pronto");
    EXPECT_FALSE(nova.pendente);
}

}  // namespace
}  // namespace vbi::web
