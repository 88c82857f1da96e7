// A crowd on one dashboard, over HTTP on the real server binary: 200 logged-in
// sessions open the same dashboard of 4 queries of about 100 ms within about
// two seconds, then each refreshes it once (the wall displays' timer). Prints,
// for every way the server is set up, the executions of each distinct query on
// the database (counted by the database itself) and the median and 95th
// percentile time to a complete dashboard against one session's alone.
// Goals: with the cache on, at most one execution per distinct query per cache
// period; the 95th percentile under 3 x a single session's; with a standby in
// health, no execution on the primary.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/compiler_warnings.hpp"
#include "database/query.hpp"
#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/function_calls.hpp"
#include "support/server_process.hpp"
#include "support/test_standby.hpp"

namespace {

using namespace vbi;
using Clock = std::chrono::steady_clock;

constexpr int kSessoes = 200;
constexpr int kConsultas = 4;
constexpr auto kChegadas = std::chrono::milliseconds(2000);  // the crowd arrives over this time

std::string funcao(int n) { return "conta_crowd_" + std::to_string(n); }

VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
void preparaDashboard(test::TestDatabase& database) {
    std::vector<test::Usuario> usuarios;
    for (int i = 0; i <= kSessoes; ++i) usuarios.push_back({std::to_string(i + 1), "U" + std::to_string(i), "senha", "1"});
    test::preparaEmpresa(database, usuarios);
    database.exec("INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (1, 'Bench')");
    for (int n = 1; n <= kConsultas; ++n) {
        test::criaFuncaoContada(database, funcao(n));
        const std::string sql = "SELECT " + funcao(n) + "(" + std::to_string(n) + ", 0.1) AS VALOR";
        database.exec("INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES (" + std::to_string(n) +
                      ", 'Consulta', 1, " + db::sqlLiteral(sql) + ")");
    }
    for (const char* sql : {
             "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO)"
             " SELECT 10 + n, n, 'VALOR', 'Valor', 'INTEIRO', 10 FROM generate_series(1, 4) n",
             "INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA, TP_INDICADOR)"
             " SELECT 20 + n, 'Card ' || n, n, 1, 'Card' FROM generate_series(1, 4) n",
             "INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, ID_ORDENACAO, TXT_CARD)"
             " SELECT 30 + n, 20 + n, 'VALOR', 1, 10, 'Valor' FROM generate_series(1, 4) n",
             "INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA, TIMER) VALUES (500, 'Comercial', 1, 5)",
             "INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR, TOP, \"LEFT\", LARGURA, ALTURA, IND_FILTRO)"
             " SELECT 50 + n, 500, 20 + n, 10, 10 + 310 * n, 300, 140, 0 FROM generate_series(1, 4) n",
             "INSERT INTO MENUS (ID, NOME_MENU) VALUES (1, 'Dashboards')",
             "INSERT INTO MENU_OPCOES (ID, ID_MENU, NOME_OPCAO, FORM, ID_DASHBOARD, ATIVO) VALUES (700, 1, 'Comercial', 'fmDashboard', 500, 'S')",
             "INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) SELECT 1000 + SEQ_PLA_USUARIO::integer, 700, SEQ_PLA_USUARIO FROM USUARIOS",
         })
        database.exec(sql);
}

VBI_GCC12_RESTRICT_END

std::vector<long long> execucoes(test::TestDatabase& database) {
    std::vector<long long> out;
    for (int n = 1; n <= kConsultas; ++n) out.push_back(test::chamadas(database, funcao(n)));
    return out;
}

// The same count on a standby, whose own backends keep statistics of their own.
std::vector<long long> execucoesNa(const test::TestStandby& standby, test::TestDatabase& database) {
    std::vector<long long> out;
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    for (int n = 1; n <= kConsultas; ++n)
        out.push_back(standby.query(database.name(), "SELECT COALESCE(SUM(calls), 0) AS N FROM pg_stat_user_functions WHERE funcname = '" +
                                                         funcao(n) + "'").front()["N"].asInt());
    return out;
}

// The dashboard is complete when the page is told when its rows were read,
// which comes once the last of its queries landed.
bool completo(const test::Answer& a) {
    for (const nlohmann::json& c : a.commands)
        if (c.value("cmd", "") == "script" && c.value("code", "").find(".atualizado(") != std::string::npos) return true;
    return false;
}

struct Sessao {
    VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
    Sessao(int port, int usuario) : browser(test::Browser::loggedIn(port, "U" + std::to_string(usuario), "senha")) {}
    VBI_GCC12_RESTRICT_END
    test::Browser browser;
    std::string tela;

    // Milliseconds from the request to the complete dashboard.
    double abre() {
        const auto inicio = Clock::now();
        const test::Answer aberta = browser.post("/open", {{"form", "fmDashboard"}});
        const nlohmann::json aba = aberta.first("openTab");
        if (aba.is_object()) tela = aba.value("screen", "");
        if (tela.empty()) throw std::runtime_error("the dashboard did not open: " + aberta.commands.dump());
        espera(aberta);
        return std::chrono::duration<double, std::milli>(Clock::now() - inicio).count();
    }
    double atualiza(const std::string& evento) {
        const auto inicio = Clock::now();
        espera(browser.event(tela, evento));
        return std::chrono::duration<double, std::milli>(Clock::now() - inicio).count();
    }
    void espera(test::Answer a) {
        while (!completo(a)) a = browser.post("/wait", nlohmann::json::object());
    }
};

double percentil(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Every session does `passo` once, the crowd spread evenly over kChegadas.
std::vector<double> multidao(std::vector<Sessao>& sessoes, const std::function<double(Sessao&)>& passo) {
    std::vector<double> ms(sessoes.size());
    std::vector<std::thread> threads;
    const auto inicio = Clock::now();
    for (size_t i = 0; i < sessoes.size(); ++i)
        threads.emplace_back([&, i] {
            std::this_thread::sleep_until(inicio + kChegadas * static_cast<long>(i) / static_cast<long>(sessoes.size()));
            ms[i] = passo(sessoes[i]);
        });
    for (std::thread& t : threads) t.join();
    return ms;
}

struct Cenario {
    const char* nome;
    int segundosCache;                        // CacheConsultasSegundos
    const test::TestStandby* standby = nullptr;  // named in EnderecoServidorLeitura
};

std::string porConsulta(const std::vector<long long>& depois, const std::vector<long long>& antes) {
    std::string out;
    for (size_t i = 0; i < depois.size(); ++i) {
        if (i > 0) out += ' ';
        out += std::to_string(depois[i] - antes[i]);
    }
    return out;
}

void roda(test::TestDatabase& database, const Cenario& cenario) {
    const db::ConnectionSettings s = database.settings();
    const int port = test::freePort();
    // Every session's long poll holds an HTTP worker while it waits, as a browser's does.
    const std::string leitura = cenario.standby ? "EnderecoServidorLeitura=" + cenario.standby->address(database.name()) + "\n" : "";
    test::ServerProcess server(test::configFor(s.address, s.user, s.password, port) + "ThreadsHTTP=300\nCacheConsultasSegundos=" +
                                   std::to_string(cenario.segundosCache) + "\n" + leitura,
                               port);
    // Nothing goes to a standby before the server's first check found it well.
    if (cenario.standby) std::this_thread::sleep_for(std::chrono::seconds(5));

    // One session alone, on rows nobody read yet: the time to beat.
    Sessao sozinha(port, kSessoes);
    const double umaSo = sozinha.abre();
    const auto lidasSozinha = Clock::now();

    std::vector<Sessao> sessoes;
    for (int i = 0; i < kSessoes; ++i) sessoes.emplace_back(port, i);
    // The crowd starts on rows nobody read yet, not on the lone session's.
    std::this_thread::sleep_until(lidasSozinha + std::chrono::seconds(cenario.segundosCache + 1));
    const std::vector<long long> antes = execucoes(database);
    const std::vector<long long> antesNa = cenario.standby ? execucoesNa(*cenario.standby, database) : std::vector<long long>{};
    const std::vector<double> abertura = multidao(sessoes, [](Sessao& x) { return x.abre(); });
    const std::vector<long long> aposAbrir = execucoes(database);
    const std::vector<double> refresh = multidao(sessoes, [](Sessao& x) { return x.atualiza("timer"); });
    const std::vector<long long> aposRefresh = execucoes(database);
    const std::vector<long long> aposNa = cenario.standby ? execucoesNa(*cenario.standby, database) : std::vector<long long>{};

    std::printf("%s\n", cenario.nome);
    std::printf("  one session alone                       %8.1f ms\n", umaSo);
    std::printf("  %d sessions open, median / p95        %8.1f / %8.1f ms   ratio to one session %.2f / %.2f (goal p95 < 3)\n",
                kSessoes, percentil(abertura, 0.5), percentil(abertura, 0.95), percentil(abertura, 0.5) / umaSo,
                percentil(abertura, 0.95) / umaSo);
    std::printf("  %d sessions refresh, median / p95     %8.1f / %8.1f ms   ratio to one session %.2f / %.2f\n", kSessoes,
                percentil(refresh, 0.5), percentil(refresh, 0.95), percentil(refresh, 0.5) / umaSo, percentil(refresh, 0.95) / umaSo);
    std::printf("  executions per distinct query on the primary, opening: %s; refreshing: %s (of %d sessions each)\n",
                porConsulta(aposAbrir, antes).c_str(), porConsulta(aposRefresh, aposAbrir).c_str(), kSessoes);
    if (cenario.standby)
        std::printf("  executions per distinct query on the standby, opening and refreshing: %s (goal: none on the primary)\n",
                    porConsulta(aposNa, antesNa).c_str());
}

}  // namespace

int main() {
    test::TestDatabase database("bench_crowd");
    preparaDashboard(database);
    std::printf("a crowd on one dashboard of %d queries of about 100 ms, over HTTP; the crowd arrives within %.1f s\n", kConsultas,
                std::chrono::duration<double>(kChegadas).count());
    test::TestStandby standby;
    standby.waitForReplay();
    const std::vector<Cenario> cenarios = {
        {"cache off (runs on their way still shared)", 0},
        {"cache on (30 s)", 30},
        {"cache on (30 s), one standby", 30, &standby},
    };
    for (const Cenario& c : cenarios) roda(database, c);
    return 0;
}
