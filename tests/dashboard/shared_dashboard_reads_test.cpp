// Many people opening one dashboard at once: each distinct query of the page
// (its widgets' and its filter list's) reaches the database once, later
// openings and the refresh timer are answered from the cache, "Atualizar"
// reads again for everyone, and "Atualizado às" tells when the rows shown were
// read, on the desktop and on the phone.
#include <gtest/gtest.h>

#include <barrier>
#include <regex>
#include <thread>

#include "dashboard/dashboard_view.hpp"
#include "dashboard_view_fixture.hpp"
#include "server/main_module.hpp"
#include "support/function_calls.hpp"

namespace vbi::dashboard {
namespace {

class SharedDashboardReads : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = std::make_unique<test::TestDatabase>("shared_dashboard_reads");
        test::preparaDashboards(*database_);
        // Every query of "Vendas" counts its runs and takes long enough for
        // the openings to overlap; the uncorrelated subquery runs once per statement.
        for (const char* funcao : {"conta_vendas", "conta_clientes", "conta_opcoes"}) test::criaFuncaoContada(*database_, funcao);
        database_->exec("UPDATE CADCONSULTA SET QUERY = REPLACE(QUERY, 'WHERE 1=1', 'WHERE (SELECT conta_vendas(1, 0.5)) = 1') WHERE ID = 1");
        database_->exec("UPDATE CADCONSULTA SET QUERY = REPLACE(QUERY, 'SELECT 3 AS', 'SELECT conta_clientes(3, 0.5) AS') WHERE ID = 2");
        database_->exec("UPDATE CADCONSULTA SET QUERY = REPLACE(QUERY, 'ORDER BY', 'WHERE (SELECT conta_opcoes(1, 0.5)) = 1 ORDER BY') WHERE ID = 3");
    }

    struct Sessao {
        std::unique_ptr<web::Session> sessao;
        web::Commands comandos;
        TfmDashboard* tela = nullptr;
    };

    std::unique_ptr<Sessao> abre(bool celular = false) {
        auto s = std::make_unique<Sessao>();
        s->sessao = std::make_unique<web::Session>("sessao", "cookie", "csrf", web::ClientInfo{"127.0.0.1", "teste"});
        s->sessao->values.UsuarioLogado = test::kAna;
        s->sessao->values.IDDashboardMenuSel = s->sessao->values.IDDashboardMobileSel = test::kDashVendas;
        s->sessao->values.DescDashboardSel = "Vendas";
        web::Context ctx(*s->sessao, {database_->db(), config_, module_}, s->comandos);
        s->tela = dynamic_cast<TfmDashboard*>(&ctx.openTab(celular ? "fmDashboardMobile" : "fmDashboard", "Vendas", 700));
        return s;
    }
    void envia(Sessao& s, const std::string& evento) {
        s.comandos = web::Commands();
        web::Context ctx(*s.sessao, {database_->db(), config_, module_}, s.comandos);
        web::Event e;
        e.name = evento;
        s.tela->handle(ctx, e);
    }
    // The time "Atualizado às" was last given, in milliseconds.
    static long long atualizadoEm(const Sessao& s) {
        long long ms = -1;
        const std::regex chamada(R"(\.atualizado\((\d+)\))");
        for (const nlohmann::json& c : s.comandos.list()) {
            std::smatch m;
            const std::string codigo = c.value("code", "");
            if (c["cmd"] == "script" && std::regex_search(codigo, m, chamada)) ms = std::stoll(m[1]);
        }
        return ms;
    }
    std::vector<long long> chamadas() {
        std::vector<long long> out;
        for (const char* funcao : {"conta_vendas", "conta_clientes", "conta_opcoes"}) out.push_back(test::chamadas(*database_, funcao));
        return out;
    }

    std::unique_ptr<test::TestDatabase> database_;
    ServerConfig config_;
    MainModule module_;
};

TEST_F(SharedDashboardReads, TwentyOpeningsAtOnceRunEachQueryOnceAndAtualizarReadsAgain) {
    constexpr int kSessoes = 20;
    std::vector<std::unique_ptr<Sessao>> sessoes(kSessoes);
    std::barrier juntas(kSessoes);
    std::vector<std::thread> abrindo;
    for (int i = 0; i < kSessoes; ++i)
        abrindo.emplace_back([&, i] {
            juntas.arrive_and_wait();
            sessoes[static_cast<size_t>(i)] = abre();
        });
    for (std::thread& t : abrindo) t.join();
    EXPECT_EQ(chamadas(), (std::vector<long long>{1, 1, 1})) << "the widgets' two queries and the filter list, once each";
    for (const auto& s : sessoes) {
        ASSERT_EQ(s->tela->host().queries().size(), 2u);
        for (const auto& q : s->tela->host().queries()) EXPECT_TRUE(q->aberta());
    }
    const long long lidas = atualizadoEm(*sessoes[0]);
    for (const auto& s : sessoes) EXPECT_EQ(atualizadoEm(*s), lidas) << "every session shows when the shared rows were read";

    // A later opening, on the phone too, and a timer's refresh: from the cache, with the time they were read.
    const std::unique_ptr<Sessao> telefone = abre(true);
    EXPECT_EQ(atualizadoEm(*telefone), lidas);
    envia(*sessoes[1], "timer");
    EXPECT_EQ(atualizadoEm(*sessoes[1]), lidas);
    EXPECT_EQ(chamadas(), (std::vector<long long>{1, 1, 1}));

    envia(*sessoes[0], "atualizar");
    EXPECT_EQ(chamadas(), (std::vector<long long>{2, 2, 1})) << "\"Atualizar\" reads the widgets' queries again";
    const long long renovadas = atualizadoEm(*sessoes[0]);
    EXPECT_GT(renovadas, lidas);
    envia(*sessoes[1], "timer");
    EXPECT_EQ(atualizadoEm(*sessoes[1]), renovadas) << "the refreshed rows reach everyone";

    config_.values["CACHECONSULTASSEGUNDOS"] = "0";
    envia(*sessoes[1], "timer");
    EXPECT_EQ(chamadas(), (std::vector<long long>{3, 3, 1})) << "with the cache off every refresh reads";
}

}  // namespace
}  // namespace vbi::dashboard
