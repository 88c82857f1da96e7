// A page's queries run in the background: each distinct query once per open or
// refresh, all at once on their own connections, every widget of a query
// updated as it answers, a failing query's error in its own frames while the
// others load, no more handed to the pool at once than the session runs, and
// no pile-up when a refresh comes while a run is going; a run its page left is
// cancelled on the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "database/error.hpp"
#include "database/read_only_run.hpp"
#include "server/main_module.hpp"
#include "support/company.hpp"
#include "web/background_work.hpp"
#include "web/session_store.hpp"
#include "widgets/widget_host.hpp"

namespace vbi::widgets {
namespace {

class TfmPagina : public web::Screen {
public:
    std::string render(web::Context&) override { return {}; }
};

class BackgroundQueries : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("widgets_background");
        test::preparaEmpresa(*database_, {{"77", "ANA", "a", "3"}});
        for (const char* sql : {
                 "INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (100, 'Comercial')",
                 "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES"
                 " (1, 'Vendas', 100, 'SELECT * FROM (VALUES (''Sul'', 10), (''Norte'', 20)) AS T (REGIAO, VALOR) WHERE REGIAO LIKE :REGIAO'),"
                 " (2, 'Lenta', 100, 'SELECT 1 AS VALOR FROM pg_sleep(1)'),"
                 " (3, 'Outra lenta', 100, 'SELECT 2 AS VALOR FROM pg_sleep(1)'),"
                 " (4, 'Quebrada', 100, 'SELECT VALOR FROM TABELA_QUE_NAO_EXISTE'),"
                 " (5, 'Vazia', 100, 'SELECT 1 AS VALOR WHERE 1 = 0'),"
                 " (6, 'Longa', 100, 'SELECT 1 AS VALOR FROM pg_sleep(5)'),"
                 " (7, 'Escreve', 100, 'SELECT nextval(''SEQUENCIA_ID'') AS VALOR'),"
                 " (8, 'Trava', 100, 'SELECT 1 AS VALOR FROM (SELECT pg_advisory_lock(4242), pg_advisory_lock_shared(4243)) AS T'),"
                 " (9, 'Oracle', 100, 'SELECT NVL(CAST(NULL AS INTEGER), 7) AS VALOR FROM DUAL WHERE CAST(''31/01/2026'' AS DATE) IS NOT NULL'),"
                 " (10, 'Encerra', 100, 'SELECT CAST(pg_terminate_backend(pid) AS INTEGER) AS VALOR FROM pg_stat_activity"
                 "   WHERE application_name = ''vbi-alvo'''),"
                 " (11, 'SMTP', 100, 'SELECT COUNT(*) AS VALOR FROM PARAMETROS_BI'),"
                 " (12, 'Sessoes', 100, 'SELECT COUNT(*) AS VALOR FROM SESSION_CONTROL'),"
                 " (13, 'Celulares', 100, 'SELECT COUNT(*) AS VALOR FROM USER_DEVICE'),"
                 " (14, 'Usuarios', 100, 'SELECT COUNT(*) AS VALOR FROM USUARIOS'),"
                 " (15, 'Catalogo', 100, 'SELECT COUNT(*) AS VALOR FROM CADCONSULTA'),"
                 " (16, 'Nova', 100, 'SELECT COUNT(*) AS VALOR FROM TABELA_NOVA')",
                 "INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA, TP_INDICADOR) VALUES"
                 " (40, 'Vendas', 1, 100, 'Card'), (41, 'Vendas de novo', 1, 100, 'Card'), (42, 'Lenta', 2, 100, 'Card'),"
                 " (43, 'Outra lenta', 3, 100, 'Card'), (44, 'Quebrada', 4, 100, 'Card'), (45, 'Vazia', 5, 100, 'Card'),"
                 " (46, 'Longa', 6, 100, 'Card'), (47, 'Escreve', 7, 100, 'Card'), (48, 'Trava', 8, 100, 'Card'),"
                 " (49, 'Oracle', 9, 100, 'Card'), (50, 'Encerra', 10, 100, 'Card'), (51, 'SMTP', 11, 100, 'Card'),"
                 " (52, 'Sessoes', 12, 100, 'Card'), (53, 'Celulares', 13, 100, 'Card'), (54, 'Usuarios', 14, 100, 'Card'),"
                 " (55, 'Catalogo', 15, 100, 'Card'), (56, 'Nova', 16, 100, 'Card')",
                 "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO)"
                 " SELECT ID + 10, ID, 'VALOR', 'Valor', 'INTEIRO', 10 FROM CADCONSULTA",
                 "INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, ATIVA_FILTRO_TABELA, ID_ORDENACAO)"
                 " SELECT ID + 100, ID, 'VALOR', 1, NULL, 0, 10 FROM CADINDICADOR",
             })
            database_->exec(sql);
    }
    static void TearDownTestSuite() { delete database_; }

    void SetUp() override {
        sessao_ = store_.create({"127.0.0.1", "teste"});
        sessao_->values.UsuarioLogado = "77";
        tela_ = sessao_->adopt(std::make_unique<TfmPagina>(), "TfmPagina", web::Placement::Tab, "", nullptr, std::nullopt).id();
        host_ = std::make_unique<WidgetHost>(tela_);
    }

    // Drives the host as a request does: under the session's lock, with its own answer.
    template <class F>
    web::Commands pede(F&& f) {
        std::lock_guard lock(sessao_->mutex());
        web::Commands resposta;
        web::Context ctx(*sessao_, {*banco_, config_, module_, &trabalhos_}, resposta);
        f(ctx);
        return resposta;
    }
    std::vector<Widget*> abre(std::initializer_list<const char*> ids) {
        std::vector<Widget*> out;
        pede([&](web::Context& ctx) {
            for (const char* id : ids) out.push_back(host_->abreIndicador(ctx, *leIndicador(database_->db(), id), {.geometria = {}, .movel = false, .semDados = true}));
        });
        return out;
    }
    // What the completions sent, once every run landed.
    nlohmann::json chegadas() {
        nlohmann::json todos = nlohmann::json::array();
        for (;;) {
            web::SaidaSegundoPlano::Entrega e = sessao_->segundoPlano.aguarda(std::chrono::steady_clock::now() + std::chrono::seconds(30));
            for (const nlohmann::json& c : e.comandos.list()) todos.push_back(c);
            if (!e.pendente) return todos;
        }
    }
    static std::vector<std::string> widgetsCom(const nlohmann::json& comandos, const std::string& op, const std::string& estado = "") {
        std::vector<std::string> ids;
        for (const nlohmann::json& c : comandos)
            if (c["cmd"] == "widget" && c["op"] == op && (estado.empty() || c["data"]["estado"] == estado)) ids.push_back(c["id"]);
        return ids;
    }
    static std::vector<std::string> ids(const std::vector<Widget*>& widgets) {
        std::vector<std::string> out;
        for (const Widget* w : widgets) out.push_back(w->elementId());
        return out;
    }

    // The advisory locks held now in the test's database, by connections in that state.
    static long long travasConsultivas(const char* estadoConexao) {
        db::Query q("SELECT count(*) AS N FROM pg_locks L JOIN pg_stat_activity A ON A.pid = L.pid"
                    " WHERE L.locktype = 'advisory' AND A.datname = current_database() AND A.state = :ESTADO");
        return database_->db().open(q.text("ESTADO", estadoConexao)).row(0)["N"].asInt();
    }
    // The texts of the error states the widget got.
    static std::vector<std::string> errosDe(const nlohmann::json& comandos, const Widget& widget) {
        std::vector<std::string> textos;
        for (const nlohmann::json& c : comandos)
            if (c["cmd"] == "widget" && c["op"] == "estado" && c["data"]["estado"] == "erro" && c["id"] == widget.elementId())
                textos.push_back(c["data"]["texto"]);
        return textos;
    }

    static test::TestDatabase* database_;
    db::Database* banco_ = &database_->db();  // the pools the page's requests use
    ServerConfig config_;
    MainModule module_;
    web::SessionStore store_{web::SessionLimits{}, std::chrono::milliseconds(10000)};
    // No room to wait in the session's queue: a page hands the pool no more
    // queries than the session runs at once.
    web::TrabalhosSegundoPlano trabalhos_{{database_->db(), config_, module_}, 4, 1, 4};
    std::shared_ptr<web::Session> sessao_;
    std::string tela_;
    std::unique_ptr<WidgetHost> host_;
};

test::TestDatabase* BackgroundQueries::database_ = nullptr;

TEST_F(BackgroundQueries, EachDistinctQueryRunsOnceAndEveryWidgetOnItIsUpdated) {
    const std::vector<Widget*> w = abre({"40", "41", "45"});
    const std::string vazio = w[2]->elementId();
    ASSERT_EQ(host_->queries().size(), 2u);
    int terminou = 0;  // once per call, when its last query landed
    host_->aoTerminarExecucoes = [&](web::Context&) { ++terminou; };
    const web::Commands agora = pede([&](web::Context& ctx) { host_->executaTodasEmSegundoPlano(ctx); });
    EXPECT_EQ(widgetsCom(agora.list(), "estado", "carregando"), ids(w)) << "every widget shows its loading state at once";
    const nlohmann::json chegou = chegadas();
    EXPECT_EQ(widgetsCom(chegou, "update").size(), 3u);
    EXPECT_EQ(widgetsCom(chegou, "estado", "vazio"), std::vector<std::string>{vazio});
    EXPECT_EQ(w[0]->dados(), "[\"10\"]");
    EXPECT_EQ(terminou, 1);
    const web::Commands reinicio = pede([&](web::Context& ctx) { host_->iniciaTodos(ctx); });
    EXPECT_EQ(widgetsCom(reinicio.list(), "estado", "vazio"), std::vector<std::string>{vazio}) << "a page drawn again";

    // Opening ran each query once; a refresh runs each once more, and a second
    // refresh while the first is still going adds nothing.
    for (const auto& q : host_->queries()) EXPECT_EQ(q->execucoes(), 1) << q->nome();
    pede([&](web::Context& ctx) {
        host_->executaTodasEmSegundoPlano(ctx);
        host_->executaEmSegundoPlano(ctx, {w[0]->query(), w[1]->query(), w[0]->query()});
    });
    chegadas();
    for (const auto& q : host_->queries()) EXPECT_EQ(q->execucoes(), 2) << q->nome();

    // A filter set while a run is going: the rows of the old statement are
    // dropped as they land and the query runs once more with the new one.
    QueryIndicador& vendas = *w[0]->query();
    pede([&](web::Context& ctx) {
        host_->executaTodasEmSegundoPlano(ctx);
        vendas.query().text("REGIAO", "Norte");
        host_->executaTodasEmSegundoPlano(ctx);
    });
    const nlohmann::json filtrado = chegadas();
    EXPECT_EQ(vendas.execucoes(), 4);
    EXPECT_EQ(vendas.linhas().size(), 1);
    EXPECT_EQ(w[0]->dados(), "[\"20\"]");
    EXPECT_EQ(widgetsCom(filtrado, "update").size(), 3u) << "each widget updated once, with the rows of the new statement";
    EXPECT_EQ(terminou, 3);
}

TEST_F(BackgroundQueries, MoreQueriesThanTheSessionRunsAtOnceWaitOnThePageAndAllLoad) {
    const std::vector<Widget*> w = abre({"40", "42", "43", "45", "44", "47"});  // six distinct queries, two of them failing
    int terminou = 0;
    host_->aoTerminarExecucoes = [&](web::Context&) { ++terminou; };
    pede([&](web::Context& ctx) { host_->executaTodasEmSegundoPlano(ctx); });
    const nlohmann::json chegou = chegadas();
    for (const nlohmann::json& c : chegou) {
        if (c["cmd"] == "widget" && c["op"] == "estado") {
            EXPECT_NE(c["data"].value("texto", ""), web::TrabalhosSegundoPlano::kFilaCheia);
        }
    }
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(w[i]->query()->aberta()) << w[i]->titulo;
    EXPECT_EQ(widgetsCom(chegou, "estado", "erro").size(), 2u);
    EXPECT_EQ(terminou, 1);
}

TEST_F(BackgroundQueries, SlowQueriesRunAtTheSameTimeOnTheirOwnConnections) {
    abre({"42", "43"});
    const auto inicio = std::chrono::steady_clock::now();
    pede([&](web::Context& ctx) { host_->executaTodasEmSegundoPlano(ctx); });
    // The page's lock is free while the database works.
    std::unique_lock livre(sessao_->mutex(), std::try_to_lock);
    EXPECT_TRUE(livre.owns_lock());
    if (livre) livre.unlock();
    long long juntas = 0;
    while (sessao_->segundoPlano.pendente() && juntas < 2) {
        juntas = std::max(juntas, database_->db().open(db::Query(
            "SELECT count(*) AS N FROM pg_stat_activity WHERE datname = current_database() AND state = 'active'"
            " AND query LIKE '%FROM pg_sleep(1)%' AND pid <> pg_backend_pid()")).row(0)["N"].asInt());
    }
    chegadas();
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    std::printf("two queries of 1 s each, in the background: %.2f s (serial would take 2 s)\n", segundos);
    EXPECT_EQ(juntas, 2) << "the two queries never ran at the same time";
    for (const auto& widget : host_->widgets()) EXPECT_TRUE(widget->query()->aberta());
}

TEST_F(BackgroundQueries, AFailingQueryShowsItsErrorInItsOwnFramesAndTheOthersLoad) {
    // The dashboards' own time-out applies, not the one of the analysts' test runs.
    config_.values["TEMPOLIMITEDASHBOARD"] = "1";
    config_.values["TEMPOLIMITETESTESQL"] = "30";
    const std::vector<Widget*> w = abre({"44", "40", "44", "46", "47"});
    pede([&](web::Context& ctx) { host_->executaTodasEmSegundoPlano(ctx); });
    const nlohmann::json chegou = chegadas();
    EXPECT_EQ(widgetsCom(chegou, "update"), std::vector<std::string>{w[1]->elementId()});
    std::vector<std::string> comErro = widgetsCom(chegou, "estado", "erro");  // in the order the runs landed
    std::vector<std::string> falhos = {w[0]->elementId(), w[2]->elementId(), w[3]->elementId(), w[4]->elementId()};
    std::sort(comErro.begin(), comErro.end());
    std::sort(falhos.begin(), falhos.end());
    EXPECT_EQ(comErro, falhos);
    std::vector<std::string> growls;
    for (const nlohmann::json& c : chegou) {
        if (c["cmd"] == "growl") growls.push_back(c["kind"].get<std::string>() + " " + c["text"].get<std::string>());
        if (c["cmd"] == "widget" && c["op"] == "estado" && c["data"]["estado"] == "erro") {
            EXPECT_TRUE(c["data"]["texto"].get<std::string>().starts_with("Erro ao abrir query do indicador: ")) << c.dump();
        }
    }
    ASSERT_EQ(growls.size(), 3u) << "one growl per failing query";
    // A missing table, the time-out, and a query that tries to write (dashboards only read).
    for (const char* causa : {"tabela_que_nao_existe", "tempo limite de 1 s excedido", "nextval"}) {
        const auto achado = std::find_if(growls.begin(), growls.end(), [&](const std::string& g) { return g.find(causa) != std::string::npos; });
        ASSERT_NE(achado, growls.end()) << causa;
        EXPECT_TRUE(achado->starts_with("error Erro ao abrir query do indicador: ")) << *achado;
    }
}

TEST_F(BackgroundQueries, AQueryThatTakesSessionLocksLeavesNoneOnAnIdleConnection) {
    const std::vector<Widget*> w = abre({"48"});
    pede([&](web::Context& ctx) { host_->executaTodasEmSegundoPlano(ctx); });
    chegadas();
    ASSERT_EQ(w[0]->dados(), "[\"1\"]");
    EXPECT_EQ(travasConsultivas("idle"), 0) << "a lock taken by the query outlived it on a pooled connection";

    // The connection that ran it serves the next query with the session's own
    // settings back: orafce's functions on the path, dates read day first.
    const std::vector<Widget*> depois = abre({"49"});
    pede([&](web::Context& ctx) { host_->executaEmSegundoPlano(ctx, {depois[0]->query()}); });
    const nlohmann::json chegou = chegadas();
    EXPECT_TRUE(errosDe(chegou, *depois[0]).empty()) << chegou.dump();
    EXPECT_EQ(depois[0]->dados(), "[\"7\"]");
}

TEST_F(BackgroundQueries, UnderTheAnalystsLoginTheServersConnectionsAndSecretsAreOutOfReach) {
    const std::string login = database_->name() + "_consultas";
    test::criaLoginConsultas(*database_, login, "senha-das-consultas");
    database_->exec("CREATE TABLE TABELA_NOVA (VALOR INTEGER)");  // a company table added after the grants
    db::ConnectionSettings analistas = database_->settings();
    analistas.user = login;
    analistas.password = "senha-das-consultas";
    db::Database comLogin(database_->settings(), 2, {.login = analistas, .size = 2});
    banco_ = &comLogin;
    // A connection of the server's own login, the one an analyst would end.
    db::Database servidor(database_->settings(), 1);
    db::Lease alvo = servidor.lease();
    alvo->execute("SET application_name = 'vbi-alvo'");

    struct Caso {
        const char* indicador;
        const char* consulta;
        bool recusada;
    };
    const std::vector<Caso> casos = {
        {"50", "Encerra", true},   {"51", "SMTP", true},      {"52", "Sessoes", true}, {"53", "Celulares", true},
        {"54", "Usuarios", false}, {"55", "Catalogo", false}, {"56", "Nova", false},
    };
    std::vector<Widget*> w;
    pede([&](web::Context& ctx) {
        for (const Caso& c : casos)
            w.push_back(host_->abreIndicador(ctx, *leIndicador(database_->db(), c.indicador), {.geometria = {}, .movel = false, .semDados = true}));
        host_->executaTodasEmSegundoPlano(ctx);
    });
    const nlohmann::json chegou = chegadas();
    for (size_t i = 0; i < casos.size(); ++i) {
        const std::vector<std::string> erros = errosDe(chegou, *w[i]);
        if (!casos[i].recusada) {
            EXPECT_TRUE(erros.empty()) << casos[i].consulta << ": " << chegou.dump();
            continue;
        }
        // The database's own words, as the same statement gets them under that login.
        std::string mensagem;
        try {
            db::executaSomenteLeitura(comLogin, w[i]->query()->query(), 5);
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.sqlstate(), "42501") << casos[i].consulta << ": " << e.what();
            mensagem = e.what();
        }
        ASSERT_FALSE(mensagem.empty()) << casos[i].consulta << " ran under the analysts' login";
        EXPECT_EQ(erros, std::vector<std::string>{"Erro ao abrir query do indicador: " + mensagem}) << casos[i].consulta;
    }
    EXPECT_NO_THROW(alvo->execute("SELECT 1")) << "the server's connection was ended";
}

TEST_F(BackgroundQueries, RunsThatLandAfterTheirHostOrScreenLeftDoNothing) {
    for (const bool fechaTela : {false, true}) {
        SetUp();
        abre({"42"});
        pede([&](web::Context& ctx) {
            host_->executaTodasEmSegundoPlano(ctx);
            if (fechaTela) ctx.close(*sessao_->find(tela_));
            else host_.reset();
        });
        EXPECT_TRUE(chegadas().empty()) << (fechaTela ? "screen closed" : "host freed");
    }
}

// The page's hold on its runs: once nobody waits for a statement, the database
// stops it instead of running it to the dashboards' time-out.
TEST_F(BackgroundQueries, AQueryNobodyWaitsForAnyMoreIsCancelledOnTheDatabase) {
    const auto rodando = [] {
        return database_->db().open(db::Query(
            "SELECT count(*) AS N FROM pg_stat_activity WHERE datname = current_database() AND state = 'active'"
            " AND query LIKE '%FROM pg_sleep(5)%' AND pid <> pg_backend_pid()")).row(0)["N"].asInt();
    };
    for (const bool liberaHost : {true, false}) {
        SetUp();
        const std::vector<Widget*> w = abre({"46"});
        pede([&](web::Context& ctx) { host_->executaTodasEmSegundoPlano(ctx); });
        const auto inicio = std::chrono::steady_clock::now();
        while (rodando() == 0 && std::chrono::steady_clock::now() - inicio < std::chrono::seconds(3))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(rodando(), 1);
        pede([&](web::Context& ctx) {
            if (liberaHost) host_.reset();
            else host_->fecha(ctx, *w[0]);
        });
        const auto saida = std::chrono::steady_clock::now();
        while (rodando() > 0 && std::chrono::steady_clock::now() - saida < std::chrono::seconds(3))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(rodando(), 0) << (liberaHost ? "host freed" : "its widget closed") << ": the statement runs on for nobody";
        chegadas();
    }
}

}  // namespace
}  // namespace vbi::widgets
