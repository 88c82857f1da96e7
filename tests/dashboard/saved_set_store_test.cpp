// Storing a saved filter set on a real database: one default per user and
// dashboard (also when two saves meet, and where the company's user table is
// read-only or a view), a save that waited too long for another, the set and
// its values all or nothing, a long multi-select kept whole, and the panel's
// JSON read back in order.
#include <gtest/gtest.h>

#include <optional>
#include <future>
#include <thread>
#include <unistd.h>

#include "dashboard/saved_set_store.hpp"
#include "dashboard_view_fixture.hpp"
#include "web/errors.hpp"

namespace vbi::dashboard {
namespace {

class SavedSetStore : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = std::make_unique<test::TestDatabase>("saved_set_store");
        test::preparaDashboards(*database_);
    }
    long long conta(const std::string& sql) { return database_->db().open(sql).front()[0].asInt(); }
    long long conjuntos() { return conta("SELECT COUNT(*) FROM FILTRO_USUARIO"); }
    long long itens() { return conta("SELECT COUNT(*) FROM FILTRO_USUARIO_ITENS"); }

    std::unique_ptr<test::TestDatabase> database_;
};

// Ana (77) has the default "Sul" on dashboard 500, none on 501; Rui (88) none.
TEST_F(SavedSetStore, OnlyASecondDefaultOfTheSameUserAndDashboardIsRefusedNamingTheFirst) {
    const struct {
        const char* usuario;
        const char* dashboard;
        bool padrao;
        const char* recusadoPor;  // empty: stored
    } casos[] = {
        {"77", "500", true, "Sul"},
        {"77", "500", false, ""},  // a non-default set is always stored
        {"77", "501", true, ""},   // another dashboard
        {"88", "500", true, ""},   // another user
        {"88", "500", true, "Rui padrão"},  // the one just stored now refuses
    };
    for (const auto& c : casos) {
        const long long antes = conjuntos();
        const Gravacao g = gravaConjunto(database_->db(), {.usuario = c.usuario, .idDashboard = c.dashboard,
                                                           .descricao = std::string(c.usuario) == "88" ? "Rui padrão" : "Novo",
                                                           .padrao = c.padrao, .valores = {{"40", "2"}}});
        const std::string rotulo = std::string(c.usuario) + "/" + c.dashboard + (c.padrao ? " padrão" : "");
        EXPECT_EQ(g.gravado, std::string(c.recusadoPor).empty()) << rotulo;
        EXPECT_EQ(g.padraoExistente, c.recusadoPor) << rotulo;
        EXPECT_EQ(conjuntos(), antes + (g.gravado ? 1 : 0)) << rotulo;
    }
}

TEST_F(SavedSetStore, TwoDefaultsSavedAtOnceByOneUserLeaveOneAndTheOtherNamesIt) {
    // Every insert of a set waits at a gate the test holds, so the first save is
    // stopped before its commit while the second one runs its check.
    database_->exec("CREATE FUNCTION PORTAO() RETURNS TRIGGER AS $$ BEGIN PERFORM pg_advisory_xact_lock(4242); RETURN NEW; END $$ "
                    "LANGUAGE plpgsql");
    database_->exec("CREATE TRIGGER PORTAO AFTER INSERT ON FILTRO_USUARIO FOR EACH ROW EXECUTE FUNCTION PORTAO()");
    const auto esperando = [&](long long quantos) {
        while (conta("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'") <
               quantos)
            std::this_thread::yield();
    };
    const auto salva = [&](const char* descricao, Gravacao& resultado) {
        return std::thread([&, descricao] {
            resultado = gravaConjunto(database_->db(), {.usuario = "88", .idDashboard = "500", .descricao = descricao, .padrao = true});
        });
    };
    Gravacao primeiro, segundo;
    std::thread a, b;
    {
        db::Lease portao = database_->db().lease();
        portao->execute("SELECT pg_advisory_lock(4242)");
        a = salva("Primeiro", primeiro);
        esperando(1);
        b = salva("Segundo", segundo);
        esperando(2);
        portao->execute("SELECT pg_advisory_unlock(4242)");
    }
    a.join();
    b.join();
    EXPECT_TRUE(primeiro.gravado);
    EXPECT_FALSE(segundo.gravado);
    EXPECT_EQ(segundo.padraoExistente, "Primeiro");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FILTRO_USUARIO WHERE SEQ_PLA_USUARIO = '88' AND PADRAO = 1"), 1);
}

// The server's login may only read the company's users, or they are a view
// that cannot be locked row by row: a default is stored all the same.
TEST_F(SavedSetStore, ADefaultNeedsNoWriteRightOnTheCompanysUsers) {
    const std::string papel = "vbi_leitor_" + std::to_string(::getpid());
    const std::string senha = "leitor-" + std::to_string(::getpid());
    database_->exec("DROP ROLE IF EXISTS " + papel);
    database_->exec("CREATE ROLE " + papel + " LOGIN PASSWORD '" + senha + "'");
    database_->exec("GRANT SELECT ON USUARIOS TO " + papel);
    database_->exec("GRANT SELECT, INSERT ON FILTRO_USUARIO, FILTRO_USUARIO_ITENS TO " + papel);
    database_->exec("GRANT USAGE ON SEQUENCE SEQUENCIA_ID TO " + papel);
    db::ConnectionSettings leitor = database_->settings();
    leitor.user = papel;
    leitor.password = senha;
    const struct {
        const char* caso;
        std::vector<std::string> preparo;  // run before the save
        bool soLeitura;                    // saved through the read-only login, else the owner's
        const char* usuario;
    } casos[] = {
        {"a login that may only read USUARIOS", {}, true, "77"},
        {"USUARIOS is a view",
         {"ALTER TABLE USUARIOS RENAME TO USUARIOS_EMPRESA",
          "CREATE VIEW USUARIOS AS SELECT * FROM USUARIOS_EMPRESA UNION ALL SELECT * FROM USUARIOS_EMPRESA WHERE 1 = 0"},
         false, "88"},
    };
    for (const auto& c : casos) {
        for (const std::string& sql : c.preparo) database_->exec(sql);
        std::optional<db::Database> outro;
        if (c.soLeitura) outro.emplace(leitor, 1);
        db::Database& banco = c.soLeitura ? *outro : database_->db();
        try {
            EXPECT_TRUE(gravaConjunto(banco, {.usuario = c.usuario, .idDashboard = "501", .descricao = "Padrão", .padrao = true,
                                              .valores = {{"40", "1"}}})
                            .gravado)
                << c.caso;
        } catch (const web::UserError& e) {
            ADD_FAILURE() << c.caso << ": " << e.what();
        }
        // The second one still sees the first.
        EXPECT_EQ(gravaConjunto(banco, {.usuario = c.usuario, .idDashboard = "501", .descricao = "Outro", .padrao = true})
                      .padraoExistente,
                  "Padrão")
            << c.caso;
    }
    database_->exec("DROP OWNED BY " + papel);
    database_->exec("DROP ROLE " + papel);
}

// A default waits for another save of the same user and dashboard at most
// ten seconds, then says so and stores nothing.
TEST_F(SavedSetStore, ADefaultThatWaitedTooLongForAnotherSaysToTryAgain) {
    // The gate holds the first save without a time-out of its own.
    database_->exec("CREATE FUNCTION PORTAO() RETURNS TRIGGER AS $$ BEGIN PERFORM set_config('lock_timeout', '0', true); "
                    "PERFORM pg_advisory_xact_lock(4243); RETURN NEW; END $$ LANGUAGE plpgsql");
    database_->exec("CREATE TRIGGER PORTAO AFTER INSERT ON FILTRO_USUARIO FOR EACH ROW EXECUTE FUNCTION PORTAO()");
    db::Lease portao = database_->db().lease();
    portao->execute("SELECT pg_advisory_lock(4243)");
    Gravacao primeiro;
    std::thread preso([&] {
        primeiro = gravaConjunto(database_->db(), {.usuario = "88", .idDashboard = "500", .descricao = "Preso", .padrao = true});
    });
    while (conta("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'") < 1)
        std::this_thread::yield();
    try {
        gravaConjunto(database_->db(), {.usuario = "88", .idDashboard = "500", .descricao = "Atrasado", .padrao = true});
        ADD_FAILURE() << "stored while the other save held the default";
    } catch (const web::UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Outro filtro padrão desta dashboard está sendo salvo. Tente novamente em instantes.");
    }
    portao->execute("SELECT pg_advisory_unlock(4243)");
    preso.join();
    EXPECT_TRUE(primeiro.gravado);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FILTRO_USUARIO WHERE DESCRICAO = 'Atrasado'"), 0);
}

TEST_F(SavedSetStore, ASaveThatWaitsTooLongForALockGivesUpWithAMessage) {
    // Whatever the save waits for (another save's lock, a long transaction
    // over the table), it gives up after a while instead of holding on.
    const long long antes = conjuntos();
    db::Database outro(database_->settings(), 1);
    db::Lease trava = outro.lease();
    trava->execute("BEGIN");
    trava->execute("LOCK TABLE FILTRO_USUARIO IN ACCESS EXCLUSIVE MODE");
    auto salva = std::async(std::launch::async, [&] {
        return gravaConjunto(database_->db(), {.usuario = "77", .idDashboard = "501", .descricao = "Preso", .padrao = true});
    });
    const bool desistiu = salva.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    trava->execute("ROLLBACK");
    ASSERT_TRUE(desistiu) << "the save still waits for the lock";
    try {
        salva.get();
        ADD_FAILURE() << "stored while the table was locked";
    } catch (const web::UserError& e) {
        EXPECT_STREQ(e.what(), "Outra gravação de filtros deste usuário está em andamento. Tente novamente em instantes.");
    }
    EXPECT_EQ(conjuntos(), antes);
}

TEST_F(SavedSetStore, TheSetIsStoredWithItsValuesInOrderOrWithNoneWhenNoFilterIsSet) {
    const long long antes = conjuntos();
    gravaConjunto(database_->db(), {.usuario = "77", .idDashboard = "500", .descricao = "Vazio", .valores = {}});
    gravaConjunto(database_->db(), {.usuario = "77", .idDashboard = "500", .descricao = "Dois",
                                    .valores = {{"41", "texto"}, {"40", "'1','2'"}}});
    EXPECT_EQ(conjuntos(), antes + 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FILTRO_USUARIO_ITENS I JOIN FILTRO_USUARIO F ON F.ID = I.ID_FILTRO_USER "
                    "WHERE F.DESCRICAO = 'Vazio'"),
              0);
    const db::ResultSet rs = database_->db().open(
        "SELECT I.ID_DASHFILTROS, I.VALOR_FILTRO, F.PADRAO, F.SEQ_PLA_USUARIO FROM FILTRO_USUARIO_ITENS I "
        "JOIN FILTRO_USUARIO F ON F.ID = I.ID_FILTRO_USER WHERE F.DESCRICAO = 'Dois' ORDER BY I.ID");
    std::vector<std::string> lidos;
    for (const db::Row row : rs) lidos.push_back(row["ID_DASHFILTROS"].str() + "=" + row["VALOR_FILTRO"].str());
    EXPECT_EQ(lidos, (std::vector<std::string>{"41=texto", "40='1','2'"}));
    EXPECT_EQ(rs.front()["PADRAO"].asInt(), 0);
    EXPECT_EQ(rs.front()["SEQ_PLA_USUARIO"].str(), "77");
}

TEST_F(SavedSetStore, AFailureAnywhereLeavesNothingAndNamesTheDatabaseMessage) {
    const std::string muitoLongo(4001, '1');
    const struct {
        const char* caso;
        NovoConjunto novo;
        const char* mensagem;  // part of the database's message
    } casos[] = {
        {"no name", {.usuario = "77", .idDashboard = "501", .descricao = "", .padrao = true, .valores = {{"40", "1"}}},
         "descricao"},
        {"a failing second item",
         {.usuario = "77", .idDashboard = "501", .descricao = "Quebrado", .padrao = true, .valores = {{"40", "1"}, {"x", "2"}}},
         "numeric"},
        {"a value longer than the column",
         {.usuario = "77", .idDashboard = "501", .descricao = "Longo", .padrao = true, .valores = {{"40", "1"}, {"41", muitoLongo}}},
         "too long"},
    };
    const long long conjuntosAntes = conjuntos(), itensAntes = itens();
    for (const auto& c : casos) {
        try {
            gravaConjunto(database_->db(), c.novo);
            ADD_FAILURE() << c.caso << ": stored";
        } catch (const web::UserError& e) {
            const std::string texto = e.what();
            EXPECT_EQ(texto.rfind("Erro ao salvar filtro do usuario: '", 0), 0u) << c.caso << ": " << texto;
            EXPECT_NE(texto.find(c.mensagem), std::string::npos) << c.caso << ": " << texto;
            EXPECT_EQ(texto.back(), '\'') << c.caso;
        }
        EXPECT_EQ(conjuntos(), conjuntosAntes) << c.caso;
        EXPECT_EQ(itens(), itensAntes) << c.caso;
    }
    // None of the broken sets became the default: a new one still can.
    EXPECT_TRUE(gravaConjunto(database_->db(), {.usuario = "77", .idDashboard = "501", .descricao = "Padrão", .padrao = true}).gravado);
}

TEST_F(SavedSetStore, AMultiSelectWithNearlyTwoHundredLongKeysIsKeptWhole) {
    std::string chaves;
    for (int i = 0; i < 190; ++i) {
        if (i) chaves += ',';
        chaves += '\'';
        chaves += std::to_string(100000000000000000LL + i);
        chaves += '\'';
    }
    ASSERT_GT(chaves.size(), 3900u);
    ASSERT_TRUE(gravaConjunto(database_->db(), {.usuario = "77", .idDashboard = "501", .descricao = "Muitos", .valores = {{"40", chaves}}})
                    .gravado);
    EXPECT_EQ(database_->db().open("SELECT I.VALOR_FILTRO FROM FILTRO_USUARIO_ITENS I JOIN FILTRO_USUARIO F ON F.ID = I.ID_FILTRO_USER "
                                   "WHERE F.DESCRICAO = 'Muitos'")
                  .front()["VALOR_FILTRO"]
                  .str(),
              chaves);
}

TEST(SavedSetValues, ThePanelsJsonIsReadInOrderAndAnythingElseIsRefused) {
    using Pares = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(valoresDoJson(R"({"41":"Sul","40":"'1','7'","42":"01/02/2026"})"),
              (Pares{{"41", "Sul"}, {"40", "'1','7'"}, {"42", "01/02/2026"}}));
    EXPECT_EQ(valoresDoJson("{}"), Pares{});
    for (const char* ruim : {"", "[]", R"({"40":1})", "{", "null"}) EXPECT_THROW(valoresDoJson(ruim), web::UserError) << ruim;
}

}  // namespace
}  // namespace vbi::dashboard
