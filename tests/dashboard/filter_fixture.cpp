/*
 * Sets up a fresh database for each test with two users, a sales table, catalogue queries and
 * dashboard 1's ten filters, then gives tests helpers that open the panel, build browser events
 * and run a catalogue query under a filter state. A test opens the panel with abrePainel, which
 * needs the session, config and database built in SetUp. It then feeds the panel events, takes the
 * panel's state and passes it to executa. executa reads the query text from CADCONSULTA, applies
 * the default parameters for the logged-in user and then the state, and runs the query. ctx clears
 * comandos on each call, so scripts sees only the commands issued since the latest context. vendas
 * gives a snapshot of VENDAS so a test can compare it before and after.
 */
#include "filter_fixture.hpp"

#include "common/default_parameters.hpp"
#include "support/company.hpp"

namespace vbi::dashboard::test {

// The rows give the filters something to tell apart: user 77 owns sales 10 to 13 and user 88 owns
// sale 14. Client 4 and sale 13 carry a name made of quotes, so they match only when that whole
// text arrives as one literal. Query 1 mixes bound parameters (:VALOR_MIN, :REGIAO_OCULTA,
// :DATA_FIM) with & macros. Query 2 places &TRECHO both inside a literal and bare. Query 13
// filters its options by :SEQ_PLA_USER_LOGIN.
void FilterFixture::SetUp() {
    database_ = std::make_unique<vbi::test::TestDatabase>("dashboard_filtros");
    vbi::test::preparaEmpresa(*database_, {{"77", "ANA", "a", "3"}, {"88", "BRUNO", "b", "3"}});
    for (const char* sql : {
             "CREATE TABLE CLIENTES (ID NUMERIC PRIMARY KEY, NOME VARCHAR(40), REGIAO VARCHAR(10))",
             "INSERT INTO CLIENTES VALUES (1, 'Ana', 'Sul'), (2, 'Bia', 'Norte'), (3, 'Caio', 'Sul'),"
             " (4, 'x'' OR ''1''=''1', 'Norte')",
             "CREATE TABLE VENDAS (ID NUMERIC PRIMARY KEY, ID_CLIENTE NUMERIC, NOME VARCHAR(40), REGIAO VARCHAR(10),"
             " DATA DATE, VALOR NUMERIC, DONO VARCHAR(10))",
             "INSERT INTO VENDAS VALUES (10, 1, 'Ana', 'Sul', '2021-05-01', 10, '77'),"
             " (11, 2, 'Bia', 'Norte', '2021-12-20', 20, '77'), (12, 3, 'Caio', 'Sul', '2022-01-04', 30, '77'),"
             " (13, 4, 'x'' OR ''1''=''1', 'Norte', '2022-02-01', 40, '77'), (14, 1, 'Ana', 'Sul', '2021-05-01', 50, '88')",
             "INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (100, 'Comercial')",
             "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES"
             " (1, 'Vendas', 100, 'SELECT V.ID FROM VENDAS V WHERE V.VALOR >= :VALOR_MIN AND V.REGIAO LIKE :REGIAO_OCULTA"
             " AND V.DATA <= COALESCE(:DATA_FIM, V.DATA)"
             " AND V.DONO = &SEQ_PLA_USER_LOGIN &CLIENTE &REGIAO &DATA_INI &EXCLUI &BUSCA ORDER BY V.ID'),"
             " (2, 'Busca por trecho', 100, 'SELECT V.ID FROM VENDAS V WHERE V.DONO = ''77'' AND V.NOME LIKE ''%&TRECHO%'' &TRECHO"
             " ORDER BY V.ID'),"
             " (10, 'Clientes', 100, 'SELECT ID, NOME AS DESCRICAO FROM CLIENTES WHERE 1=1 &REGIAO ORDER BY ID'),"
             " (11, 'Regiões', 100, 'SELECT DISTINCT REGIAO AS ID, REGIAO AS DESCRICAO FROM CLIENTES ORDER BY 1'),"
             " (12, 'Valores', 100, 'SELECT * FROM (VALUES (1, ''Acima de 15'', ''15''), (2, ''Acima de 35'', ''35,5''))"
             " AS T (ID, DESCRICAO, VALOR) ORDER BY ID'),"
             " (13, 'Regiões do usuário', 100, 'SELECT ID, DESCRICAO, VALOR FROM (VALUES (''N'', ''Norte'', ''Norte'', ''77''),"
             " (''N'', ''Norte'', ''Norte'', ''88''), (''S'', ''Sul'', ''Sul'', ''88'')) AS T (ID, DESCRICAO, VALOR, DONO) WHERE DONO = :SEQ_PLA_USER_LOGIN')",
             "INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (1, 'Vendas', 100)",
             "INSERT INTO DASHFILTROS (ID, ID_DASHBOARD, ID_ORDENACAO, MACRO, DESC_MACRO, ID_CONSULTA, CODIGO, MULTISELECAO,"
             " TIPO_FILTRO, TP_MACRO_PARAM, VALOR_PADRAO, VLR_PADRAO_DATA, VISIVEL, REALTIME, TIPO_REALTIME) VALUES"
             " (101, 1, 2, 'CLIENTE', 'Cliente', 10, 'AND V.ID_CLIENTE IN ({CLIENTE})', 1, 'TEXTO', 1, '1, 2', NULL, 1, 0, NULL),"
             " (102, 1, 1, 'REGIAO', 'Região', 11, 'AND REGIAO = {REGIAO}', 0, 'TEXTO', 1, NULL, NULL, 1, 0, NULL),"
             " (103, 1, 3, 'DATA_INI', 'Desde', NULL, 'AND V.DATA >= TO_DATE({DATA_INI},''DD/MM/YYYY'')', 0, 'DATA', 1,"
             " NULL, 'Data Atual', 1, 0, NULL),"
             " (104, 1, 4, 'VALOR_MIN', 'Valor mínimo', 12, NULL, 0, 'NUMERO', 0, NULL, NULL, 1, 0, NULL),"
             " (105, 1, 5, 'BUSCA', 'Cliente exato', NULL, 'AND V.NOME = {BUSCA}', 0, 'TEXTO', 1, NULL, NULL, 1, 1, 'Card'),"
             " (106, 1, 6, 'TRECHO', 'Trecho', NULL, NULL, 0, 'TEXTO', 1, NULL, NULL, 1, 1, 'Card'),"
             " (107, 1, 7, 'REGIAO_OCULTA', 'Região fixa', 13, NULL, 0, 'TEXTO', 0, 'N', NULL, 0, 0, NULL),"
             " (108, 1, 8, 'EXCLUI', 'Exceto', 10, 'AND V.ID_CLIENTE <> {X} AND V.ID_CLIENTE + 0 <> {X}', 0, 'NUMERO', 1,"
             " '3', NULL, 0, 0, NULL),"
             " (109, 1, 9, 'SEQ_PLA_USER_LOGIN', 'Usuário', NULL, NULL, 0, NULL, 1, NULL, NULL, 0, 0, NULL),"
             " (110, 1, 10, 'DATA_FIM', 'Até', NULL, NULL, 0, 'DATA', 0, NULL, NULL, 1, 0, NULL)",
         })
        database_->exec(sql);
    session_ = std::make_unique<web::Session>("sessao", "cookie", "csrf", web::ClientInfo{"127.0.0.1", "teste"});
    // User 77 owns most sales; a test can overwrite UsuarioLogado before abrePainel to see another
    // user's rows.
    session_->values.UsuarioLogado = "77";
    config_.values["TEMPOLIMITETESTESQL"] = "5";
}

// Resets comandos before the new Context takes it, so commands from an earlier context do not
// reach the next scripts() check.
web::Context FilterFixture::ctx() {
    comandos = web::Commands();
    return web::Context(*session_, {database_->db(), config_, module_}, comandos);
}

// The clock is fixed at 20/12/2021, so the 'Data Atual' default of filter 103 becomes that date.
// cria loads dashboard "1" through a fresh context.
PainelFiltros FilterFixture::abrePainel() {
    PainelFiltros painel([] { return std::chrono::year_month_day{std::chrono::year{2021}, std::chrono::December, std::chrono::day{20}}; });
    auto c = ctx();
    painel.cria(c, "1");
    return painel;
}

// An empty map gives an event that carries the name and no fields.
web::Event FilterFixture::evento(const std::map<std::string, std::string>& campos) {
    web::Event e;
    e.name = kEventoFiltroAlterado;
    for (const auto& [nome, valor] : campos) e.fields[nome] = valor;
    return e;
}

// idConsulta must exist in CADCONSULTA, because front() of the result is read. The defaults (the
// user's key) are applied before the state. The expanded SQL is copied before the query is opened,
// so a test sees the text as sent even when the run returns no rows.
std::vector<std::string> FilterFixture::executa(const EstadoFiltros& estado, const std::string& idConsulta, std::string* sql,
                                               db::Database* banco) {
    const db::ResultSet consulta =
        database_->db().open(db::Query("SELECT QUERY FROM CADCONSULTA WHERE ID = :ID").text("ID", idConsulta));
    widgets::QueryIndicador query("query_" + idConsulta + "_1", idConsulta, consulta.front()["QUERY"].str(), {});
    aplicaParametrosPadrao(query.query(), session_->values.UsuarioLogado);
    PainelFiltros::aplica(estado, query);
    if (sql) *sql = query.query().expandedSql();
    // Runs on banco when one is given, so a test can use connections opened with other database
    // settings.
    query.abre(banco ? *banco : database_->db(), 5);
    std::vector<std::string> ids;
    for (const db::Row row : query.linhas()) ids.push_back(row["ID"].str());
    return ids;
}

// Writes every row as ID:NOME:VALOR; in ID order, for example "10:Ana:10;11:Bia:20;". Any insert,
// delete or change of these columns therefore changes the string.
std::string FilterFixture::vendas() {
    std::string out;
    for (const db::Row row : database_->db().open("SELECT ID, NOME, VALOR FROM VENDAS ORDER BY ID"))
        out += row["ID"].str() + ":" + row["NOME"].str() + ":" + row["VALOR"].str() + ";";
    return out;
}

// Joins the JSON dump of each command whose "cmd" is "script", so a test can search them for a
// control's name or for text that must be absent.
std::string FilterFixture::scripts() const {
    std::string out;
    for (const nlohmann::json& c : comandos.list())
        if (c["cmd"] == "script") out += c.dump();
    return out;
}

}  // namespace vbi::dashboard::test
