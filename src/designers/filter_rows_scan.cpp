/*
 * Builds a dashboard's filter rows from the substitution points of the catalogue queries its
 * indicators use. pontosDaConsulta turns the query layer's macro and parameter markers into bare
 * names with their kind. carregaFiltros walks the queries in use and reads each text. For every
 * point the dashboard lacks, found with temLinha, it inserts a DASHFILTROS row, ordered after
 * maiorOrdem's value.
 */
#include "designers/filter_rows_scan.hpp"

#include "common/parameters.hpp"
#include "database/sql_scanner.hpp"

namespace vbi::designers {
namespace {

// Each catalogue query once: the indicators' own and their drill-down targets'
// (placed or not). A filter card's row names a DASHFILTROS ID, no indicator.
constexpr const char* kConsultasEmUso =
    "SELECT ID_CONSULTA FROM(\n"
    " SELECT CA.ID_CONSULTA, DA.ID_DASHBOARD\n"
    " FROM DASHINDICADOR DA, CADINDICADOR CA\n"
    " WHERE DA.ID_INDICADOR = CA.ID AND NVL(DA.IND_FILTRO, 0) = 0\n"
    " UNION ALL\n"
    " SELECT CI.ID_CONSULTA, DA.ID_DASHBOARD\n"
    " FROM DASHINDICADOR DA, CADINDICADOR CA, CADINDICADOR CI\n"
    " WHERE DA.ID_INDICADOR = CA.ID AND NVL(DA.IND_FILTRO, 0) = 0 AND\n"
    " CA.ID_IND_DRILLDOWN = CI.ID ) EM_USO\n"
    "WHERE ID_CONSULTA IS NOT NULL AND ID_DASHBOARD = :ID_DASHBOARD\n"
    "GROUP BY ID_CONSULTA\n"
    "ORDER BY ID_CONSULTA";

// Each marker's span starts with its one-character sign, so skipping the first character keeps the
// bare name: "&DATA" at offset 7, length 5, gives "DATA".
std::vector<PontoSubstituicao> comoEscritos(std::string_view sql, const std::vector<db::SqlMarker>& marcadores, int tipo) {
    std::vector<PontoSubstituicao> out;
    for (const db::SqlMarker& m : marcadores) out.push_back({std::string(sql.substr(m.offset + 1, m.length - 1)), tipo});
    return out;
}

// Kind and name must both match, so a macro and a parameter with the same name get separate rows.
bool temLinha(db::Executor& db, const std::string& idDashboard, const PontoSubstituicao& p) {
    db::Query q("SELECT ID FROM DASHFILTROS WHERE TP_MACRO_PARAM = :TIPO AND ID_DASHBOARD = :ID_DASHBOARD AND MACRO = :MACRO");
    q.param("TIPO", db::SqlValue::integer(p.tpMacroParam)).text("ID_DASHBOARD", idDashboard).text("MACRO", p.nome);
    return !db.open(q).empty();
}

// NVL turns a dashboard with no rows into 0, so its first new row gets 10.
long long maiorOrdem(db::Executor& db, const std::string& idDashboard) {
    db::Query q("SELECT NVL(MAX(ID_ORDENACAO), 0) AS ORDEM FROM DASHFILTROS WHERE ID_DASHBOARD = :ID_DASHBOARD");
    q.text("ID_DASHBOARD", idDashboard);
    return db.open(q).front()["ORDEM"].asInt();
}

}  // namespace

std::vector<PontoSubstituicao> pontosDaConsulta(std::string_view sql) {
    std::vector<PontoSubstituicao> pontos = comoEscritos(sql, db::findMacros(sql), 1);
    const std::vector<PontoSubstituicao> parametros = comoEscritos(sql, db::findParameters(sql), 0);
    pontos.insert(pontos.end(), parametros.begin(), parametros.end());
    return pontos;
}

void carregaFiltros(db::Executor& db, const std::string& idDashboard) {
    db::Query consultas(kConsultasEmUso);
    consultas.text("ID_DASHBOARD", idDashboard);
    // Read once; each inserted row then counts up from this local value rather than re-reading the
    // table.
    long long ordem = maiorOrdem(db, idDashboard);
    for (const db::Row consulta : db.open(consultas)) {
        db::Query texto("SELECT QUERY FROM CADCONSULTA WHERE ID = :ID");
        texto.param("ID", db::SqlValue::integer(consulta["ID_CONSULTA"].asInt()));
        const db::ResultSet lida = db.open(texto);
        // A catalogue ID with no CADCONSULTA row is skipped.
        if (lida.empty()) continue;
        for (const PontoSubstituicao& p : pontosDaConsulta(lida.front()["QUERY"].str())) {
            // The check also sees rows inserted earlier in this same call, so a name met in
            // several queries, or twice in one, gets a single row.
            if (temLinha(db, idDashboard, p)) continue;
            ordem += 10;
            db::Query insere(
                "INSERT INTO DASHFILTROS (ID, MACRO, ID_DASHBOARD, MULTISELECAO, TP_MACRO_PARAM, ID_ORDENACAO) "
                "VALUES (:ID, :MACRO, :ID_DASHBOARD, 0, :TIPO, :ORDEM)");
            // std::stoll throws std::invalid_argument on a non-numeric dashboard ID, here before
            // the first insert runs.
            insere.param("ID", db::SqlValue::integer(proximoID(db)))
                .text("MACRO", p.nome)
                .param("ID_DASHBOARD", db::SqlValue::integer(std::stoll(idDashboard)))
                .param("TIPO", db::SqlValue::integer(p.tpMacroParam))
                .param("ORDEM", db::SqlValue::integer(ordem));
            db.execute(insere);
        }
    }
}

}  // namespace vbi::designers
