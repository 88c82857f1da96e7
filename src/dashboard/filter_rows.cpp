/*
 * Reads a dashboard's DASHFILTROS rows, each joined with its option query's SQL, into LinhaFiltro
 * values, and reads one of a user's saved filter sets into a FiltroSalvo. Both saved-set readers
 * append a condition to one base query, and `itens` turns its rows into items. A set counts as
 * existing as soon as any row comes back.
 */
#include "dashboard/filter_rows.hpp"

namespace vbi::dashboard {
namespace {

// Every column is read as text. MULTISELECAO and REALTIME become true only for exactly "1", so "0"
// or an empty text gives false.
LinhaFiltro linha(const db::Row& r) {
    LinhaFiltro l;
    l.id = r["ID"].str();
    l.macro = r["MACRO"].str();
    l.descMacro = r["DESC_MACRO"].str();
    l.idConsulta = r["ID_CONSULTA"].str();
    l.codigo = r["CODIGO"].str();
    l.multiselecao = r["MULTISELECAO"].str() == "1";
    l.tipoFiltro = r["TIPO_FILTRO"].str();
    l.tpMacroParam = r["TP_MACRO_PARAM"].str();
    l.valorPadrao = r["VALOR_PADRAO"].str();
    l.vlrPadraoData = r["VLR_PADRAO_DATA"].str();
    l.visivel = r["VISIVEL"].str();
    l.realtime = r["REALTIME"].str() == "1";
    l.tipoRealtime = r["TIPO_REALTIME"].str();
    l.query = r["QUERY"].str();
    return l;
}

// The LEFT JOIN gives one row per item, or a single row with a NULL ID_DASHFILTROS for a set
// without items. Both mark `existe`, but only real items are added. With no row at all, `existe`
// stays false.
FiltroSalvo itens(db::Executor& db, const db::Query& query) {
    FiltroSalvo salvo;
    for (const db::Row& r : db.open(query)) {
        salvo.existe = true;
        if (!r["ID_DASHFILTROS"].isNull()) salvo.itens.push_back({r["ID_DASHFILTROS"].str(), r["VALOR_FILTRO"].str()});
    }
    return salvo;
}

// A set's items; the set itself is one row even when it holds no item.
constexpr const char* kItensDoFiltro =
    "SELECT FU.ID, FUI.ID_DASHFILTROS, FUI.VALOR_FILTRO\n"
    "FROM FILTRO_USUARIO FU\n"
    "LEFT JOIN FILTRO_USUARIO_ITENS FUI ON FUI.ID_FILTRO_USER = FU.ID\n"
    "WHERE FU.SEQ_PLA_USUARIO = :USUARIO\n"
    "AND FU.ID_DASHBOARD = :ID_DASHBOARD\n";

}  // namespace

std::vector<LinhaFiltro> leLinhasFiltro(db::Executor& db, const std::string& idDashboard) {
    db::Query query(
        "SELECT DA.*, CA.QUERY\n"
        "FROM DASHFILTROS DA\n"
        "LEFT JOIN CADCONSULTA CA ON CA.ID = DA.ID_CONSULTA\n"
        "WHERE DA.ID_DASHBOARD = :ID_DASHBOARD\n"
        "ORDER BY DA.ID_ORDENACAO, DA.ID");
    query.text("ID_DASHBOARD", idDashboard);
    std::vector<LinhaFiltro> linhas;
    // Rows keep the query's order; DA.ID breaks ties within one ID_ORDENACAO.
    for (const db::Row& r : db.open(query)) linhas.push_back(linha(r));
    return linhas;
}

// A linear search: if two items name the same row, the first one wins.
const ItemSalvo* FiltroSalvo::item(const std::string& idDashFiltros) const {
    for (const ItemSalvo& i : itens)
        if (i.idDashFiltros == idDashFiltros) return &i;
    return nullptr;
}

FiltroSalvo leFiltroPadrao(db::Executor& db, const std::string& usuario, const std::string& idDashboard) {
    // Of several default sets (nothing forbids them) the most recent one counts.
    db::Query query(std::string(kItensDoFiltro) +
                    "AND FU.ID = (SELECT MAX(F.ID) FROM FILTRO_USUARIO F WHERE F.SEQ_PLA_USUARIO = :USUARIO "
                    "AND F.ID_DASHBOARD = :ID_DASHBOARD AND F.PADRAO = 1)");
    // When the user has no PADRAO = 1 set, MAX gives NULL. "FU.ID = NULL" matches nothing, so the
    // result has `existe` false.
    query.text("USUARIO", usuario).text("ID_DASHBOARD", idDashboard);
    return itens(db, query);
}

FiltroSalvo leFiltroSalvo(db::Executor& db, const std::string& usuario, const std::string& idDashboard,
                          const std::string& idFiltroUsuario) {
    // The ID alone is not enough: the base query also requires this user and dashboard. Another
    // user's set ID gives no rows and `existe` false.
    db::Query query(std::string(kItensDoFiltro) + "AND FU.ID = :ID_FILTRO");
    query.text("USUARIO", usuario).text("ID_DASHBOARD", idDashboard).text("ID_FILTRO", idFiltroUsuario);
    return itens(db, query);
}

}  // namespace vbi::dashboard
