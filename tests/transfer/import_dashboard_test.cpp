// A dashboard file read into a second installation: a copy under new IDs with
// every reference translated, an update in place with its report, and files
// that must write nothing (damaged, or carrying SQL in a number).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "navigation/menu.hpp"
#include "support/company.hpp"
#include "transfer/export_dashboard.hpp"
#include "transfer/import_dashboard.hpp"
#include "transfer_fixture.hpp"

namespace vbi::transfer {
namespace {

class ImportDashboard : public ::testing::Test {
protected:
    void SetUp() override {
        origem_ = std::make_unique<test::TestDatabase>("import_origem");
        test::preparaEmpresa(*origem_, {});
        test::semeiaPaineis(*origem_);
        destino_ = std::make_unique<test::TestDatabase>("import_destino");
        test::preparaEmpresa(*destino_, {});
        nav::criaMenuPadrao(destino_->db(), [](const std::string& erro) { FAIL() << erro; });  // as at a first login
    }
    std::string arquivo(test::TestDatabase& banco, long long id, bool exportaId) {
        return exportaPainel(banco.db(), id, exportaId).value().texto;
    }
    std::string um(const std::string& sql) {
        const auto rs = destino_->db().open(sql);
        return rs.empty() ? "<nenhum>" : rs.front()[0].str();
    }
    long long conta(const std::string& tabela) { return std::stoll(um("SELECT COUNT(*) FROM " + tabela)); }
    std::unique_ptr<test::TestDatabase> origem_, destino_;
};

TEST_F(ImportDashboard, ACopyTranslatesEveryReferenceAndKeepsValuesAsTheyWere) {
    const auto r = importaPainel(destino_->db(), "77", arquivo(*origem_, 60, false), "");
    ASSERT_TRUE(r.criou);
    EXPECT_EQ(r.nomeDashboard, "Vendas/Mês");
    const std::string d = std::to_string(r.idDashboard);
    EXPECT_EQ(um("SELECT DESCRICAO FROM CADDASHBOARD WHERE ID = " + d), "Vendas/Mês");
    const struct {
        const char* tabela;
        long long linhas;
    } contagens[] = {{"CADCATEGORIA", 3}, {"CADCONSULTA", 2}, {"CONSULTACAMPO", 2}, {"CADINDICADOR", 4},
                     {"CADINDICADOR_ITENS", 2}, {"IND_ITENS_PARAM", 2}, {"DASHFILTROS", 1}, {"DASHINDICADOR", 3}};
    for (const auto& c : contagens) EXPECT_EQ(conta(c.tabela), c.linhas) << c.tabela;

    // The drill-down chain and the shared target point at the copies; the
    // target's series came with it.
    const auto porNome = [&](const char* nome) { return um(std::string("SELECT ID FROM CADINDICADOR WHERE DESCRICAO = '") + nome + "'"); };
    EXPECT_EQ(um("SELECT ID_IND_DRILLDOWN FROM CADINDICADOR WHERE DESCRICAO = 'Total'"), porNome("Meio"));
    EXPECT_EQ(um("SELECT ID_IND_DRILLDOWN FROM CADINDICADOR WHERE DESCRICAO = 'Meio'"), porNome("Detalhe"));
    EXPECT_EQ(um("SELECT ID_IND_DRILLDOWN FROM CADINDICADOR WHERE DESCRICAO = 'Outro'"), porNome("Detalhe"));
    EXPECT_EQ(um("SELECT SERIE FROM CADINDICADOR_ITENS WHERE ID_INDICADOR = " + porNome("Detalhe")), "2");
    // The real-time filter's widget points at the copied filter.
    EXPECT_EQ(um("SELECT ID_INDICADOR FROM DASHINDICADOR WHERE IND_FILTRO = 1"), um("SELECT ID FROM DASHFILTROS"));
    EXPECT_EQ(um("SELECT ID_DASHBOARD FROM DASHFILTROS"), d);
    // Values: decimals, NULL, markers in query texts, the fields' order.
    EXPECT_EQ(um("SELECT VALOR_INI::text || '|' || COALESCE(VALOR_FIM::text, 'NULL') FROM IND_ITENS_PARAM WHERE TIPO = 'FAIXA'"),
              "1.50|NULL");
    EXPECT_EQ(um("SELECT QUERY FROM CADCONSULTA WHERE DESCRICAO = 'Vendas'"), "SELECT *\nFROM V WHERE A = :A &F");
    EXPECT_EQ(um("SELECT ID_ORDENACAO FROM CONSULTACAMPO WHERE CAMPO = 'VALOR'"), "1");
    // Its menu option, granted to the importing user.
    EXPECT_EQ(um("SELECT MO.NOME_OPCAO FROM MENU_OPCOES MO, MENU_ITENS MI WHERE MI.ID_MENUOPCAO = MO.ID"
                 " AND MI.SEQ_PLA_USUARIO = '77' AND MO.ID_DASHBOARD = " + d),
              "Vendas/Mês");
}

TEST_F(ImportDashboard, TwoCopiesAreIndependentAndANewNameGoesToDashboardAndOption) {
    const std::string texto = arquivo(*origem_, 60, false);
    const auto primeira = importaPainel(destino_->db(), "77", texto, "");
    const auto segunda = importaPainel(destino_->db(), "77", texto, "Vendas Sul");
    EXPECT_NE(primeira.idDashboard, segunda.idDashboard);
    EXPECT_EQ(conta("CADINDICADOR"), 8);
    EXPECT_EQ(um("SELECT DESCRICAO FROM CADDASHBOARD WHERE ID = " + std::to_string(segunda.idDashboard)), "Vendas Sul");
    EXPECT_EQ(um("SELECT NOME_OPCAO FROM MENU_OPCOES WHERE ID_DASHBOARD = " + std::to_string(segunda.idDashboard)), "Vendas Sul");
    EXPECT_EQ(conta("MENU_OPCOES WHERE ID_DASHBOARD IS NOT NULL"), 2);
}

TEST_F(ImportDashboard, TwoImportsByOneUserAtOnceEachKeepTheirOwnTranslation) {
    const std::string texto = arquivo(*origem_, 60, false);
    std::vector<ResultadoImportacao> r(2);
    std::vector<std::thread> importacoes;
    for (int i = 0; i < 2; ++i)
        importacoes.emplace_back([&, i] { r[i] = importaPainel(destino_->db(), "77", texto, "Cópia " + std::to_string(i)); });
    for (auto& t : importacoes) t.join();
    EXPECT_EQ(conta("CADINDICADOR"), 8);
    // The translation rows are those of one import, the later one: the two took turns.
    EXPECT_EQ(conta("IMPORTADASH WHERE SEQ_PLA_USUARIO = '77'"), 3 + 1 + 2 + 2 + 4 + 2 + 1 + 3);
    // Every widget of each copy points at an indicator or filter of that copy's own batch.
    for (const auto& copia : r) {
        const std::string d = std::to_string(copia.idDashboard);
        EXPECT_EQ(um("SELECT COUNT(*) FROM DASHINDICADOR WHERE ID_DASHBOARD = " + d), "3");
        EXPECT_EQ(um("SELECT COUNT(*) FROM DASHINDICADOR DI, DASHFILTROS DF WHERE DI.IND_FILTRO = 1 AND DF.ID = DI.ID_INDICADOR"
                     " AND DF.ID_DASHBOARD = DI.ID_DASHBOARD AND DI.ID_DASHBOARD = " + d),
                  "1");
    }
    // And each drill-down stays within its copy: no two copies share a target.
    EXPECT_EQ(um("SELECT COUNT(DISTINCT ID_IND_DRILLDOWN) FROM CADINDICADOR WHERE ID_IND_DRILLDOWN IS NOT NULL"), "4");
}

TEST_F(ImportDashboard, AMenuOptionThatCannotBeWrittenDoesNotUndoTheImport) {
    for (const char* tabela : {"MENU_ITENS", "MENU_OPCOES", "MENUS"}) destino_->exec(std::string("DELETE FROM ") + tabela);
    const auto r = importaPainel(destino_->db(), "77", arquivo(*origem_, 60, false), "");
    EXPECT_EQ(um("SELECT DESCRICAO FROM CADDASHBOARD WHERE ID = " + std::to_string(r.idDashboard)), "Vendas/Mês");
    EXPECT_EQ(conta("CADINDICADOR"), 4);
    EXPECT_EQ(conta("MENU_OPCOES"), 0);
}

TEST_F(ImportDashboard, InPlaceUpdatesWhatItFindsReportsTheRestAndRenamesTheOption) {
    const auto copia = importaPainel(destino_->db(), "77", arquivo(*origem_, 60, false), "");
    auto json = nlohmann::json::parse(arquivo(*destino_, copia.idDashboard, true));
    json["DESCRICAO"] = "Vendas por mês";
    json["CADINDICADOR"][0]["DESCRICAO"] = "Total geral";
    json["CADCATEGORIA"][0]["IDEXPORTA"] = "99999";  // not in this installation
    for (auto& campo : json["CONSULTACAMPO"])
        if (campo["CAMPO"] == "VALOR") campo["ID_ORDENACAO"] = "30";
    const auto r = importaPainel(destino_->db(), "77", json.dump(), "ignorado");
    EXPECT_FALSE(r.criou);
    const std::string d = std::to_string(copia.idDashboard);
    EXPECT_EQ(um("SELECT DESCRICAO FROM CADDASHBOARD WHERE ID = " + d), "Vendas por mês");
    EXPECT_EQ(um("SELECT NOME_OPCAO FROM MENU_OPCOES WHERE ID_DASHBOARD = " + d), "Vendas por mês");
    EXPECT_EQ(um("SELECT COUNT(*) FROM CADINDICADOR WHERE DESCRICAO = 'Total geral'"), "1");
    EXPECT_EQ(um("SELECT ID_ORDENACAO FROM CONSULTACAMPO WHERE CAMPO = 'VALOR'"), "30");
    EXPECT_EQ(conta("CADDASHBOARD"), 1);
    const auto tem = [&](const std::string& trecho) {
        for (const auto& linha : r.relato)
            if (linha.find(trecho) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(tem("CADCATEGORIA 99999: não encontrado")) << nlohmann::json(r.relato).dump();
    EXPECT_TRUE(tem("CADDASHBOARD " + d + ": atualizado (\"Vendas/Mês\" para \"Vendas por mês\")")) << nlohmann::json(r.relato).dump();
}

// Files other writers give: one that repeats a shared drill-down target with
// its items and ranges (each object copied once, the series stay with it), and
// an older one whose rows lack the members added since (they read as empty).
TEST_F(ImportDashboard, RepeatedObjectsAreCopiedOnceAndMissingMembersReadAsEmpty) {
    const auto repete = [](nlohmann::json& json, const char* lista, const char* id) {
        for (const auto& o : nlohmann::json(json[lista]))
            if (o["ID"] == id) json[lista].push_back(o);
    };
    auto json = nlohmann::json::parse(arquivo(*origem_, 60, false));
    repete(json, "CADINDICADOR", "32");
    repete(json, "CADINDICADOR_ITENS", "41");
    repete(json, "IND_ITENS_PARAM", "51");
    for (auto& item : json["CADINDICADOR_ITENS"]) {
        item.erase("ATIVA_MEMO");
        item.erase("ID_ORDENACAO");
    }
    importaPainel(destino_->db(), "77", json.dump(), "");
    for (const auto& [tabela, linhas] : {std::pair<const char*, long long>{"CADINDICADOR", 4}, {"CADINDICADOR_ITENS", 2}, {"IND_ITENS_PARAM", 2}})
        EXPECT_EQ(conta(tabela), linhas) << tabela;
    EXPECT_EQ(um("SELECT IT.SERIE || '|' || P.TIPO FROM CADINDICADOR I, CADINDICADOR_ITENS IT, IND_ITENS_PARAM P"
                 " WHERE IT.ID_INDICADOR = I.ID AND P.ID_IND_ITENS = IT.ID AND I.DESCRICAO = 'Detalhe'"),
              "2|IGUAL");
    EXPECT_EQ(um("SELECT STRING_AGG(ATIVA_MEMO || '|' || COALESCE(ID_ORDENACAO::text, 'NULL'), ',') FROM CADINDICADOR_ITENS"),
              "0|NULL,0|NULL");
}

// A copy's drill-down target that the file does not carry is left empty: the
// same ID here names an unrelated indicator, which keeps its own target.
TEST_F(ImportDashboard, ADrillDownTargetTheFileLacksIsLeftEmptyAndIndicatorsAlreadyHereKeepTheirs) {
    destino_->exec("INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (1, 'Daqui')");
    destino_->exec("INSERT INTO CADCONSULTA (ID, DESCRICAO, QUERY, ID_CATEGORIA) VALUES (1, 'Daqui', 'SELECT 1', 1)");
    destino_->exec("INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA, DRILLDOWN, ID_IND_DRILLDOWN)"
                   " VALUES (31, 'Daqui', 1, 1, 1, 99), (99, 'Alvo daqui', 1, 1, 0, NULL)");
    destino_->exec("SELECT setval('sequencia_id', 1000)");
    auto json = nlohmann::json::parse(arquivo(*origem_, 60, false));
    auto& indicadores = json["CADINDICADOR"];
    for (auto it = indicadores.begin(); it != indicadores.end();)
        it = (*it)["ID"] == "31" ? indicadores.erase(it) : it + 1;  // "Total" drills to 31, which the file now lacks
    importaPainel(destino_->db(), "77", json.dump(), "");
    EXPECT_EQ(um("SELECT COALESCE(ID_IND_DRILLDOWN::text, 'NULL') FROM CADINDICADOR WHERE DESCRICAO = 'Total'"), "NULL");
    EXPECT_EQ(um("SELECT ID_IND_DRILLDOWN FROM CADINDICADOR WHERE ID = 31"), "99");
    EXPECT_EQ(um("SELECT ID_IND_DRILLDOWN FROM CADINDICADOR WHERE DESCRICAO = 'Outro'"),
              um("SELECT ID FROM CADINDICADOR WHERE DESCRICAO = 'Detalhe'"));
}

// A file written before places of deleted cards were left out: the copy takes
// the rest and names each place it left out.
TEST_F(ImportDashboard, AnOlderFileWithPlacesOfDeletedCardsIsCopiedWithoutThem) {
    auto json = nlohmann::json::parse(arquivo(*origem_, 60, false));
    nlohmann::json& lugares = json["DASHINDICADOR"];
    const struct {
        const char *id, *cartao, *filtro;
    } perdidos[] = {{"73", "81", "1"}, {"74", "39", "0"}};
    for (const auto& p : perdidos) {
        nlohmann::json lugar = lugares[0];
        lugar["ID"] = p.id;
        lugar["ID_INDICADOR"] = p.cartao;
        lugar["IND_FILTRO"] = p.filtro;
        lugares.push_back(lugar);
    }
    const auto r = importaPainel(destino_->db(), "77", json.dump(), "");
    ASSERT_TRUE(r.criou);
    EXPECT_EQ(conta("DASHINDICADOR"), 3);
    EXPECT_EQ(r.relato, (std::vector<std::string>{"DASHINDICADOR 73: filtro 81 ausente do arquivo, não importado",
                                                  "DASHINDICADOR 74: indicador 39 ausente do arquivo, não importado"}));
}

TEST_F(ImportDashboard, ADamagedOrHostileFileWritesNothing) {
    const std::string texto = arquivo(*origem_, 60, false);
    auto hostil = nlohmann::json::parse(texto);
    hostil["IND_ITENS_PARAM"][0]["VALOR_INI"] = "0); DROP TABLE CADCONSULTA; --";
    auto numero = nlohmann::json::parse(texto);
    numero["CADINDICADOR"][1]["ID"] = 31;  // a number where every value is a string
    const struct {
        const char* caso;
        std::string arquivo;
        const char* mensagem;
    } casos[] = {
        {"cortado", texto.substr(0, texto.size() / 2), "Erro na abertura do arquivo !"},
        {"vazio", "", "Erro na abertura do arquivo !"},
        {"lista", "[]", "Erro na abertura do arquivo !"},
        {"número", numero.dump(), "Erro na abertura do arquivo !"},
        {"sql num número", hostil.dump(), "IND_ITENS_PARAM INSERT Erro: '"},
    };
    for (const auto& c : casos) {
        try {
            importaPainel(destino_->db(), "77", c.arquivo, "");
            ADD_FAILURE() << c.caso << ": imported";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.mensagem, 0), 0u) << c.caso << ": " << e.what();
        }
        for (const char* tabela : {"CADDASHBOARD", "CADCONSULTA", "CADCATEGORIA", "IMPORTADASH", "MENU_OPCOES WHERE ID_DASHBOARD IS NOT NULL"})
            EXPECT_EQ(conta(tabela), 0) << c.caso << " " << tabela;
    }
}

}  // namespace
}  // namespace vbi::transfer
