/*
 * Lists a query's result columns and appends new ones, skipping columns it already has.
 */
#include "designers/query_fields.hpp"

#include "common/parameters.hpp"

namespace vbi::designers {

db::ResultSet camposDaConsulta(db::Executor& db, const std::string& idConsulta) {
    // The FILTRO macro puts in a clause that itself holds a parameter, which the next line binds.
    db::Query q("SELECT * FROM CONSULTACAMPO WHERE 1=1 &FILTRO ORDER BY ID_ORDENACAO, ID");
    q.macro("FILTRO", "AND ID_CONSULTA = :ID_CONSULTA");
    q.text("ID_CONSULTA", idConsulta);
    return db.open(q);
}

void adicionaCampos(db::Executor& db, const std::string& idConsulta, const std::vector<std::string>& colunas) {
    // Positions come from the row count, not the highest ID_ORDENACAO: with 3 rows, new columns X
    // and Y get 40 and 50.
    long long n = camposDaConsulta(db, idConsulta).size() + 1;
    for (const std::string& coluna : colunas) {
        db::Query existe("SELECT * FROM CONSULTACAMPO WHERE ID_CONSULTA = :ID_CONSULTA AND CAMPO = :CAMPO");
        existe.text("ID_CONSULTA", idConsulta).text("CAMPO", coluna);
        // A listed column is skipped without advancing n; a column given twice is inserted once,
        // because the second check finds the first.
        if (!db.open(existe).empty()) continue;
        db::Query insere(
            "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, ID_ORDENACAO) "
            "VALUES (:ID, :ID_CONSULTA, :CAMPO, :CAMPO, :ID_ORDENACAO)");
        insere.param("ID", db::SqlValue::integer(proximoID(db)))
            .param("ID_CONSULTA", db::SqlValue::integer(std::stoll(idConsulta)))
            .text("CAMPO", coluna)
            .param("ID_ORDENACAO", db::SqlValue::integer(n * 10));
        db.execute(insere);
        ++n;
    }
}

}  // namespace vbi::designers
