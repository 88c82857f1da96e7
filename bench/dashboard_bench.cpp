// A dashboard of 8 widgets over 4 distinct queries of about 100 ms each, driven
// through the widget host and the web layer's background work directly (no HTTP:
// what is measured is how the queries are run, not the transport). Prints the
// time to open and to refresh against the slowest single query run alone with
// libpq (goal: at most 1.5; one query after another would be about 4), the
// executions per refresh (goal: 4), and refreshes per second with 1 and with 32
// sessions refreshing at once.
#include <cstdio>
#include <libpq-fe.h>
#include <thread>

#include "base/compiler_warnings.hpp"
#include "median_rounds.hpp"
#include "server/main_module.hpp"
#include "support/company.hpp"
#include "web/background_work.hpp"
#include "web/session_store.hpp"
#include "widgets/widget_host.hpp"

namespace {

using namespace vbi;

constexpr int kRounds = 7;
constexpr int kSessoes = 32;
constexpr int kRefreshesPorSessao = 5;
// Half the connections for background work, as the server does.
constexpr int kConexoes = 64;
constexpr int kThreads = kConexoes / 2;

std::string consulta(int n) {
    return "SELECT 'M' || m AS MES, m * " + std::to_string(n) + " AS VALOR FROM pg_sleep(0.1), generate_series(1, 12) m";
}

class TfmBench : public web::Screen {
public:
    std::string render(web::Context&) override { return {}; }
};

struct Pagina {
    std::shared_ptr<web::Session> sessao;
    std::string tela;
    std::unique_ptr<widgets::WidgetHost> host;
};

class Bancada {
public:
    Bancada(test::TestDatabase& database)
        : banco_(database.settings(), kConexoes), trabalhos_({banco_, config_, module_}, 4, web::TrabalhosSegundoPlano::kFilaPorSessaoPadrao, kThreads) {}

    Pagina novaPagina() {
        Pagina p;
        p.sessao = store_.create({"127.0.0.1", "bench"});
        VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
        p.sessao->values.UsuarioLogado = "1";
        VBI_GCC12_RESTRICT_END
        p.tela = p.sessao->adopt(std::make_unique<TfmBench>(), "TfmBench", web::Placement::Tab, "", nullptr, std::nullopt).id();
        p.host = std::make_unique<widgets::WidgetHost>(p.tela);
        return p;
    }
    // Opens the 8 widgets and runs their queries; answers once every widget has its data.
    size_t abre(Pagina& p) {
        pede(p, [&](web::Context& ctx) {
            // Every definition in one reading, as a page does.
            const std::map<std::string, widgets::DefinicaoIndicador> definicoes = widgets::leIndicadores(banco_);
            for (int id = 20; id < 28; ++id)
                p.host->abreIndicador(ctx, definicoes.at(std::to_string(id)), {.geometria = {}, .movel = false, .semDados = true});
            p.host->executaTodasEmSegundoPlano(ctx);
        });
        return espera(p);
    }
    size_t atualiza(Pagina& p) {
        pede(p, [&](web::Context& ctx) { p.host->executaTodasEmSegundoPlano(ctx); });
        return espera(p);
    }
    db::Database& banco() { return banco_; }

private:
    template <class F>
    void pede(Pagina& p, F&& f) {
        std::lock_guard lock(p.sessao->mutex());
        web::Commands resposta;
        web::Context ctx(*p.sessao, {banco_, config_, module_, &trabalhos_}, resposta);
        f(ctx);
    }
    static size_t espera(Pagina& p) {
        size_t comandos = 0;
        for (;;) {
            auto e = p.sessao->segundoPlano.aguarda(std::chrono::steady_clock::now() + std::chrono::seconds(60));
            comandos += e.comandos.list().size();
            if (!e.pendente) return comandos;
        }
    }

    db::Database banco_;
    ServerConfig config_;
    MainModule module_;
    web::SessionStore store_{web::SessionLimits{}, std::chrono::milliseconds(10000)};
    web::TrabalhosSegundoPlano trabalhos_;
};

}  // namespace

int main() {
    test::TestDatabase database("bench_dashboard");
    test::preparaEmpresa(database, {{"1", "ANA", "a", "3"}});
    database.exec("INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (1, 'Bench')");
    for (int n = 1; n <= 4; ++n)
        database.exec("INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES (" + std::to_string(n) +
                      ", 'Consulta', 1, " + db::sqlLiteral(consulta(n)) + ")");
    database.exec(
        "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO)"
        " SELECT 10 + n * 2 + c, n, CASE c WHEN 0 THEN 'VALOR' ELSE 'MES' END, 'Campo', CASE c WHEN 0 THEN 'INTEIRO' ELSE 'TEXTO' END, 10 + c"
        " FROM generate_series(1, 4) n, generate_series(0, 1) c");
    // Two widgets per query: a card and a table.
    database.exec(
        "INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA, TP_INDICADOR)"
        " SELECT 20 + i, 'Widget ' || i, i / 2 + 1, 1, CASE WHEN i % 2 = 0 THEN 'Card' ELSE 'Tabela' END"
        " FROM generate_series(0, 7) i");
    database.exec(
        "INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, ID_ORDENACAO)"
        " SELECT 100 + i * 2 + c, 20 + i, CASE c WHEN 0 THEN 'VALOR' ELSE 'MES' END, 1, 10 + c"
        " FROM generate_series(0, 7) i, generate_series(0, 1) c");

    Bancada bancada(database);

    // The slowest of the four queries, each alone on a bare libpq connection.
    db::Lease lease = bancada.banco().lease();
    PGconn* raw = lease->raw();
    double maisLenta = 0;
    {
        std::vector<std::function<size_t()>> sozinhas;
        for (int n = 1; n <= 4; ++n)
            sozinhas.push_back([raw, sql = consulta(n)] {
                PGresult* r = PQexec(raw, sql.c_str());
                const size_t linhas = static_cast<size_t>(PQntuples(r));
                PQclear(r);
                return linhas;
            });
        for (const double ms : bench::medianMs(sozinhas, kRounds)) maisLenta = std::max(maisLenta, ms);
    }

    Pagina aberta = bancada.novaPagina();
    bancada.abre(aberta);
    auto execucoes = [&] {
        int total = 0;
        for (const auto& q : aberta.host->queries()) total += q->execucoes();
        return total;
    };
    const int antes = execucoes();
    const std::vector<double> ms = bench::medianMs(
        {[&] {
             Pagina p = bancada.novaPagina();
             return bancada.abre(p);
         },
         [&] { return bancada.atualiza(aberta); }},
        kRounds);
    const double porRefresh = static_cast<double>(execucoes() - antes) / kRounds;

    auto refreshesPorSegundo = [&](int sessoes) {
        std::vector<Pagina> paginas;
        for (int i = 0; i < sessoes; ++i) {
            paginas.push_back(bancada.novaPagina());
            bancada.abre(paginas.back());
        }
        const auto inicio = std::chrono::steady_clock::now();
        std::vector<std::thread> usuarios;
        for (Pagina& p : paginas)
            usuarios.emplace_back([&] {
                for (int r = 0; r < kRefreshesPorSessao; ++r) bancada.atualiza(p);
            });
        for (std::thread& t : usuarios) t.join();
        const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        return sessoes * kRefreshesPorSessao / segundos;
    };
    const double um = refreshesPorSegundo(1);
    const double muitos = refreshesPorSegundo(kSessoes);

    std::printf("dashboard of 8 widgets over 4 queries of about 100 ms (medians of %d rounds, the layer driven directly)\n", kRounds);
    std::printf("  slowest query alone (libpq)  %8.1f ms\n", maisLenta);
    std::printf("  open                         %8.1f ms   ratio %.2f (goal <= 1.5)\n", ms[0], ms[0] / maisLenta);
    std::printf("  refresh                      %8.1f ms   ratio %.2f (goal <= 1.5)\n", ms[1], ms[1] / maisLenta);
    std::printf("  executions per refresh       %8.1f      (goal 4)\n", porRefresh);
    std::printf("  refreshes per second, 1 session    %8.1f\n", um);
    std::printf("  refreshes per second, %d sessions  %8.1f   (%d background threads, 4 per session)\n", kSessoes, muitos, kThreads);
    return 0;
}
