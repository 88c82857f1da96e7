// User paths in a real browser (Debian's Chromium driven by Playwright), each
// against the real server binary on a database of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <vector>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/compiler_warnings.hpp"
#include "dashboard/dashboard_view_fixture.hpp"
#include "navigation/menu.hpp"
#include "notifications/push_service.hpp"
#include "notifications/smtp_fixture.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

// status is what pclose returns, a wait status rather than the plain exit code; it stays -1 when
// popen fails. output holds stdout and stderr together.
struct CommandRun {
    int status;
    std::string output;
};

// A "Cadastros" option for one user.
void concedeCadastro(test::TestDatabase& database, int opcao, const std::string& nome, const std::string& form,
                     const std::string& apelido) {
    const std::string id = std::to_string(opcao);
    // Inserts the option under menu 2 with the fixed id, but only if that id is absent. Granting
    // the same option to a second user therefore reuses one row.
    database.exec("INSERT INTO MENU_OPCOES (ID, ID_MENU, NOME_OPCAO, FORM, ATIVO) SELECT " + id + ", 2, '" + nome + "', '" + form +
                  "', 'S' WHERE NOT EXISTS (SELECT 1 FROM MENU_OPCOES WHERE ID = " + id + ")");
    // Grants the option to the user with that apelido. The NOT EXISTS keeps a repeated grant from
    // adding a second MENU_ITENS row, and an unknown apelido inserts nothing.
    database.exec("INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) SELECT nextval('SEQUENCIA_ID'), " + id +
                  ", SEQ_PLA_USUARIO FROM USUARIOS U WHERE APELIDO = '" + apelido + "' AND NOT EXISTS"
                  " (SELECT 1 FROM MENU_ITENS MI WHERE MI.ID_MENUOPCAO = " + id + " AND MI.SEQ_PLA_USUARIO = U.SEQ_PLA_USUARIO)");
}

// The indicator catalogue ("Cadastros" -> "Indicadores") for one user.
void concedeIndicadores(test::TestDatabase& database, const std::string& apelido) {
    // The fixed id 52 means every user granted the indicator catalogue shares the same option.
    concedeCadastro(database, 52, "Indicadores", "fmCadIndicador", apelido);
}

// The dashboard catalogue ("Cadastros" -> "Dashboards") for one user.
void concedeDashboards(test::TestDatabase& database, const std::string& apelido) {
    // The fixed id 53 means every user granted the dashboard catalogue shares the same option.
    concedeCadastro(database, 53, "Dashboards", "fmCadDashBoard", apelido);
}

// A dashboard of the demo company with the demo indicators named placed on it,
// and its menu option under "Dashboards", granted to the users named.
void dashboardDemo(test::TestDatabase& database, const std::string& nome, const std::vector<std::string>& indicadores,
                   const std::vector<std::string>& usuarios) {
    // Creates menu 1, "Dashboards", on the first call only; later calls find it already there.
    database.exec("INSERT INTO MENUS (ID, NOME_MENU) SELECT 1, 'Dashboards' WHERE NOT EXISTS (SELECT 1 FROM MENUS WHERE ID = 1)");
    // The category is the lowest id described as "Comercial". If no such category exists, MIN
    // gives NULL and the dashboard has no category.
    database.exec("INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) SELECT nextval('SEQUENCIA_ID'), '" + nome +
                  "', MIN(ID) FROM CADCATEGORIA WHERE DESCRICAO = 'Comercial'");
    // A subquery rather than a value. It picks the newest dashboard with this name, so a name used
    // twice targets the latest one.
    const std::string dashboard = "(SELECT MAX(ID) FROM CADDASHBOARD WHERE DESCRICAO = '" + nome + "')";
    // One widget per indicator named, taking the lowest id with that description. No layout
    // columns are given, so position and size take the table's defaults.
    for (const std::string& indicador : indicadores)
        database.exec("INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR) SELECT nextval('SEQUENCIA_ID'), " + dashboard +
                      ", MIN(ID) FROM CADINDICADOR WHERE DESCRICAO = '" + indicador + "'");
    // The option gets the next sequence id under menu 1, points at the dashboard, sets both FORM
    // and FORM_MOBILE, and is active ('S').
    database.exec("INSERT INTO MENU_OPCOES (ID, ID_MENU, NOME_OPCAO, FORM, FORM_MOBILE, ID_DASHBOARD, ATIVO) SELECT "
                  "nextval('SEQUENCIA_ID'), 1, '" + nome + "', 'fmDashboard', 'fmDashboardMobile', " + dashboard + ", 'S'");
    // The grant joins through every option whose ID_DASHBOARD is this dashboard. An empty list of
    // users leaves the option granted to no one.
    for (const std::string& usuario : usuarios)
        database.exec("INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) SELECT nextval('SEQUENCIA_ID'), MO.ID, "
                      "U.SEQ_PLA_USUARIO FROM MENU_OPCOES MO, USUARIOS U WHERE MO.ID_DASHBOARD = " + dashboard +
                      " AND U.APELIDO = '" + usuario + "'");
}

// A notification and one unread entry per message for the user, as the scheduler logs a sending.
void notificacoesPendentes(test::TestDatabase& database, const std::string& descricao, const std::string& tipo,
                           const std::vector<std::string>& mensagens, const std::string& apelido) {
    // USER_DEST 1 with every weekday flag on. The log rows below find this notification as
    // MAX(ID), so they rely on it being the latest one inserted.
    database.exec("INSERT INTO NOTIFICACAO (ID, DESCRICAO, ASSUNTO, TIPO, USER_DEST, ATIVO, NOME_EMAIL, SEGUNDA, TERCA, QUARTA, "
                  "QUINTA, SEXTA, SABADO, DOMINGO) VALUES (nextval('SEQUENCIA_ID'), '" + descricao + "', 'Resumo', '" + tipo +
                  "', 1, 1, 'Painel', 1, 1, 1, 1, 1, 1, 1)");
    // Each message is logged as sent now with STATUS 'SUCESSO' and STATUS_RECEBIDA 0, for the user
    // with this apelido. An unknown apelido logs nothing.
    for (const std::string& mensagem : mensagens)
        database.exec("INSERT INTO NOTIFICACAO_LOG (ID, MENSAGEM, TIPO_NOTIFICACAO, DATA_EXECUCAO, STATUS, ID_NOTIFICACAO, "
                      "SEQ_PLA_USUARIO, STATUS_RECEBIDA) SELECT nextval('SEQUENCIA_ID'), '" + mensagem + "', '" + tipo +
                      "', now(), 'SUCESSO', (SELECT MAX(ID) FROM NOTIFICACAO), SEQ_PLA_USUARIO, 0 FROM USUARIOS WHERE APELIDO = '" +
                      apelido + "'");
}

CommandRun runCommand(const std::string& command) {
    CommandRun run{-1, {}};
    // Runs through the shell with stderr merged into stdout, so a failure message reaches
    // run.output.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    run.status = ::pclose(pipe);
    return run;
}

// Each test brings up its own database and server. SetUp skips the test when Chromium is not
// installed and fails it when Playwright's core module is missing.
class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "Debian's chromium is not installed";
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VBI_SOURCE_DIR) / "node_modules/playwright-core"))
            << "run scripts/setup";
    }

    // Runs tests/web/browser/<script> <server url> <arguments> [screenshot folder]
    // against the real server on `database`; fails the test when the script fails.
    // `depois` looks at the server (its folder) once the script has ended, before the server stops.
    static void runScript(const std::string& script, test::TestDatabase& database, const std::string& arguments,
                          const std::string& moreSettings = "", const std::function<void(const test::ServerProcess&)>& depois = {}) {
        // The server lives for this call only. depois therefore runs while the server is still up
        // and its folder still holds what the script left.
        test::ServerProcess server = serverOn(database, moreSettings);
        ASSERT_TRUE(server.running()) << server.output();
        runNode(script, {&server}, arguments);
        // Skipped after a fatal failure, which includes a failed script, because the folder would
        // not show a finished run.
        if (depois && !HasFatalFailure()) depois(server);
    }

    // Picks a free port and appends moreSettings to the generated config. The caller must check
    // running() before using the server.
    static test::ServerProcess serverOn(test::TestDatabase& database, const std::string& moreSettings = "") {
        const db::ConnectionSettings s = database.settings();
        const int port = test::freePort();
        return test::ServerProcess(test::configFor(s.address, s.user, s.password, port) + moreSettings, port);
    }

    // Runs tests/web/browser/<script> <each server's url> <arguments> [screenshot folder].
    static void runNode(const std::string& script, const std::vector<const test::ServerProcess*>& servers, const std::string& arguments) {
        std::string urls;
        for (const test::ServerProcess* server : servers) urls += "http://127.0.0.1:" + std::to_string(server->port()) + "/ ";
        // When VBI_SCREENSHOTS is set, its value goes last as the screenshot folder. When it is
        // unset, only a trailing space is added.
        const char* shots = std::getenv("VBI_SCREENSHOTS");
        const CommandRun run = runCommand("node " + (std::filesystem::path(VBI_SOURCE_DIR) / "tests/web/browser" / script).string() +
                                          " " + urls + arguments + " " + (shots ? shots : ""));
        std::string saida;
        // Every server's log goes into the failure message, so a failed script shows what each
        // server saw.
        for (const test::ServerProcess* server : servers) saida += "\n--- server ---\n" + server->output();
        // An ASSERT here returns only from runNode. Callers learn of the failure through
        // HasFatalFailure.
        ASSERT_EQ(run.status, 0) << run.output << saida;
    }
};

TEST_F(Browser, AdministratorLogsInOpensTheMenuEndsAnotherUsersSessionAndLogsOut) {
    test::TestDatabase database("browser_main");
    test::preparaUsuariosDemo(database);
    // Builds the standard menu with a logger that discards every message, then adds option 113
    // under the configuration menu.
    nav::criaMenuPadrao(database.db(), [](const std::string&) {});
    nav::gravaOpcaoMenu(database.db(), nav::kMenuConfiguracao, 113, "Relatórios de safra", "S", "", "", "fmRelatorioSafra");
    // The script receives the administrator's login and password, then another user's.
    runScript("main_window.mjs", database, "ADMIN admin ANA ana123");
}

TEST_F(Browser, TheRuntimeMarksAHiddenPagesRequestsPollsWhileWorkIsPendingAndShowsWidgetStates) {
    test::TestDatabase database("browser_segundo_plano");
    test::preparaUsuariosDemo(database);
    runScript("background.mjs", database, "ADMIN admin");
}

TEST_F(Browser, AnalystRegistersTestsTypesAndOrdersAQuery) {
    test::TestDatabase database("browser_catalogo");
    test::preparaEmpresaDemo(database);
    runScript("query_catalogue.mjs", database, "ANA ana123");
    // A failed script is a fatal failure in runNode, so the test stops before checking tables the
    // script never filled.
    if (HasFatalFailure()) return;

    // What the browser left is what the tables hold.
    const db::ResultSet campos = database.db().open(
        "SELECT CC.CAMPO, CC.DESC_CAMPO, CC.TIPO_CAMPO, CC.ID_ORDENACAO, C.QUERY, CA.DESCRICAO AS CATEGORIA "
        "FROM CONSULTACAMPO CC, CADCONSULTA C, CADCATEGORIA CA "
        "WHERE C.ID = CC.ID_CONSULTA AND CA.ID = C.ID_CATEGORIA AND C.DESCRICAO = 'Vendas por região' ORDER BY CC.ID_ORDENACAO");
    std::vector<std::string> linhas;
    for (const db::Row row : campos)
        linhas.push_back(row["CAMPO"].str() + "|" + row["DESC_CAMPO"].str() + "|" + row["TIPO_CAMPO"].str() + "|" +
                         row["ID_ORDENACAO"].str());
    // The rows are ordered by ID_ORDENACAO, so this also checks the order the script left: 10, 20,
    // 30.
    EXPECT_EQ(linhas, (std::vector<std::string>{"NOTAS|Notas fiscais|inteiro|10", "REGIAO|Região|texto|20",
                                                "TOTAL|Total vendido (R$)|numero|30"}));
    // Checked so that front() is never read from an empty result.
    ASSERT_FALSE(campos.empty());
    EXPECT_EQ(campos.front()["CATEGORIA"].str(), "Exportação de Grãos");
    EXPECT_TRUE(campos.front()["QUERY"].str().starts_with("SELECT R.NOME_REGIAO AS regiao"));
}

TEST_F(Browser, AnalystRegistersAnIndicatorAndDeletesTheOneClickedAfterAFilter) {
    test::TestDatabase database("browser_indicadores");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    runScript("indicator_catalogue.mjs", database, "ANA ana123");
    if (HasFatalFailure()) return;

    // Reads the first column of the first row as an integer. Every query passed here is a COUNT,
    // so a row always exists.
    const auto conta = [&](const std::string& sql) { return database.db().open(sql).front()[0].asInt(); };
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADINDICADOR I, CADCATEGORIA C, CADCONSULTA Q WHERE C.ID = I.ID_CATEGORIA "
                    "AND Q.ID = I.ID_CONSULTA AND I.DESCRICAO = 'Preço médio por produto' AND C.DESCRICAO = 'Comercial' "
                    "AND Q.DESCRICAO = 'Vendas por produto'"),
              1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADINDICADOR WHERE DESCRICAO = 'Ocupação dos silos'"), 0);
    // The deleted indicator left no CADINDICADOR_ITENS row behind without its indicator.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADINDICADOR_ITENS IT WHERE NOT EXISTS (SELECT 1 FROM CADINDICADOR I WHERE I.ID = IT.ID_INDICADOR)"), 0);
    // Exactly four descriptions containing "faturamento", in any letter case, remain after the
    // filtered deletion.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADINDICADOR WHERE UPPER(DESCRICAO) LIKE '%FATURAMENTO%'"), 4);
}

TEST_F(Browser, DatabaseTextShowsAsTextInEveryGridAndResultColumnsFitTheirValues) {
    test::TestDatabase database("browser_texto");
    test::preparaEmpresaDemo(database);
    runScript("grid_text.mjs", database, "ADMIN admin ANA ana123");
}

TEST_F(Browser, EachPageLoadsOnlyWhatItsScreensUse) {
    test::TestDatabase database("browser_bibliotecas");
    test::preparaEmpresaDemo(database);
    runScript("page_libraries.mjs", database, "ANA ana123");
}

TEST_F(Browser, AnalystDefinesAChartInTheIndicatorEditorAndFindsItAsLeft) {
    test::TestDatabase database("browser_indicador");
    test::preparaEmpresaDemo(database);
    // A new indicator over a demo query, as the catalogue creates it.
    database.exec("INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA)"
                  " SELECT nextval('SEQUENCIA_ID'), 'Vendas por cliente no editor', ID, ID_CATEGORIA FROM CADCONSULTA"
                  " WHERE DESCRICAO = 'Vendas por cliente'");
    concedeIndicadores(database, "ANA");
    // The indicator's name is quoted because it contains spaces and the command passes through the
    // shell.
    runScript("indicator_editor.mjs", database, "ANA ana123 'Vendas por cliente no editor'");
    if (HasFatalFailure()) return;

    // SERIES counts the items flagged SERIE 1, and AGRUPADOR is the field flagged as grouping. The
    // editor must leave no series and CLIENTE as the grouping field.
    const db::ResultSet indicador = database.db().open(
        "SELECT TP_INDICADOR, GRAF_LEGEND, (SELECT COUNT(*) FROM CADINDICADOR_ITENS CI WHERE CI.ID_INDICADOR = C.ID AND SERIE = 1) AS SERIES,"
        " (SELECT MAX(CAMPO) FROM CADINDICADOR_ITENS CI WHERE CI.ID_INDICADOR = C.ID AND AGRUPADOR = 1) AS AGRUPADOR"
        " FROM CADINDICADOR C WHERE DESCRICAO = 'Vendas por cliente no editor'");
    ASSERT_EQ(indicador.size(), 1);
    EXPECT_EQ(indicador.front()["TP_INDICADOR"].str(), "Grafico");
    EXPECT_EQ(indicador.front()["GRAF_LEGEND"].str(), "0");
    EXPECT_EQ(indicador.front()["SERIES"].str(), "0");
    EXPECT_EQ(indicador.front()["AGRUPADOR"].str(), "CLIENTE");
}

TEST_F(Browser, EachWidgetDrawsInTheIndicatorPreviewAndGoesWithIt) {
    test::TestDatabase database("browser_widgets");
    test::preparaEmpresaDemo(database);
    // Fixed ids let items, parameters and widgets refer to one another across statements. Inside
    // the stored query text, doubled quotes such as ''Sul'' become single ones.
    for (const char* sql : {
             "INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (900001, 'Widgets')",
             "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES (900002, 'Widgets', 900001,"
             " 'SELECT * FROM (VALUES (''Sul'', 1234.5, 2025, 1000000, ''ATRASADO'', ''linha 1'' || chr(10) || ''linha 2''),"
             " (''Sul'', 100, 2025, 5, ''Em dia'', ''''), (''Norte'', 50.25, 2026, 7, ''Atrasado'', ''''))"
             " AS T (REGIAO, VALOR, ANO, QTD, SITUACAO, OBS) WHERE REGIAO LIKE :REGIAO')",
             "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES"
             " (900003, 900002, 'REGIAO', 'Região', 'texto', 10), (900004, 900002, 'VALOR', 'Valor', 'numero', 20),"
             " (900005, 900002, 'ANO', 'Ano', 'inteiro', 30), (900006, 900002, 'QTD', 'Quantidade', 'inteiro', 40),"
             " (900007, 900002, 'SITUACAO', 'Situação', 'texto', 50), (900008, 900002, 'OBS', 'Observação', 'texto', 60)",
             "INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA, TP_INDICADOR, GRAF_LEGEND, COR_PROGRESS,"
             " AGRUP_TABELA, AGRUP_CAMPO_TABELA, TABELA_TOTAL_GRUPO, TABELA_TOTAL_GERAL, PAGINA_GRID) VALUES"
             " (900010, 'Card de widgets', 900002, 900001, 'Card', 0, NULL, 0, NULL, 0, 0, 0),"
             " (900011, 'Gráfico só oposta', 900002, 900001, 'Grafico', 0, NULL, 0, NULL, 0, 0, 0),"
             " (900012, 'Gráfico colunas e linha', 900002, 900001, 'Grafico', 1, NULL, 0, NULL, 0, 0, 0),"
             " (900013, 'Tabela de widgets', 900002, 900001, 'Tabela', 0, NULL, 1, 'REGIAO', 1, 1, 1),"
             " (900014, 'Ocupação d''água', 900002, 900001, 'Progress', 0, '$003543EA', 0, NULL, 0, 0, 0)",
             "INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, TXT_CARD, TP_GRAFICO, COR_SERIE,"
             " CHART_SERIE_OPOSTA, ATIVA_TOTALIZADOR, TIPO_TOTALIZADOR, ATIVA_MEMO, ID_ORDENACAO) VALUES"
             " (900020, 900010, 'VALOR', 1, NULL, 'Total:', NULL, NULL, 0, 0, NULL, 0, 10),"
             " (900021, 900010, 'REGIAO', 1, NULL, NULL, NULL, NULL, 0, 0, NULL, 0, 20),"
             " (900022, 900011, 'ANO', NULL, 1, NULL, NULL, NULL, 0, 0, NULL, 0, 10),"
             " (900023, 900011, 'QTD', 1, NULL, NULL, 'Linhas', 'clBlack', 1, 0, NULL, 0, 20),"
             " (900024, 900012, 'ANO', NULL, 1, NULL, NULL, NULL, 0, 0, NULL, 0, 10),"
             " (900025, 900012, 'VALOR', 1, NULL, NULL, 'Colunas', '$003543EA', 0, 0, NULL, 0, 20),"
             " (900026, 900012, 'QTD', 1, NULL, NULL, 'Linhas', 'clGray', 1, 0, NULL, 0, 30),"
             " (900027, 900013, 'REGIAO', 1, NULL, NULL, NULL, NULL, 0, 0, NULL, 0, 10),"
             " (900028, 900013, 'VALOR', 1, NULL, NULL, NULL, NULL, 0, 1, 'Soma', 0, 20),"
             " (900029, 900013, 'SITUACAO', 1, NULL, NULL, NULL, NULL, 0, 0, NULL, 0, 30),"
             " (900030, 900013, 'OBS', 1, NULL, NULL, NULL, NULL, 0, 0, NULL, 1, 40),"
             " (900031, 900014, 'QTD', 1, NULL, NULL, NULL, NULL, 0, 0, NULL, 0, 10)",
             "INSERT INTO IND_ITENS_PARAM (ID, ID_IND_ITENS, TIPO, NEGRITO, COR_FAIXA, VALOR_INI, VALOR_FIM, TXT_IGUAL) VALUES"
             " (900040, 900028, 'FAIXA', 1, '$000000FF', 0, 100, NULL),"
             " (900041, 900029, 'IGUAL', 0, '$00008000', 0, 0, 'atrasado')",
             // The table's region column gets a filter box (the query compares REGIAO LIKE :REGIAO).
             "UPDATE CADINDICADOR_ITENS SET ATIVA_FILTRO_TABELA = 1 WHERE ID = 900027",
         })
        database.exec(sql);
    // Grants the indicator catalogue to ANA, whose script opens each indicator's preview.
    concedeIndicadores(database, "ANA");
    runScript("widgets.mjs", database, "ANA ana123");
}

TEST_F(Browser, AnalystRegistersRenamesAndDeletesADashboardButNotOneAUserHolds) {
    test::TestDatabase database("browser_dashboards");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    concedeDashboards(database, "ANA");
    // The directors' dashboard is granted to another user before the script runs, so it is the
    // dashboard the script must fail to delete.
    dashboardDemo(database, "Painel da diretoria", {"Faturamento"}, {"RODRIGO"});
    runScript("dashboard_catalogue.mjs", database, "ANA ana123");
    if (HasFatalFailure()) return;

    const auto conta = [&](const std::string& sql) { return database.db().open(sql).front()[0].asInt(); };
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADDASHBOARD WHERE DESCRICAO = 'Painel da diretoria'"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM DASHINDICADOR DI, CADDASHBOARD D WHERE DI.ID_DASHBOARD = D.ID AND D.DESCRICAO = 'Painel da diretoria'"), 1);
    // Saved, renamed and deleted in the browser: neither the dashboard nor its option is left.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADDASHBOARD WHERE DESCRICAO LIKE 'Vendas do trimestre%'"), 0);
    // Only the option created by dashboardDemo remains under menu 1, so the one made for the
    // deleted dashboard went with it.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MENU_OPCOES WHERE ID_MENU = 1"), 1);
}

TEST_F(Browser, AnalystLoadsCompletesOrdersAndDeletesTheFiltersOfADashboard) {
    test::TestDatabase database("browser_filtros");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    concedeDashboards(database, "ANA");
    // An empty list of users leaves the dashboard's option ungranted. The script reaches the
    // dashboard through the catalogue instead.
    dashboardDemo(database, "Comercial mensal", {"Faturamento e notas por mês"}, {});
    runScript("filter_configuration.mjs", database, "ANA ana123");
    if (HasFatalFailure()) return;

    std::vector<std::string> linhas;
    for (const db::Row row : database.db().open(
             "SELECT F.MACRO, F.TP_MACRO_PARAM, F.DESC_MACRO, C.DESCRICAO AS CONSULTA, F.MULTISELECAO, F.TIPO_FILTRO, "
             "F.VLR_PADRAO_DATA, F.VISIVEL, F.ID_ORDENACAO FROM DASHFILTROS F LEFT JOIN CADCONSULTA C ON C.ID = F.ID_CONSULTA "
             "ORDER BY F.ID_ORDENACAO"))
        linhas.push_back(row["MACRO"].str() + "|" + row["TP_MACRO_PARAM"].str() + "|" + row["DESC_MACRO"].str() + "|" +
                         row["CONSULTA"].str() + "|" + row["MULTISELECAO"].str() + "|" + row["TIPO_FILTRO"].str() + "|" +
                         row["VLR_PADRAO_DATA"].str() + "|" + row["VISIVEL"].str() + "|" + row["ID_ORDENACAO"].str());
    // The expected rows take a NULL column as an empty field. Examples are the first filter's
    // missing query from the LEFT JOIN, and the second filter's missing type and date default.
    EXPECT_EQ(linhas, (std::vector<std::string>{"DATA_INI|0|Data inicial||0|DATA|Primeiro dia do mes|1|10",
                                                "CLIENTE|1|Cliente|Lista de clientes|1|||0|20"}));
}

TEST_F(Browser, AdministratorGrantsAndWithdrawsConsultasAndForgedOptionsAreRefused) {
    test::TestDatabase database("browser_access");
    test::preparaUsuariosDemo(database);
    runScript("access.mjs", database, "ADMIN admin ANA ana123 mariana123");
}

TEST_F(Browser, AdministratorReplacesTheSmtpPasswordAndTheTestMailReachesTheServer) {
    test::TestDatabase database("browser_parameters");
    test::preparaUsuariosDemo(database);
    const test::TestCertificate certificate("127.0.0.1");
    test::SmtpServer smtp({.implicitTls = true, .user = "bi", .password = "nova-senha-smtp-77"}, &certificate);
    // Points the mail parameters at the test server, using the old password that the script then
    // replaces.
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"EMAIL_NOTIFICACAO_EMAIL", "bi@cerradoverde.example.com"},
                                     {"SMTP_NOTIFICACAO_EMAIL", smtp.host()},
                                     {"PORT_NOTIFICACAO_EMAIL", std::to_string(smtp.port())},
                                     {"USER_NOTIFICACAO_EMAIL", "bi"},
                                     {"SENHA_NOTIFICACAO_EMAIL", "senha-antiga-smtp-12"}})
        database.exec("UPDATE PARAMETROS_BI SET VALOR = '" + value + "' WHERE DESCRICAO = '" + key + "'");
    const std::string email = "carlos.martins@cerradoverde.example.com";
    // A leading newline puts the CA setting on a line of its own after the generated config, so
    // the server can verify the test server's certificate.
    runScript("parameters.mjs", database, "ADMIN admin senha-antiga-smtp-12 nova-senha-smtp-77 " + email,
              "\nSmtpArquivoCA=" + certificate.cert.string() + "\n");
    const std::vector<nlohmann::json> messages = smtp.messages(1);
    // Exactly one mail arrived, addressed only to the address the script typed.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["rcpt_tos"], nlohmann::json::array({email}));
    const db::ResultSet stored = database.db().open(db::Query("SELECT VALOR FROM PARAMETROS_BI WHERE DESCRICAO = 'SENHA_NOTIFICACAO_EMAIL'"));
    // The stored value is compared as plain text, equal to the new password the script entered.
    EXPECT_EQ(stored.front()["VALOR"].str(), "nova-senha-smtp-77");
}

TEST_F(Browser, AnalystLaysOutADashboardOnTheCanvasAndFindsItAsLeft) {
    test::TestDatabase database("browser_editor_dashboard");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    // A dashboard whose stored layout holds a card over a query that no longer runs.
    database.exec("INSERT INTO CADCONSULTA (ID, DESCRICAO, QUERY, ID_CATEGORIA, FILTRO) SELECT nextval('SEQUENCIA_ID'),"
                  " 'Consulta quebrada', 'SELECT * FROM TABELA_REMOVIDA', ID, 0 FROM CADCATEGORIA WHERE DESCRICAO = 'Comercial'");
    database.exec("INSERT INTO CADINDICADOR (ID, DESCRICAO, TP_INDICADOR, ID_CONSULTA, ID_CATEGORIA) SELECT nextval('SEQUENCIA_ID'),"
                  " 'Indicador quebrado', 'Card', ID, ID_CATEGORIA FROM CADCONSULTA WHERE DESCRICAO = 'Consulta quebrada'");
    database.exec("INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) SELECT nextval('SEQUENCIA_ID'), 'Painel do analista', ID"
                  " FROM CADCATEGORIA WHERE DESCRICAO = 'Comercial'");
    // IND_FILTRO 0 marks an indicator widget. LEFT is quoted because it is a reserved word in SQL.
    database.exec("INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR, IND_FILTRO, \"LEFT\", TOP, LARGURA, ALTURA)"
                  " SELECT nextval('SEQUENCIA_ID'), D.ID, I.ID, 0, 700, 20, 300, 200 FROM CADDASHBOARD D, CADINDICADOR I"
                  " WHERE D.DESCRICAO = 'Painel do analista' AND I.DESCRICAO = 'Indicador quebrado'");
    concedeDashboards(database, "ANA");
    runScript("dashboard_editor.mjs", database, "ANA ana123 'Painel do analista' 'Faturamento por produto'");
    if (HasFatalFailure()) return;

    // The failing card kept its place; the dropped chart stands where the browser left it (the script checked).
    std::vector<std::string> guardados;
    for (const db::Row row : database.db().open("SELECT I.DESCRICAO, D.\"LEFT\", D.TOP FROM DASHINDICADOR D, CADINDICADOR I"
                                                " WHERE I.ID = D.ID_INDICADOR ORDER BY D.ID")) {
        VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
        guardados.push_back(row["DESCRICAO"].str() + (row["DESCRICAO"].str() == "Indicador quebrado" ? " " + row["LEFT"].str() + " " + row["TOP"].str() : ""));
        VBI_GCC12_RESTRICT_END
    }
    // Ordered by D.ID: the stored card comes first, then the chart the script added.
    EXPECT_EQ(guardados, (std::vector<std::string>{"Indicador quebrado 700 20", "Faturamento por produto"}));
}

TEST_F(Browser, AUserOpensADashboardByItsAddressFiltersItAndSeesItRefresh) {
    test::TestDatabase database("browser_dashboard");
    test::preparaDashboards(database);
    runScript("dashboard_view.mjs", database, "ana a");
}

TEST_F(Browser, AManagerOpensEachDemoDashboardFromTheMenuWithEveryWidgetLoaded) {
    test::TestDatabase database("browser_dashboard_demo");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    test::carregaDashboardsDemo(database);
    runScript("dashboard_demo.mjs", database, "MARIANA mariana123");
}

TEST_F(Browser, AManagerSavesADefaultFilterSetOnADemoDashboardAndFindsItAppliedWhenSheOpensItAgain) {
    test::TestDatabase database("browser_saved_filter");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    test::carregaDashboardsDemo(database);
    runScript("saved_filter.mjs", database, "MARIANA mariana123");
    // After the script, exactly one saved filter set is marked as the default.
    EXPECT_EQ(database.db().open("SELECT COUNT(*) FROM FILTRO_USUARIO WHERE PADRAO = 1").front()[0].asInt(), 1);
}

TEST_F(Browser, AManagerSharesADemoDashboardWithThreeColleaguesAsAPdfByEmailAndLeavesNothingBehind) {
    test::TestDatabase database("browser_compartilha");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    test::carregaDashboardsDemo(database);
    const test::TestCertificate certificate("127.0.0.1");
    test::SmtpServer smtp({.implicitTls = true, .user = "bi", .password = "senha-smtp-31"}, &certificate);
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"EMAIL_NOTIFICACAO_EMAIL", "bi@cerradoverde.example.com"},
                                     {"SMTP_NOTIFICACAO_EMAIL", smtp.host()},
                                     {"PORT_NOTIFICACAO_EMAIL", std::to_string(smtp.port())},
                                     {"USER_NOTIFICACAO_EMAIL", "bi"},
                                     {"SENHA_NOTIFICACAO_EMAIL", "senha-smtp-31"}})
        database.exec("UPDATE PARAMETROS_BI SET VALOR = '" + value + "' WHERE DESCRICAO = '" + key + "'");
    std::vector<std::string> sobras;
    // Collects whatever is left in the server's temp folder while the server is still running, so
    // that leftovers from building the PDF show up.
    runScript("share.mjs", database, "MARIANA mariana123 Produção ana. rodrigo.souza carlos.", "\nSmtpArquivoCA=" + certificate.cert.string() + "\n",
              [&](const test::ServerProcess& server) {
                  // A temp folder that was never created counts as nothing left.
                  if (!std::filesystem::exists(server.folder() / "temp")) return;
                  for (const auto& f : std::filesystem::directory_iterator(server.folder() / "temp")) sobras.push_back(f.path().string());
              });
    if (HasFatalFailure()) return;
    EXPECT_EQ(sobras, std::vector<std::string>{});
    // The share requests leave no row behind in DASHCOMPARTILHA.
    EXPECT_EQ(database.db().open(db::Query("SELECT COUNT(*) AS N FROM DASHCOMPARTILHA")).front()["N"].str(), "0");

    const std::vector<nlohmann::json> messages = smtp.messages(3);
    ASSERT_EQ(messages.size(), 3u);
    std::set<std::string> destinatarios;
    for (const nlohmann::json& m : messages) {
        // One recipient per message, so each colleague gets a separate mail.
        ASSERT_EQ(m["rcpt_tos"].size(), 1u) << m.dump();
        destinatarios.insert(m["rcpt_tos"][0].get<std::string>());
        EXPECT_EQ(m["subject"], "Painel de produção da semana");
        EXPECT_NE(m["from"].get<std::string>().find("VeltrimaxBI"), std::string::npos) << m["from"];
        EXPECT_EQ(m["html_charset"], "utf-8");
        EXPECT_NE(m["html"].get<std::string>().find("Bom dia, segue o painel de produção."), std::string::npos) << m["html"];
        EXPECT_NE(m["html"].get<std::string>().find("?iddashboard="), std::string::npos) << m["html"];
        ASSERT_EQ(m["attachments"].size(), 1u);
        EXPECT_EQ(m["attachments"][0][0], "Dashboard.pdf");
        EXPECT_EQ(m["attachments"][0][1], "application/pdf");
        // The path where the test server saved the attachment, which the PDF tools read below.
        const std::string pdf = m["attachment_files"][0];
        const CommandRun info = runCommand("pdfinfo '" + pdf + "'");
        EXPECT_TRUE(std::regex_search(info.output, std::regex("Pages: +1\n"))) << info.output;
        // 841.89 x 595.276 pts is A4 with the width greater than the height, so the single page is
        // landscape.
        EXPECT_TRUE(std::regex_search(info.output, std::regex("Page size: +841.89 x 595.276 pts \\(A4\\)"))) << info.output;
        // -layout keeps the text in its visual order, and "-" sends it to stdout.
        const CommandRun texto = runCommand("pdftotext -layout '" + pdf + "' -");
        for (const char* esperado : {"VeltrimaxBI", "Produção", "Filtro(s) ativos: ", "Desenvolvido por Veltrimax - Inteligência em agronegócio."})
            EXPECT_NE(texto.output.find(esperado), std::string::npos) << esperado << "\n" << texto.output;
    }
    // A set compares recipients regardless of the order the mails arrived in.
    EXPECT_EQ(destinatarios, (std::set<std::string>{"ana.ferreira@cerradoverde.example.com", "rodrigo.souza@cerradoverde.example.com",
                                                    "carlos.martins@cerradoverde.example.com"}));
}

TEST_F(Browser, AnalystComposesPreviewsSendsAndReadsTheLogOfAnEmailNotification) {
    test::TestDatabase database("browser_notificacao");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    test::carregaDashboardsDemo(database);
    test::carregaNotificacoesDemo(database);
    const test::TestCertificate certificate("127.0.0.1");
    test::SmtpServer smtp({.implicitTls = true, .user = "bi", .password = "senha-smtp-14"}, &certificate);
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"EMAIL_NOTIFICACAO_EMAIL", "bi@cerradoverde.example.com"},
                                     {"SMTP_NOTIFICACAO_EMAIL", smtp.host()},
                                     {"PORT_NOTIFICACAO_EMAIL", std::to_string(smtp.port())},
                                     {"USER_NOTIFICACAO_EMAIL", "bi"},
                                     {"SENHA_NOTIFICACAO_EMAIL", "senha-smtp-14"}})
        database.exec("UPDATE PARAMETROS_BI SET VALOR = '" + value + "' WHERE DESCRICAO = '" + key + "'");
    // The same CA setting as the other mail tests, so the scheduled sends can reach the test
    // server.
    runScript("notification_designer.mjs", database, "ANA ana123", "\nSmtpArquivoCA=" + certificate.cert.string() + "\n");
    if (HasFatalFailure()) return;
    const std::vector<nlohmann::json> messages = smtp.messages(2);
    ASSERT_EQ(messages.size(), 2u);
    std::set<std::string> destinatarios;
    for (const nlohmann::json& m : messages) {
        destinatarios.insert(m["rcpt_tos"][0].get<std::string>());
        EXPECT_EQ(m["subject"], "Vendas dos últimos 30 dias");
        EXPECT_NE(m["from"].get<std::string>().find("BI Cerrado Verde"), std::string::npos) << m["from"];
        // No text "CONSULTA_" is left anywhere in the mail's body.
        EXPECT_EQ(m["html"].get<std::string>().find("CONSULTA_"), std::string::npos) << m["html"];
    }
    EXPECT_EQ(destinatarios, (std::set<std::string>{"ana.ferreira@cerradoverde.example.com", "carlos.martins@cerradoverde.example.com"}));
}

TEST_F(Browser, AnalystComposesPreviewsAndSendsAPushNotificationToTheOnePhoneSheSwitchesOn) {
    test::TestDatabase database("browser_push");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    test::carregaDashboardsDemo(database);
    test::carregaNotificacoesDemo(database);
    // Rodrigo's two phones, both switched off; Mariana's stays offered beside him.
    database.exec("INSERT INTO USER_DEVICE (ID, SEQ_PLA_USUARIO, TOKEN, IMEI, PLATAFORMA, ATIVO) VALUES "
                  "(nextval('SEQUENCIA_ID'), '3', 'token-rodrigo-android', '356938035643809', 'Android', 0), "
                  "(nextval('SEQUENCIA_ID'), '3', 'token-rodrigo-antigo', '490154203237518', 'Android', 0), "
                  "(nextval('SEQUENCIA_ID'), '4', 'token-mariana-ios', '353918057929142', 'iOS', 1)");
    test::PushService push;
    // The script receives the recipient's name and the one token to switch on. The push settings
    // point the server at the test push service with a fixed key.
    runScript("push_notification.mjs", database, "ANA ana123 'Rodrigo Alves de Souza' token-rodrigo-android",
              "\nPushChaveServidor=chave-cerrado-verde\nPushUrl=" + push.url("/fcm/send") + "\n");
    if (HasFatalFailure()) return;

    const std::vector<test::PushService::Request> requests = push.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].authorization, "key=chave-cerrado-verde");
    const nlohmann::json message = nlohmann::json::parse(requests[0].body);
    // Only the phone switched on is addressed; the other phone of the same user and the phone
    // already active are left out.
    EXPECT_EQ(message["registration_ids"], nlohmann::json::array({"token-rodrigo-android"}));
    EXPECT_EQ(message["notification"]["title"], "Vendas no celular");
    const std::string texto = message["notification"]["body"];
    // Brazilian money format: dots between thousands and two decimals after a comma, for example
    // "R$ 1.234,56".
    EXPECT_TRUE(std::regex_match(texto, std::regex(R"(Vendas em 30 dias: R\$ [0-9.]+,[0-9]{2})"))) << texto;
    const db::ResultSet log = database.db().open(db::Query("SELECT MENSAGEM, STATUS FROM NOTIFICACAO_LOG WHERE ID_NOTIFICACAO = "
                                                           "(SELECT ID FROM NOTIFICACAO WHERE DESCRICAO = 'Vendas no celular')"));
    ASSERT_EQ(log.size(), 1u);
    // The log stores exactly the text that was sent, with status 'SUCESSO'.
    EXPECT_EQ(log.front()["MENSAGEM"].str(), texto);
    EXPECT_EQ(log.front()["STATUS"].str(), "SUCESSO");
}

TEST_F(Browser, AManagerDownloadsADemoChartAsXlsAndXlsxAndATableAsXlsxThatRealReadersOpen) {
    test::TestDatabase database("browser_dashboard_export");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    test::carregaDashboardsDemo(database);
    // The folder is named after the process id and emptied first, so files from an earlier run
    // cannot be counted.
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() / ("vbi-downloads-" + std::to_string(::getpid()));
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
    // The check runs before the server stops, so every file the downloads produced must already be
    // gone from its temp folder.
    runScript("dashboard_export.mjs", database, "MARIANA mariana123 " + pasta.string(), "",
              [](const test::ServerProcess& server) {
                  const std::filesystem::path temp = server.folder() / "temp";
                  EXPECT_TRUE(!std::filesystem::exists(temp) || std::filesystem::is_empty(temp))
                      << "every downloaded file leaves the temp folder";
              });
    std::vector<std::string> nomes;
    for (const auto& arquivo : std::filesystem::directory_iterator(pasta)) {
        nomes.push_back(arquivo.path().extension().string());
        // VBI_SOURCE_DIR is joined to the string literals next to it, so it must itself expand to
        // a string literal.
        const CommandRun lido = runCommand("/usr/bin/python3 " VBI_SOURCE_DIR "/tests/dashboard/read_sheet.py '" +
                                           arquivo.path().string() + "'");
        ASSERT_EQ(lido.status, 0) << lido.output;
        const nlohmann::json folha = nlohmann::json::parse(lido.output);
        const bool xlsx = arquivo.path().extension() == ".xlsx";
        // The .xlsx opens with the widget's title; then the header, then rows holding numbers.
        if (xlsx) {
            EXPECT_EQ(folha[0]["cells"][0][1], arquivo.path().stem().string());
        }
        // An .xlsx starts with the title row, so its header is row 1; an .xls starts at its
        // header, row 0.
        const size_t cabecalho = xlsx ? 1 : 0;
        // At least one data row must follow the header.
        ASSERT_GT(folha.size(), cabecalho + 1) << arquivo.path();
        for (const auto& celula : folha[cabecalho]["cells"]) EXPECT_EQ(celula[0], "text") << arquivo.path();
        bool numero = false;
        int nivel = 0;
        for (size_t r = cabecalho + 1; r < folha.size(); ++r) {
            nivel = std::max(nivel, folha[r]["level"].get<int>());
            for (const auto& celula : folha[r]["cells"])
                numero = numero || celula[0] == "number" || celula[0] == "int" || celula[0] == "float";
        }
        EXPECT_TRUE(numero) << arquivo.path();
        // The demo's client table is grouped by region: its rows sit one outline level down.
        if (arquivo.path().stem() == "Carteira de clientes por região") {
            EXPECT_EQ(nivel, 1);
        }
    }
    std::sort(nomes.begin(), nomes.end());
    // Sorted, so the check ignores directory order: the chart in both formats and the table as
    // .xlsx.
    EXPECT_EQ(nomes, (std::vector<std::string>{".xls", ".xlsx", ".xlsx"}));
    std::filesystem::remove_all(pasta);
}

TEST_F(Browser, AManagerDrillsDownTwoLevelsFromADemoChart) {
    test::TestDatabase database("browser_drill_down");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    test::carregaDashboardsDemo(database);
    runScript("drill_down.mjs", database, "MARIANA mariana123");
}

TEST_F(Browser, AManagerFiltersExportsDrillsDownAndLaysOutADashboardWithTheKeyboardAlone) {
    test::TestDatabase database("browser_teclado");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    test::carregaDashboardsDemo(database);
    concedeDashboards(database, "MARIANA");
    runScript("keyboard.mjs", database, "MARIANA mariana123");
}

TEST_F(Browser, AUserKeepsFavouritesFindsConsultasAndReadsANotificationOnTheHomePage) {
    test::TestDatabase database("browser_home_page");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    test::carregaDashboardsDemo(database);
    // Option 51 grants the query catalogue, so the home page can find queries through it.
    concedeCadastro(database, 51, "Consultas", "fmCadastrarConsultas", "MARIANA");
    // Two unread entries, which the home page must show for this user.
    notificacoesPendentes(database, "Resumo diário", "Email", {"Vendas do dia", "Estoque baixo"}, "MARIANA");
    runScript("home_page.mjs", database, "MARIANA mariana123");
}

// The demo company with every screen granted to its administrator, two unread notifications for the bell
// and a phone of his for the push notification's recipients.
void empresaDemoCompleta(test::TestDatabase& database) {
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    test::carregaDashboardsDemo(database);
    test::carregaNotificacoesDemo(database);
    nav::criaMenuPadrao(database.db(), [](const std::string&) {});
    // Grants the administrator every option that exists after the standard menu and the demo
    // loaders. NOT EXISTS skips options the administrator already holds.
    database.exec("INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) SELECT nextval('SEQUENCIA_ID'), MO.ID, U.SEQ_PLA_USUARIO "
                  "FROM MENU_OPCOES MO, USUARIOS U WHERE U.APELIDO = 'ADMIN' AND NOT EXISTS "
                  "(SELECT 1 FROM MENU_ITENS MI WHERE MI.ID_MENUOPCAO = MO.ID AND MI.SEQ_PLA_USUARIO = U.SEQ_PLA_USUARIO)");
    // Two unread Mobile entries for the administrator, so the bell has a count to announce.
    notificacoesPendentes(database, "Ocupação dos silos", "Mobile", {"Silos com 71% de ocupação", "Silos com 73% de ocupação"}, "ADMIN");
    database.exec("INSERT INTO USER_DEVICE (ID, SEQ_PLA_USUARIO, TOKEN, IMEI, PLATAFORMA, ATIVO) VALUES "
                  "(nextval('SEQUENCIA_ID'), '1', 'token-admin-android', '358240051111110', 'Android', 1)");
}

TEST_F(Browser, EveryScreenPassesTheAccessibilityAuditAtDesktopAndPhoneWidths) {
    test::TestDatabase database("browser_auditoria");
    empresaDemoCompleta(database);
    runScript("audit.mjs", database, "ADMIN admin");
}

TEST_F(Browser, AScreenReaderHearsWidgetsChartsUpdatesMessagesAndTheUnreadCount) {
    test::TestDatabase database("browser_leitor_de_tela");
    empresaDemoCompleta(database);
    runScript("screen_reader.mjs", database, "ADMIN admin");
}

TEST_F(Browser, AManagerOnHerPhoneOpensFiltersAndReadsWhatThePhoneShowsAndLandsOnThePushMessagesDashboard) {
    test::TestDatabase database("browser_phone");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    test::carregaDashboardsDemo(database);
    dashboardDemo(database, "Diretoria", {"Faturamento"}, {"ANA"});
    notificacoesPendentes(database, "Vendas do dia", "Mobile",
                          {"Faturamento de ontem: R$ 1.250.000,00 em 42 notas", "Silo 3 acima de 90% da capacidade"}, "MARIANA");
    // Reads the ID, as text, of the first dashboard with this description, for the script's
    // command line. front() assumes such a dashboard exists.
    const auto idDe = [&](const std::string& nome) {
        return database.db().open("SELECT ID FROM CADDASHBOARD WHERE DESCRICAO = '" + nome + "'").front()["ID"].str();
    };
    // The script receives the user's login and the IDs of the two dashboards it opens by address.
    runScript("phone.mjs", database, "MARIANA mariana123 " + idDe("Comercial") + " " + idDe("Diretoria"));
}

TEST_F(Browser, ADashboardExportedToItsFileComesBackAsACopyUnderANewName) {
    test::TestDatabase database("browser_transfer");
    test::preparaEmpresaDemo(database);
    test::carregaIndicadoresDemo(database);
    // Option 110 grants the export and import screen.
    concedeCadastro(database, 110, "Exportação/Importação", "fmExportacao", "ANA");
    dashboardDemo(database, "Painel exportado", {"Faturamento"}, {"ANA"});
    const auto pasta = std::filesystem::temp_directory_path() / ("vbi-transfer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    runScript("dashboard_transfer.mjs", database, "ANA ana123 " + pasta.string());
    // The folder is removed before the failure check, so a failed script still leaves nothing
    // behind.
    std::filesystem::remove_all(pasta);
    if (HasFatalFailure()) return;

    const auto conta = [&](const std::string& sql) { return database.db().open(sql).front()[0].asInt(); };
    // The dashboard brought back has one widget, matching the single indicator placed on the
    // exported one.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM DASHINDICADOR DI, CADDASHBOARD D WHERE DI.ID_DASHBOARD = D.ID AND D.DESCRICAO = 'Painel importado'"), 1);
    // The import also created a menu option under the new name and granted it to ANA.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MENU_OPCOES MO, MENU_ITENS MI, USUARIOS U WHERE MI.ID_MENUOPCAO = MO.ID"
                    " AND MI.SEQ_PLA_USUARIO = U.SEQ_PLA_USUARIO AND U.APELIDO = 'ANA' AND MO.NOME_OPCAO = 'Painel importado'"), 1);
}

// Two installations, each brought up by the updater over the demo company's
// business tables: the first with the demo dashboards, the second with none.
TEST_F(Browser, ADemoDashboardGoesToAnotherInstallationAsACopyAndComesBackInPlaceUnderANewTitle) {
    test::TestDatabase origem("browser_ida");
    test::preparaEmpresaDemo(origem);
    test::carregaIndicadoresDemo(origem);
    test::carregaDashboardsDemo(origem);
    test::TestDatabase destino("browser_volta");
    // The destination holds the business tables only, so every dashboard row there comes from the
    // import.
    test::preparaNegocioDemo(destino);
    const auto pasta = std::filesystem::temp_directory_path() / ("vbi-ida-e-volta-" + std::to_string(::getpid()));
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
    {
        // Both servers run at once so that the script can export from the first and import into
        // the second. They stop when this block ends, before the files and tables are read.
        test::ServerProcess primeira = serverOn(origem), segunda = serverOn(destino);
        ASSERT_TRUE(primeira.running()) << primeira.output();
        ASSERT_TRUE(segunda.running()) << segunda.output();
        runNode("dashboard_round_trip.mjs", {&primeira, &segunda}, "ADMIN admin " + pasta.string());
    }
    // The archive, read by another reader: both files whole, under their names.
    const CommandRun zip = runCommand("python3 -c \"import json,sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
                                      "[print(i.filename, json.loads(z.read(i))['DESCRICAO']) for i in z.infolist()]\" '" +
                                      (pasta / "Dashboards.zip").string() + "'");
    // The folder is removed before the failure check, so a failed run leaves no archive behind.
    std::filesystem::remove_all(pasta);
    if (HasFatalFailure()) return;
    EXPECT_EQ(zip.status, 0) << zip.output;
    // Two entries in the archive's order, each named by its dashboard's description plus ".txt".
    EXPECT_EQ(zip.output, "Produção.txt Produção\nArmazenagem.txt Armazenagem\n");

    // Reads the first column of the first row as text, from the destination database.
    const auto um = [&](const std::string& sql) { return destino.db().open(sql).front()[0].str(); };
    EXPECT_EQ(um("SELECT COUNT(*) FROM CADDASHBOARD"), "1");
    // The destination's only dashboard has a single menu option, under the title the script gave
    // it.
    EXPECT_EQ(um("SELECT STRING_AGG(MO.NOME_OPCAO, ',') FROM MENU_OPCOES MO, CADDASHBOARD D WHERE MO.ID_DASHBOARD = D.ID"),
              "Comercial revisado");
    // The same widgets at the same places, the real-time filter's card on the copied filter.
    const std::string widgets = "SELECT STRING_AGG(COALESCE(I.DESCRICAO, F.DESC_MACRO) || '@' || DI.\"LEFT\" || ',' || DI.TOP, ';'"
                                " ORDER BY DI.\"LEFT\", DI.TOP) FROM DASHINDICADOR DI LEFT JOIN CADINDICADOR I ON I.ID = DI.ID_INDICADOR"
                                " AND COALESCE(DI.IND_FILTRO, 0) <> 1 LEFT JOIN DASHFILTROS F ON F.ID = DI.ID_INDICADOR AND DI.IND_FILTRO = 1"
                                " JOIN CADDASHBOARD D ON D.ID = DI.ID_DASHBOARD WHERE D.DESCRICAO LIKE 'Comercial%'";
    // The same query on the source must give the same text. That only holds when each copied
    // indicator and filter kept its description and each widget kept its place.
    EXPECT_EQ(um(widgets), origem.db().open(widgets).front()[0].str());
}

}  // namespace
}  // namespace vbi
