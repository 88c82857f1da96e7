// The demo company's query catalogue: every query runs as the screens try it,
// and every column it returns is listed and typed in its field list.
#include "designer_fixture.hpp"

#include "database/error.hpp"
#include "designers/query_test_run.hpp"

namespace vbi::test {
namespace {

TEST(DemoCatalogue, EveryQueryRunsAndHasItsColumnsTyped) {
    TestDatabase database("demo_catalogo");
    preparaEmpresaDemo(database);
    ServerConfig config;
    MainModule module;
    web::Session session("sessao", "cookie", "csrf", web::ClientInfo{"127.0.0.1", "teste"});
    session.values.UsuarioLogado = "1";
    web::Commands commands;
    web::Context ctx(session, {database.db(), config, module}, commands);

    const db::ResultSet consultas = database.db().open("SELECT ID, DESCRICAO, QUERY, FILTRO FROM CADCONSULTA ORDER BY ID");
    ASSERT_GE(consultas.size(), 8);
    int filtros = 0, comMacro = 0;
    for (const db::Row consulta : consultas) {
        const std::string nome = consulta["DESCRICAO"].str();
        const std::string sql = consulta["QUERY"].str();
        db::ResultSet linhas;
        try {
            linhas = designers::testaSql(ctx, sql, 25);
        } catch (const db::DbError& e) {
            ADD_FAILURE() << nome << ": " << e.what();
            continue;
        }
        EXPECT_FALSE(linhas.empty()) << nome;
        db::Query campos("SELECT CAMPO, TIPO_CAMPO FROM CONSULTACAMPO WHERE ID_CONSULTA = :ID ORDER BY ID_ORDENACAO");
        campos.text("ID", consulta["ID"].str());
        std::vector<std::string> listados, devolvidos;
        for (const db::Row campo : database.db().open(campos)) {
            listados.push_back(campo["CAMPO"].str());
            EXPECT_FALSE(campo["TIPO_CAMPO"].str().empty()) << nome << " " << campo["CAMPO"].str();
        }
        for (const db::Column& c : linhas.columns()) devolvidos.push_back(c.name);
        EXPECT_EQ(listados, devolvidos) << nome;
        if (consulta["FILTRO"].asInt() == 1) {
            ++filtros;
            EXPECT_EQ(devolvidos.at(0), "ID") << nome;
            EXPECT_EQ(devolvidos.at(1), "DESCRICAO") << nome;
        }
        if (sql.find("&CLIENTE") != std::string::npos) ++comMacro;
    }
    EXPECT_GE(filtros, 2);
    EXPECT_GE(comMacro, 2);

    // A dashboard's filter fills the macro and the date parameters.
    db::Query filtrada(database.db().open("SELECT QUERY FROM CADCONSULTA WHERE DESCRICAO = 'Faturamento mensal'").front()[0].str());
    filtrada.macro("CLIENTE", "AND V.ID_CLIENTE IN ('3','9')");
    filtrada.text("DATA_INI", "01/03/2025").text("DATA_FIM", "31/03/2025");
    const db::ResultSet marco = database.db().open(filtrada);
    ASSERT_EQ(marco.size(), 1);
    EXPECT_EQ(marco.front()["MES"].str(), "2025-03");
}

}  // namespace
}  // namespace vbi::test
