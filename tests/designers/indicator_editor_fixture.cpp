/*
 * Sets up a fresh database for each indicator-editor test, with a query that has five described
 * fields and a Tabela indicator over it, inside a temporary data folder that is removed
 * afterwards. Helpers insert indicators, items and ranges straight into the tables, open the
 * editor by putting an indicator into the session's choice, and read single values or item lists
 * back as text. Helpers that insert return the new ID so that later calls can link to it.
 */
#include "indicator_editor_fixture.hpp"

#include <random>

#include "common/parameters.hpp"

namespace vbi::test {

void EditorIndicador::SetUp() {
    DesignerScreens::SetUp();
    // A random number in the folder name keeps the data folders of different test runs apart. It
    // becomes the configuration's data folder, and TearDown deletes it after the base teardown.
    pasta_ = std::filesystem::temp_directory_path() / ("vbi-indicador-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(pasta_);
    config_.dataFolder = pasta_;
    consulta_ = consulta("Vendas por cliente", categoria("Comercial"), "SELECT 1 FROM DUAL");
    const std::string id = std::to_string(consulta_);
    // The five fields are registered with orders 10 to 50; the editor's tests use these names
    // (CLIENTE, REGIAO, VALOR, QTD, SITUACAO).
    database_->exec("INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES "
                    "(nextval('SEQUENCIA_ID'), " + id + ", 'CLIENTE', 'Cliente', 'texto', 10),"
                    "(nextval('SEQUENCIA_ID'), " + id + ", 'REGIAO', 'Região', 'texto', 20),"
                    "(nextval('SEQUENCIA_ID'), " + id + ", 'VALOR', 'Valor', 'numero', 30),"
                    "(nextval('SEQUENCIA_ID'), " + id + ", 'QTD', 'Quantidade', 'numero', 40),"
                    "(nextval('SEQUENCIA_ID'), " + id + ", 'SITUACAO', 'Situação', 'texto', 50)");
    indicador_ = novoIndicador("Faturamento por cliente", "Tabela");
}

void EditorIndicador::TearDown() {
    DesignerScreens::TearDown();
    std::filesystem::remove_all(pasta_);
}

// Copies the query's ID and its category into the new indicator through INSERT ... SELECT. If the
// query row did not exist, nothing would be inserted, but the ID would still be returned.
long long EditorIndicador::novoIndicador(const std::string& descricao, const std::string& tipo) {
    const long long id = proximoID(db());
    db::Query q("INSERT INTO CADINDICADOR (ID, DESCRICAO, TP_INDICADOR, ID_CONSULTA, ID_CATEGORIA)"
                " SELECT :ID, :D, :T, ID, ID_CATEGORIA FROM CADCONSULTA WHERE ID = :C");
    q.param("ID", db::SqlValue::integer(id)).text("D", descricao).text("T", tipo).param("C", db::SqlValue::integer(consulta_));
    db().execute(q);
    return id;
}

long long EditorIndicador::item(long long indicador, const std::string& campo, const std::string& papel, int ordem,
                                const std::string& tpGrafico) {
    const long long id = proximoID(db());
    db::Query q("INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, ID_ORDENACAO, TP_GRAFICO)"
                " VALUES (:ID, :I, :C, :S, :A, :O, :G)");
    // The role "S" sets SERIE = 1 and "A" sets AGRUPADOR = 1. Any other role leaves both NULL, so
    // the item belongs to neither list that itens reads.
    q.param("ID", db::SqlValue::integer(id))
        .param("I", db::SqlValue::integer(indicador))
        .text("C", campo)
        .param("S", papel == "S" ? db::SqlValue::integer(1) : db::SqlValue::null())
        .param("A", papel == "A" ? db::SqlValue::integer(1) : db::SqlValue::null())
        .param("O", db::SqlValue::integer(ordem))
        .text("G", tpGrafico);
    db().execute(q);
    return id;
}

long long EditorIndicador::faixa(long long item, const std::string& tipo, const std::string& ini, const std::string& fim) {
    const long long id = proximoID(db());
    db::Query q("INSERT INTO IND_ITENS_PARAM (ID, ID_IND_ITENS, TIPO, VALOR_INI, VALOR_FIM) VALUES (:ID, :IT, :T, :A, :B)");
    q.param("ID", db::SqlValue::integer(id)).param("IT", db::SqlValue::integer(item)).text("T", tipo).text("A", ini).text("B", fim);
    db().execute(q);
    return id;
}

web::Screen& EditorIndicador::abreEditor(long long indicador) {
    // The editor opens on the session's chosen indicator. The description stored here is
    // "Indicador <id>", not the one in the table.
    session_->values.IDIndicadorSel = std::to_string(indicador);
    session_->values.DescIndicadorSel = "Indicador " + std::to_string(indicador);
    return abre("fmCriaIndicador");
}

// No row gives "(nenhuma linha)" and a NULL gives "NULL", so tests can compare either outcome as a
// string.
std::string EditorIndicador::valor(const std::string& sql) {
    const db::ResultSet r = db().open(sql);
    return r.empty() ? "(nenhuma linha)" : (r.front()[0].isNull() ? "NULL" : r.front()[0].str());
}

EditorIndicador::Textos EditorIndicador::itens(long long indicador, const std::string& papel) {
    Textos out;
    // The role is pasted into the SQL as a column name, so it must be SERIE or AGRUPADOR. ID
    // breaks ties in order, and each entry reads, for example, "VALOR 10".
    for (const db::Row row : db().open("SELECT CAMPO, ID_ORDENACAO FROM CADINDICADOR_ITENS WHERE ID_INDICADOR = " +
                                       std::to_string(indicador) + " AND " + papel + " = 1 ORDER BY ID_ORDENACAO, ID"))
        out.push_back(row["CAMPO"].str() + " " + row["ID_ORDENACAO"].str());
    return out;
}

}  // namespace vbi::test
