// The demo company's dashboards: every name a placed query fills has its filter
// row and no row names nothing, every placed query runs as the dashboard opens
// and with a value chosen in each filter, the silo list follows the product,
// every kind of widget, chart and filter is shown, the layout fits a 1366
// pixels wide screen without overlaps, and each dashboard is in the demo
// users' menu on a desktop and on a phone.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "common/default_parameters.hpp"
#include "database/error.hpp"
#include "database/query.hpp"
#include "navigation/menu.hpp"
#include "support/company.hpp"

namespace vbi::test {
namespace {

using Textos = std::set<std::string>;

// One DASHFILTROS row as text. `opcoes` holds the option query that the LEFT JOIN brings from
// CADCONSULTA. A `tpMacroParam` of "1" marks a "&" macro and anything else a ":" parameter.
// `visivel` and `realtime` are "1" when set.
struct Filtro {
    std::string macro, tpMacroParam, tipoFiltro, codigo, opcoes, valorPadrao, vlrPadraoData, visivel, realtime;
};

// A catalogue query: the description used in failure messages, and the SQL text that is run.
struct Consulta {
    std::string descricao, sql;
};

class DemoDashboards : public ::testing::Test {
protected:
    // Runs once before every test of the suite, so all tests read the same loaded demo company. A
    // test that writes to it, such as building the menu, leaves that for the tests after it.
    static void SetUpTestSuite() {
        database_ = new TestDatabase("demo_dashboards");
        preparaEmpresaDemo(*database_);
        carregaIndicadoresDemo(*database_);
        carregaDashboardsDemo(*database_);
    }
    // Nulled after deletion so the static pointer never dangles between suites.
    static void TearDownTestSuite() {
        delete database_;
        database_ = nullptr;
    }

    db::Database& db() { return database_->db(); }
    // Keeps only the first column, as a set, so duplicates and row order vanish before the
    // comparison with an expected set.
    Textos textos(const std::string& sql) {
        Textos out;
        for (const db::Row row : db().open(sql)) out.insert(row[0].str());
        return out;
    }
    // DESCRICAO -> ID.
    std::map<std::string, std::string> dashboards() {
        // Two dashboards with the same description would collapse into one entry. Checking the
        // count of 3 in the tests therefore also checks that the names are distinct.
        std::map<std::string, std::string> out;
        for (const db::Row row : db().open("SELECT DESCRICAO, ID FROM CADDASHBOARD")) out[row[0].str()] = row[1].str();
        return out;
    }
    // The rows come in ID_ORDENACAO order. The LEFT JOIN keeps a row that has no option query.
    std::vector<Filtro> filtros(const std::string& idDashboard) {
        db::Query q(
            "SELECT DA.*, CA.QUERY FROM DASHFILTROS DA LEFT JOIN CADCONSULTA CA ON CA.ID = DA.ID_CONSULTA "
            "WHERE DA.ID_DASHBOARD = :ID ORDER BY DA.ID_ORDENACAO");
        q.text("ID", idDashboard);
        std::vector<Filtro> out;
        for (const db::Row r : db().open(q))
            out.push_back({r["MACRO"].str(), r["TP_MACRO_PARAM"].str(), r["TIPO_FILTRO"].str(), r["CODIGO"].str(),
                           r["QUERY"].str(), r["VALOR_PADRAO"].str(), r["VLR_PADRAO_DATA"].str(), r["VISIVEL"].str(),
                           r["REALTIME"].str()});
        return out;
    }
    // The distinct catalogue queries of the indicators placed on the dashboard.
    std::vector<Consulta> consultas(const std::string& idDashboard) {
        // IND_FILTRO = 0 leaves out the filter cards placed on the dashboard. DISTINCT runs a
        // query only once when two placed indicators share it.
        db::Query q(
            "SELECT DISTINCT CC.DESCRICAO, CC.QUERY FROM DASHINDICADOR DI, CADINDICADOR CI, CADCONSULTA CC "
            "WHERE DI.ID_DASHBOARD = :ID AND DI.IND_FILTRO = 0 AND CI.ID = DI.ID_INDICADOR AND CC.ID = CI.ID_CONSULTA");
        q.text("ID", idDashboard);
        std::vector<Consulta> out;
        for (const db::Row r : db().open(q)) out.push_back({r[0].str(), r[1].str()});
        return out;
    }
    // A date keyword's day, as a date box shows it.
    std::string dataDaPalavra(const std::string& palavra) {
        // Each keyword maps to a PostgreSQL expression, so the day is computed by the database's
        // CURRENT_DATE rather than the test machine's clock. For example, "15 dias" is today plus
        // fifteen days.
        static const std::map<std::string, std::string> dias = {
            {"Data Atual", "CURRENT_DATE"},
            {"Primeiro dia do mes", "DATE_TRUNC('month', CURRENT_DATE)"},
            {"Ultimo dia do mes", "DATE_TRUNC('month', CURRENT_DATE) + INTERVAL '1 month - 1 day'"},
            {"Primeiro dia do ano", "DATE_TRUNC('year', CURRENT_DATE)"},
            {"Ultimo dia do ano", "DATE_TRUNC('year', CURRENT_DATE) + INTERVAL '1 year - 1 day'"},
            {"15 dias", "CURRENT_DATE + 15"},
        };
        const auto dia = dias.find(palavra);
        // An unknown keyword fails the test and yields an empty text, which the caller then binds
        // as it stands.
        if (dia == dias.end()) {
            ADD_FAILURE() << "not a date keyword: '" << palavra << "'";
            return "";
        }
        // Formatted as day/month/four-digit year, the form a date box shows.
        return db().open("SELECT TO_CHAR(" + dia->second + ", 'DD/MM/YYYY')").front()[0].str();
    }

    static TestDatabase* database_;
};

TestDatabase* DemoDashboards::database_ = nullptr;

// CODIGO with its "{...}" slot (every occurrence) replaced by the value.
std::string preenche(const Filtro& f, const std::string& valor) {
    // The slot runs from the first "{" to the first "}" after it. For example, CODIGO "AND C.ID IN
    // ({valores})" with valor "'1','2'" becomes "AND C.ID IN ('1','2')".
    const size_t abre = f.codigo.find('{'), fecha = f.codigo.find('}', abre);
    if (abre == std::string::npos || fecha == std::string::npos) {
        ADD_FAILURE() << f.macro << ": CODIGO has no {...} slot: " << f.codigo;
        return "";
    }
    const std::string slot = f.codigo.substr(abre, fecha - abre + 1);
    std::string out = f.codigo;
    // The search resumes after the inserted value, so a value that itself contains the slot text
    // is not replaced again.
    for (size_t at = out.find(slot); at != std::string::npos; at = out.find(slot, at + valor.size()))
        out.replace(at, slot.size(), valor);
    return out;
}

// Comma- or blank-separated keys, each quoted, joined by commas.
std::string chavesCitadas(const std::string& chaves) {
    // Commas become blanks so that "A,B C" splits into three keys, each passed through sqlLiteral
    // and joined by commas. Blank input yields "", which the caller treats as no value.
    std::string texto = chaves, out;
    for (char& c : texto)
        if (c == ',') c = ' ';
    std::istringstream partes(texto);
    for (std::string chave; partes >> chave;) {
        if (!out.empty()) out += ',';
        out += db::sqlLiteral(chave);
    }
    return out;
}

// Turns a DbError into a failure named after the query's description and returns an empty result.
// The loop then goes on to the next query instead of stopping the test.
db::ResultSet abre(db::Database& db, const Consulta& consulta, const db::Query& query) {
    try {
        return db.open(query);
    } catch (const db::DbError& e) {
        ADD_FAILURE() << consulta.descricao << ": " << e.what();
        return {};
    }
}

TEST_F(DemoDashboards, EveryPlacedQueryHasItsFiltersAndRunsWithThem) {
    // Exactly three demo dashboards; the later loops would pass vacuously on none.
    ASSERT_EQ(dashboards().size(), 3u);
    for (const auto& [nome, id] : dashboards()) {
        SCOPED_TRACE(nome);
        const std::vector<Filtro> linhas = filtros(id);
        const std::vector<Consulta> placed = consultas(id);
        // A dashboard with no placed query would make the name comparison below trivially true.
        ASSERT_FALSE(placed.empty());

        // The rows "Carrega filtros" derives: one per macro and per parameter name, exactly as written.
        Textos nomes, configurados;
        for (const Consulta& c : placed) {
            const db::Query q(c.sql);
            // Macros are kept with "&" and parameters with ":". A macro and a parameter of the
            // same name therefore count as two names, each needing its own row.
            for (const std::string& m : q.macroNames()) nomes.insert("&" + m);
            for (const std::string& p : q.paramNames()) nomes.insert(":" + p);
        }
        // TP_MACRO_PARAM "1" is a macro row; any other value is read as a parameter row.
        for (const Filtro& f : linhas) configurados.insert((f.tpMacroParam == "1" ? "&" : ":") + f.macro);
        EXPECT_EQ(configurados, nomes);
        // Set equality alone would hide two rows for the same name and kind. Equal sizes prove
        // there are none.
        EXPECT_EQ(configurados.size(), linhas.size()) << "one row per name and kind";

        for (const Consulta& c : placed) {
            // As the dashboard opens: the defaults, a visible parameter list without one bound empty.
            db::Query aberta(c.sql);
            // Default parameters are applied first. The loop below then overrides only what the
            // filter rows set, and hidden parameters keep what aplicaParametrosPadrao gave them.
            aplicaParametrosPadrao(aberta, "1");
            for (const Filtro& f : linhas) {
                if (f.tpMacroParam == "1") {
                    // A real-time macro stays unset on opening because its value is typed later.
                    if (f.realtime == "1") continue;
                    // A date filter with a keyword gets that day quoted. Otherwise the default
                    // keys are quoted, and an empty default binds the macro to "" so it adds no
                    // condition.
                    const std::string valor = f.tipoFiltro == "DATA" && !f.vlrPadraoData.empty()
                                                  ? db::sqlLiteral(dataDaPalavra(f.vlrPadraoData))
                                                  : chavesCitadas(f.valorPadrao);
                    aberta.macro(f.macro, valor.empty() ? "" : preenche(f, valor));
                } else if (f.visivel == "1") {
                    const std::string valor = f.tipoFiltro == "DATA" && !f.vlrPadraoData.empty()
                                                  ? dataDaPalavra(f.vlrPadraoData)
                                                  : f.valorPadrao;
                    // A number parameter with no default binds 0. Otherwise the text is converted
                    // with std::stod.
                    if (f.tipoFiltro == "NUMERO") aberta.param(f.macro, db::SqlValue::number(valor.empty() ? 0 : std::stod(valor)));
                    else aberta.text(f.macro, valor);
                }
            }
            // Opening must show at least one row, not merely run.
            EXPECT_FALSE(abre(db(), c, aberta).empty()) << c.descricao << " shows nothing on opening";

            // A value chosen in every macro filter: a list's first option, a typed text with a quote.
            db::Query filtrada = aberta;
            // Only macro filters are changed; the bound parameters of the opened query stay as
            // they were.
            for (const Filtro& f : linhas) {
                if (f.tpMacroParam != "1") continue;
                // A real-time macro gets a typed text containing a quote, so the quoting must
                // survive the slot filling.
                std::string valor = db::sqlLiteral("d'Oeste");
                if (f.realtime != "1") {
                    // A non-real-time macro must offer a list. Its first option's ID is chosen
                    // after the list query gets the same default parameters.
                    ASSERT_FALSE(f.opcoes.empty()) << f.macro << " has no option query";
                    db::Query opcoes(f.opcoes);
                    aplicaParametrosPadrao(opcoes, "1");
                    const db::ResultSet lista = db().open(opcoes);
                    ASSERT_FALSE(lista.empty()) << f.macro << " offers no option";
                    valor = db::sqlLiteral(lista.front()["ID"].str());
                }
                filtrada.macro(f.macro, preenche(f, valor));
            }
            // The result may be empty; a chosen value only has to give SQL that runs.
            abre(db(), c, filtrada);
        }
    }
}

TEST_F(DemoDashboards, TheSiloListFollowsTheProductChosen) {
    const std::vector<Filtro> linhas = filtros(dashboards().at("Armazenagem"));
    // Looks up a row by macro. A missing one fails the test and yields an empty Filtro.
    const auto linha = [&](const std::string& macro) {
        for (const Filtro& f : linhas)
            if (f.macro == macro) return f;
        ADD_FAILURE() << "no filter " << macro;
        return Filtro{};
    };
    const Filtro produto = linha("PRODUTO"), silo = linha("SILO");
    // The silo list must depend on exactly one macro, PRODUTO.
    ASSERT_EQ(db::Query(silo.opcoes).macroNames(), std::vector<std::string>{"PRODUTO"});

    const db::ResultSet produtos = db().open(produto.opcoes);
    // At least two products, so the silo list is seen to change with the choice.
    ASSERT_GE(produtos.size(), 2);
    for (const db::Row p : produtos) {
        const std::string id = p["ID"].str();
        db::Query lista(silo.opcoes);
        // The product filter's CODIGO, filled with the quoted product ID, becomes the silo list's
        // PRODUTO macro, as choosing the product does.
        lista.macro("PRODUTO", preenche(produto, db::sqlLiteral(id)));
        Textos oferecidos;
        for (const db::Row s : db().open(lista)) oferecidos.insert(s["ID"].str());
        EXPECT_FALSE(oferecidos.empty()) << p["DESCRICAO"].str();
        // The offered silos must equal, exactly, the silos the SILOS table links to that product.
        EXPECT_EQ(oferecidos, textos("SELECT ID_SILO FROM SILOS WHERE ID_PRODUTO = " + id)) << p["DESCRICAO"].str();
    }
}

TEST_F(DemoDashboards, EveryKindOfWidgetChartAndFilterIsShown) {
    const std::vector<std::pair<const char*, Textos>> presentes = {
        // A placed ID that names nothing shows up as an empty kind.
        {"SELECT CASE WHEN DI.IND_FILTRO = 1 THEN 'Filtro ' || DF.TIPO_REALTIME ELSE CI.TP_INDICADOR END "
         "FROM DASHINDICADOR DI LEFT JOIN CADINDICADOR CI ON CI.ID = DI.ID_INDICADOR AND DI.IND_FILTRO = 0 "
         "LEFT JOIN DASHFILTROS DF ON DF.ID = DI.ID_INDICADOR AND DF.ID_DASHBOARD = DI.ID_DASHBOARD AND DI.IND_FILTRO = 1",
         {"Card", "Filtro Card", "Grafico", "Progress", "Tabela"}},
        {"SELECT IT.TP_GRAFICO FROM DASHINDICADOR DI, CADINDICADOR CI, CADINDICADOR_ITENS IT "
         "WHERE DI.IND_FILTRO = 0 AND CI.ID = DI.ID_INDICADOR AND CI.TP_INDICADOR = 'Grafico' "
         "AND IT.ID_INDICADOR = CI.ID AND IT.SERIE = 1",
         {"Area", "Barras", "Colunas", "Linhas", "Pizza"}},
        // The controls users see; a visible list without its option query would show an empty list.
        {"SELECT CASE WHEN REALTIME = 1 THEN 'tempo real' WHEN TIPO_FILTRO = 'DATA' THEN 'data' "
         "WHEN ID_CONSULTA IS NULL THEN 'lista sem consulta' WHEN TP_MACRO_PARAM = 0 THEN 'lista de parâmetro' "
         "WHEN MULTISELECAO = 1 THEN 'multisseleção' ELSE 'lista' END FROM DASHFILTROS WHERE VISIVEL = 1",
         {"data", "lista", "lista de parâmetro", "multisseleção", "tempo real"}},
        // Every real-time filter has its card on its dashboard.
        {"SELECT DF.MACRO FROM DASHFILTROS DF WHERE DF.REALTIME = 1 AND (DF.TIPO_REALTIME <> 'Card' OR NOT EXISTS "
         "(SELECT 1 FROM DASHINDICADOR DI WHERE DI.ID_DASHBOARD = DF.ID_DASHBOARD AND DI.IND_FILTRO = 1 "
         "AND DI.ID_INDICADOR = DF.ID))",
         {}},
        // A dependent list: an option query filled by another filter of its dashboard.
        {"SELECT DF.MACRO FROM DASHFILTROS DF, CADCONSULTA CC, DASHFILTROS M WHERE CC.ID = DF.ID_CONSULTA "
         "AND M.ID_DASHBOARD = DF.ID_DASHBOARD AND M.ID <> DF.ID AND M.TP_MACRO_PARAM = 1 "
         "AND CC.QUERY LIKE '%&' || M.MACRO || '%'",
         {"SILO"}},
    };
    // Exact set equality: each kind must appear at least once, and no kind outside the expected
    // set may appear.
    for (const auto& [sql, esperados] : presentes) EXPECT_EQ(textos(sql), esperados) << sql;
}

TEST_F(DemoDashboards, LaidOutForA1366PixelsScreenWithoutOverlaps) {
    // 1366 less the collapsed menu and a scroll bar.
    constexpr long long kLargura = 1300;
    // A placed item's box in pixels, named for the failure messages.
    struct Caixa {
        std::string nome;
        long long left, top, largura, altura;
    };
    for (const auto& [nome, id] : dashboards()) {
        // The name comes from the indicator or, for a filter card, from its DESC_MACRO. LEFT is
        // quoted because it is an SQL keyword.
        db::Query q(
            "SELECT COALESCE(CI.DESCRICAO, DF.DESC_MACRO) AS NOME, DI.\"LEFT\" AS X, DI.TOP AS Y, DI.LARGURA, DI.ALTURA "
            "FROM DASHINDICADOR DI LEFT JOIN CADINDICADOR CI ON CI.ID = DI.ID_INDICADOR AND DI.IND_FILTRO = 0 "
            "LEFT JOIN DASHFILTROS DF ON DF.ID = DI.ID_INDICADOR AND DI.IND_FILTRO = 1 WHERE DI.ID_DASHBOARD = :ID");
        q.text("ID", id);
        std::vector<Caixa> caixas;
        for (const db::Row r : db().open(q)) {
            caixas.push_back({r["NOME"].str(), r["X"].asInt(), r["Y"].asInt(), r["LARGURA"].asInt(), r["ALTURA"].asInt()});
            const Caixa& c = caixas.back();
            // Each box must start at or after 0, have a positive size, and end by kLargura.
            EXPECT_TRUE(c.left >= 0 && c.top >= 0 && c.largura > 0 && c.altura > 0 && c.left + c.largura <= kLargura)
                << nome << ": " << c.nome;
        }
        // Each pair is checked once.
        for (size_t i = 0; i < caixas.size(); ++i)
            for (size_t j = i + 1; j < caixas.size(); ++j) {
                const Caixa &a = caixas[i], &b = caixas[j];
                // Open-interval overlap on both axes. Boxes that only touch do not overlap: for
                // example, left 0 width 300 against left 300.
                const bool sobrepoe = a.left < b.left + b.largura && b.left < a.left + a.largura &&
                                      a.top < b.top + b.altura && b.top < a.top + a.altura;
                EXPECT_FALSE(sobrepoe) << nome << ": " << a.nome << " / " << b.nome;
            }
    }
}

TEST_F(DemoDashboards, EachDashboardIsInTheMenuOfTheDemoUsers) {
    // Errors reported while building the default menu become test failures.
    nav::criaMenuPadrao(db(), [](const std::string& erro) { ADD_FAILURE() << erro; });  // as every login does
    Textos esperadas;
    // One expected menu entry per dashboard: caption, desktop form, mobile form and dashboard ID.
    for (const auto& [nome, id] : dashboards()) esperadas.insert(nome + " fmDashboard fmDashboardMobile " + id);
    EXPECT_EQ(esperadas.size(), 3u);
    // Users "1" to "4", each on desktop and on phone, must see exactly the same dashboard entries.
    for (const char* usuario : {"1", "2", "3", "4"})
        for (const bool celular : {false, true}) {
            Textos opcoes;
            for (const nav::MenuNode& entrada : nav::montaMenu(db(), usuario, celular))
                if (entrada.caption == "Dashboards")
                    for (const nav::MenuNode& o : entrada.options)
                        opcoes.insert(o.caption + " " + o.form + " " + o.formMobile + " " + o.idDashboard);
            EXPECT_EQ(opcoes, esperadas) << "user " << usuario << (celular ? " on a phone" : " on a desktop");
        }
}

}  // namespace
}  // namespace vbi::test
