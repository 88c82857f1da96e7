// The demo company's query catalogue and indicators: every query runs as the
// screens try it, every column it returns is listed and typed in its field
// list, and every indicator names columns its query has (a misspelt one would
// silently drop out of the widget), with each kind of indicator and chart there.
#include "designer_fixture.hpp"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "database/error.hpp"
#include "designers/query_test_run.hpp"

namespace vbi::test {
namespace {

using Textos = std::set<std::string>;

// Loads the demo company and its indicators once for the whole suite into one database. The tests
// only read that database.
class DemoCatalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A static pointer, so the database is made once in SetUpTestSuite and deleted in
        // TearDownTestSuite; database_ is reset to null there.
        database_ = new TestDatabase("demo_catalogo");
        preparaEmpresaDemo(*database_);
        carregaIndicadoresDemo(*database_);
    }
    static void TearDownTestSuite() {
        delete database_;
        database_ = nullptr;
    }

    db::Database& db() { return database_->db(); }
    // The query's first rows as the screens try it, with neutral parameters.
    db::ResultSet testa(const std::string& sql) {
        // Runs the query as a logged-in user "1", through a context built for each call from the
        // fixture's session, config, module and commands.
        session_.values.UsuarioLogado = "1";
        web::Context ctx(session_, {db(), config_, module_}, commands_);
        return designers::testaSql(ctx, sql, 25);
    }
    Textos textos(const std::string& sql) {
        Textos out;
        // The first column of each row, gathered into a set, so order and duplicates do not
        // matter. An empty set means the query found nothing.
        for (const db::Row row : db().open(sql)) out.insert(row[0].str());
        return out;
    }

    static TestDatabase* database_;
    ServerConfig config_;
    MainModule module_;
    web::Session session_{"sessao", "cookie", "csrf", web::ClientInfo{"127.0.0.1", "teste"}};
    web::Commands commands_;
};

TestDatabase* DemoCatalogue::database_ = nullptr;

TEST_F(DemoCatalogue, EveryQueryRunsAndHasItsColumnsTyped) {
    const db::ResultSet consultas = db().open("SELECT ID, DESCRICAO, QUERY, FILTRO FROM CADCONSULTA ORDER BY ID");
    // The catalogue must hold at least eight queries.
    ASSERT_GE(consultas.size(), 8);
    int filtros = 0, comMacro = 0;
    for (const db::Row consulta : consultas) {
        const std::string nome = consulta["DESCRICAO"].str();
        const std::string sql = consulta["QUERY"].str();
        db::ResultSet linhas;
        try {
            linhas = testa(sql);
        } catch (const db::DbError& e) {
            ADD_FAILURE() << nome << ": " << e.what();
            continue;
        }
        EXPECT_FALSE(linhas.empty()) << nome;
        db::Query campos("SELECT CAMPO, TIPO_CAMPO FROM CONSULTACAMPO WHERE ID_CONSULTA = :ID ORDER BY ID_ORDENACAO");
        campos.text("ID", consulta["ID"].str());
        std::vector<std::string> listados, devolvidos;
        for (const db::Row campo : db().open(campos)) {
            listados.push_back(campo["CAMPO"].str());
            EXPECT_FALSE(campo["TIPO_CAMPO"].str().empty()) << nome << " " << campo["CAMPO"].str();
        }
        for (const db::Column& c : linhas.columns()) devolvidos.push_back(c.name);
        // The field list, in ID_ORDENACAO order, must match the returned columns name for name and
        // in the same order, and each field needs a TIPO_CAMPO.
        EXPECT_EQ(listados, devolvidos) << nome;
        if (consulta["FILTRO"].asInt() == 1) {
            ++filtros;
            // Queries flagged FILTRO return ID then DESCRICAO as their first two columns.
            EXPECT_EQ(devolvidos.at(0), "ID") << nome;
            EXPECT_EQ(devolvidos.at(1), "DESCRICAO") << nome;
        }
        if (sql.find("&CLIENTE") != std::string::npos) ++comMacro;
    }
    // At least two filter queries and at least two queries using the &CLIENTE macro must exist.
    EXPECT_GE(filtros, 2);
    EXPECT_GE(comMacro, 2);

    // A dashboard's filter fills the macro and the date parameters.
    db::Query filtrada(db().open("SELECT QUERY FROM CADCONSULTA WHERE DESCRICAO = 'Faturamento mensal'").front()[0].str());
    // The macro takes a SQL fragment on client IDs, and the two dates bound a single month, so one
    // row comes back whose MES is that month.
    filtrada.macro("CLIENTE", "AND V.ID_CLIENTE IN ('3','9')");
    filtrada.text("DATA_INI", "01/03/2025").text("DATA_FIM", "31/03/2025");
    const db::ResultSet marco = db().open(filtrada);
    ASSERT_EQ(marco.size(), 1);
    EXPECT_EQ(marco.front()["MES"].str(), "2025-03");
}

TEST_F(DemoCatalogue, EveryIndicatorNamesColumnsOfItsQuery) {
    // Both demo scripts must be recorded as loaded.
    EXPECT_EQ(textos("SELECT ARQUIVO FROM DEMO_CARGAS"), (Textos{"catalogo.sql", "indicadores.sql"}));
    const std::vector<std::pair<const char*, const char*>> colunasUsadas = {
        {"item", "SELECT I.DESCRICAO || ': ' || IT.CAMPO FROM CADINDICADOR I, CADINDICADOR_ITENS IT WHERE IT.ID_INDICADOR = I.ID "
                 "AND NOT EXISTS (SELECT 1 FROM CONSULTACAMPO CC WHERE CC.ID_CONSULTA = I.ID_CONSULTA AND CC.CAMPO = IT.CAMPO)"},
        {"grouping column",
         "SELECT I.DESCRICAO FROM CADINDICADOR I WHERE I.AGRUP_TABELA = 1 AND NOT EXISTS (SELECT 1 FROM CONSULTACAMPO CC "
         "WHERE CC.ID_CONSULTA = I.ID_CONSULTA AND CC.CAMPO = I.AGRUP_CAMPO_TABELA)"},
        // A table's column filter sets the query's parameter of the column's name.
        {"column filter",
         "SELECT I.DESCRICAO || ': ' || IT.CAMPO FROM CADINDICADOR I, CADINDICADOR_ITENS IT, CADCONSULTA Q "
         "WHERE IT.ID_INDICADOR = I.ID AND Q.ID = I.ID_CONSULTA AND IT.ATIVA_FILTRO_TABELA = 1 "
         "AND Q.QUERY NOT LIKE '%LIKE UPPER(:' || IT.CAMPO || ')%'"},
        {"query or category", "SELECT DESCRICAO FROM CADINDICADOR WHERE ID_CONSULTA IS NULL OR ID_CATEGORIA IS NULL"},
    };
    // Each query lists offenders, so every one must return nothing: items naming a column missing
    // from the field list, table grouping columns missing from it, column filters without a LIKE
    // UPPER(:CAMPO) in the query, and indicators without a query or a category.
    for (const auto& [oque, sql] : colunasUsadas) EXPECT_EQ(textos(sql), Textos{}) << oque;

    // Every kind, each chart kind, the options the widgets draw.
    const std::vector<std::pair<const char*, Textos>> presentes = {
        {"SELECT TP_INDICADOR FROM CADINDICADOR", {"Card", "Grafico", "Progress", "Tabela"}},
        {"SELECT IT.TP_GRAFICO FROM CADINDICADOR_ITENS IT, CADINDICADOR I WHERE I.ID = IT.ID_INDICADOR "
         "AND I.TP_INDICADOR = 'Grafico' AND IT.SERIE = 1",
         {"Area", "Barras", "Colunas", "Linhas", "Pizza"}},
        {"SELECT I.DESCRICAO FROM CADINDICADOR I WHERE EXISTS (SELECT 1 FROM CADINDICADOR_ITENS C WHERE C.ID_INDICADOR = I.ID "
         "AND C.TP_GRAFICO = 'Colunas' AND C.CHART_SERIE_OPOSTA = 0) AND EXISTS (SELECT 1 FROM CADINDICADOR_ITENS L "
         "WHERE L.ID_INDICADOR = I.ID AND L.TP_GRAFICO = 'Linhas' AND L.CHART_SERIE_OPOSTA = 1)",
         {"Faturamento e notas por mês"}},
        {"SELECT TIPO_TOTALIZADOR FROM CADINDICADOR_ITENS WHERE ATIVA_TOTALIZADOR = 1", {"Contador", "Media", "Soma"}},
        {"SELECT TIPO FROM IND_ITENS_PARAM", {"FAIXA", "IGUAL"}},
        {"SELECT TP_INDICADOR FROM CADINDICADOR WHERE AGRUP_TABELA = 1 AND TABELA_TOTAL_GRUPO = 1", {"Tabela"}},
        {"SELECT I.TP_INDICADOR FROM CADINDICADOR I, CADINDICADOR_ITENS IT WHERE IT.ID_INDICADOR = I.ID "
         "AND IT.ATIVA_FILTRO_TABELA = 1",
         {"Tabela"}},
    };
    // Exact set equality, so each listed value must be present and no other value may appear.
    for (const auto& [sql, esperados] : presentes) EXPECT_EQ(textos(sql), esperados) << sql;

    // Colours as the editor stores them.
    const std::regex cor(R"(\$00[0-9A-F]{6}|clGray|clBlack)");
    for (const char* sql : {"SELECT CORTOPO_CARD FROM CADINDICADOR WHERE TP_INDICADOR = 'Card'",
                            "SELECT COR_PROGRESS FROM CADINDICADOR WHERE TP_INDICADOR = 'Progress'",
                            "SELECT IT.COR_SERIE FROM CADINDICADOR_ITENS IT, CADINDICADOR I WHERE I.ID = IT.ID_INDICADOR "
                            "AND I.TP_INDICADOR = 'Grafico' AND IT.SERIE = 1",
                            "SELECT COR_FAIXA FROM IND_ITENS_PARAM"})
        for (const std::string& valor : textos(sql)) EXPECT_TRUE(std::regex_match(valor, cor)) << sql << ": " << valor;

    // Each card's picture is a file the server serves.
    const Textos imagens = textos("SELECT IMG_CARD FROM CADINDICADOR WHERE TP_INDICADOR = 'Card'");
    // Paths are stored with backslashes, so they are turned into forward slashes before being
    // checked as files under the source tree.
    EXPECT_EQ(imagens, (Textos{"files\\images\\colheita.png", "files\\images\\faturamento.png"}));
    for (std::string caminho : imagens) {
        std::replace(caminho.begin(), caminho.end(), '\\', '/');
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(VBI_SOURCE_DIR) / caminho)) << caminho;
    }
}

// For each Card and Progress item on series 1 (at least four), the query's first row must hold a
// value in the item's column. A Progress value must lie above 0 and at most 100.
TEST_F(DemoCatalogue, CardsAndCirclesShowAValueInTheFirstRow) {
    const db::ResultSet itens = db().open(
        "SELECT I.DESCRICAO, I.TP_INDICADOR, IT.CAMPO, Q.QUERY FROM CADINDICADOR I, CADINDICADOR_ITENS IT, CADCONSULTA Q "
        "WHERE IT.ID_INDICADOR = I.ID AND Q.ID = I.ID_CONSULTA AND IT.SERIE = 1 AND I.TP_INDICADOR IN ('Card', 'Progress')");
    ASSERT_GE(itens.size(), 4);
    for (const db::Row item : itens) {
        const std::string nome = item["DESCRICAO"].str() + ": " + item["CAMPO"].str();
        const db::ResultSet linhas = testa(item["QUERY"].str());
        ASSERT_FALSE(linhas.empty()) << nome;
        EXPECT_FALSE(linhas.front()[item["CAMPO"].str()].isNull()) << nome;
        if (item["TP_INDICADOR"].str() == "Progress") {
            const double valor = linhas.front()[item["CAMPO"].str()].asDouble();
            EXPECT_GT(valor, 0) << nome;
            EXPECT_LE(valor, 100) << nome;
        }
    }
}

}  // namespace
}  // namespace vbi::test
