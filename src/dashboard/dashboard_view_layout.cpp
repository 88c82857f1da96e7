/*
 * Reads what a dashboard page is built from: its CADDASHBOARD row (description and timer) and its
 * DASHINDICADOR placements with their geometry. The placements are joined to the indicator or
 * filter catalogue only to sort them. The file also derives the panel size from the placements and
 * the refresh interval from the timer. No state is kept; each call runs its own query.
 */
#include "dashboard/dashboard_view_layout.hpp"

#include <algorithm>
#include <map>

#include "database/query.hpp"

namespace vbi::dashboard {
namespace {

// A NULL column reads as 0, so a placement with no stored width, or a dashboard with no TIMER,
// gets 0 instead of failing.
int inteiro(const db::Row& row, const char* coluna) {
    const db::Field campo = row[coluna];
    return campo.isNull() ? 0 : static_cast<int>(campo.asInt());
}

}  // namespace

std::optional<DefinicaoDashboard> leDashboard(db::Executor& db, const std::string& idDashboard) {
    db::Query query("SELECT DESCRICAO, TIMER FROM CADDASHBOARD WHERE ID = :ID");
    query.text("ID", idDashboard);
    const db::ResultSet rs = db.open(query);
    if (rs.empty()) return std::nullopt;
    const db::Row row = rs.front();
    return DefinicaoDashboard{row["DESCRICAO"].str(), inteiro(row, "TIMER")};
}

std::vector<Posicionamento> lePosicionamentos(db::Executor& db, const std::string& idDashboard, Ordem ordem) {
    // A filter card's ID_INDICADOR is a DASHFILTROS ID: it must not be joined to
    // an indicator that happens to carry the same number, nor a filter of another dashboard.
    static const std::map<Ordem, std::string> ordens = {
        {Ordem::PorTipo, "CASE WHEN DA.IND_FILTRO = 1 THEN 1 ELSE 0 END, CI.TP_INDICADOR, DA.ID"},
        {Ordem::PorTipoEDescricao, "COALESCE(CI.TP_INDICADOR, DS.TIPO_REALTIME), CI.DESCRICAO NULLS LAST, DA.ID"},
    };
    // The ORDER BY text comes only from the fixed map above, and at() throws for an Ordem the map
    // lacks. The dashboard ID is bound as a parameter. A NULL IND_FILTRO counts as an indicator
    // through the COALESCE. PorTipo's CASE sorts indicators (0) before filter cards (1).
    db::Query query(
        "SELECT DA.ID_INDICADOR, DA.IND_FILTRO, DA.TOP AS TOPO, DA.\"LEFT\" AS ESQUERDA, DA.LARGURA, DA.ALTURA "
        "FROM DASHINDICADOR DA LEFT JOIN CADINDICADOR CI ON CI.ID = DA.ID_INDICADOR AND COALESCE(DA.IND_FILTRO, 0) <> 1 "
        "LEFT JOIN DASHFILTROS DS ON DS.ID = DA.ID_INDICADOR AND DA.IND_FILTRO = 1 AND DS.ID_DASHBOARD = DA.ID_DASHBOARD "
        "WHERE DA.ID_DASHBOARD = :ID ORDER BY " + ordens.at(ordem));
    query.text("ID", idDashboard);
    std::vector<Posicionamento> lidos;
    for (const db::Row row : db.open(query)) {
        Posicionamento p;
        p.idIndicador = row["ID_INDICADOR"].str();
        p.cardFiltro = inteiro(row, "IND_FILTRO") == 1;
        p.geometria = {inteiro(row, "ESQUERDA"), inteiro(row, "TOPO"), inteiro(row, "LARGURA"), inteiro(row, "ALTURA")};
        lidos.push_back(std::move(p));
    }
    return lidos;
}

// Take two widgets: one at left 10, top 20, size 100x50, and one at left 200, top 0, size 80x300.
// They give largura max(110, 280) = 280 and altura max(70, 300) = 300. No widgets give 0 x 0.
Tamanho tamanhoPainel(const std::vector<widgets::Geometria>& geometrias) {
    Tamanho t;
    for (const widgets::Geometria& g : geometrias) {
        t.largura = std::max(t.largura, g.left + g.largura);
        t.altura = std::max(t.altura, g.top + g.altura);
    }
    return t;
}

// 5 minutes gives 300000 ms; a TIMER of 0 or below gives 0. The LL constant keeps the product in
// long long.
long long intervaloAtualizacao(int timerMinutos) { return timerMinutos < 1 ? 0 : timerMinutos * 60000LL; }

}  // namespace vbi::dashboard
