/*
 * Keeps a dashboard's widget positions in DASHINDICADOR: leLayout reads them for the canvas,
 * gravaLayout deletes and reinserts them in one transaction, and apagaLayout only deletes.
 * Dashboard and indicator IDs are bound through numero as integers when they read as numbers.
 * pontoSolto turns a drop point into a widget's top-left corner.
 */
#include "designers/dashboard_layout.hpp"

#include <algorithm>

#include "common/parameters.hpp"
#include "database/dialect.hpp"

namespace vbi::designers {
namespace {

// Pixels the dropped widget's top sits above the drop point.
constexpr int kAcimaDoPonto = 100;

// A text std::stoll cannot read, or that is too large for it, is bound as text instead of being
// refused here.
db::SqlValue numero(const std::string& texto) {
    try {
        return db::SqlValue::integer(std::stoll(texto));
    } catch (const std::exception&) {
        return db::SqlValue::text(texto);  // the database says what is wrong with it
    }
}

void apaga(db::Executor& tx, const std::string& idDashboard) {
    db::Query q("DELETE FROM DASHINDICADOR WHERE ID_DASHBOARD = :ID");
    q.param("ID", numero(idDashboard));
    tx.execute(q);
}

}  // namespace

std::vector<WidgetPosicionado> leLayout(db::Executor& db, const std::string& idDashboard) {
    // LEFT is an SQL keyword, so its column name goes through the dialect; the row is still read
    // by the plain name "LEFT".
    db::Query q("SELECT DA.ID_INDICADOR, DA.IND_FILTRO, DA." + db::dialect::columnName("LEFT") + ", DA.TOP, DA.LARGURA, DA.ALTURA"
                " FROM DASHINDICADOR DA LEFT JOIN CADINDICADOR CI ON DA.ID_INDICADOR = CI.ID"
                " WHERE DA.ID_DASHBOARD = :ID ORDER BY CI.TP_INDICADOR, DA.ID");
    q.param("ID", numero(idDashboard));
    std::vector<WidgetPosicionado> out;
    for (const db::Row row : db.open(q)) {
        const auto pixels = [&](const char* coluna) { return static_cast<int>(row[coluna].asInt()); };
        out.push_back({.idIndicador = row["ID_INDICADOR"].str(),
                       .filtro = row["IND_FILTRO"].str() == "1",
                       .geometria = {pixels("LEFT"), pixels("TOP"), pixels("LARGURA"), pixels("ALTURA")}});
    }
    return out;
}

void gravaLayout(db::Database& db, const std::string& idDashboard, const std::vector<WidgetPosicionado>& widgets) {
    db.transaction([&](db::Executor& tx) {
        // Deleting inside the same transaction as the inserts is what makes a failure keep the old
        // rows.
        apaga(tx, idDashboard);
        for (const WidgetPosicionado& w : widgets) {
            db::Query q("INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR, IND_FILTRO, " + db::dialect::columnName("LEFT") +
                        ", TOP, LARGURA, ALTURA)"
                        " VALUES (:ID, :DASH, :IND, :FILTRO, :L, :T, :W, :H)");
            // Each row takes a fresh ID from proximoID within the transaction.
            q.param("ID", db::SqlValue::integer(proximoID(tx)))
                .param("DASH", numero(idDashboard))
                .param("IND", numero(w.idIndicador))
                .param("FILTRO", db::SqlValue::integer(w.filtro ? 1 : 0))
                .param("L", db::SqlValue::integer(w.geometria.left))
                .param("T", db::SqlValue::integer(w.geometria.top))
                .param("W", db::SqlValue::integer(w.geometria.largura))
                .param("H", db::SqlValue::integer(w.geometria.altura));
            tx.execute(q);
        }
    });
}

void apagaLayout(db::Database& db, const std::string& idDashboard) {
    db.transaction([&](db::Executor& tx) { apaga(tx, idDashboard); });
}

std::optional<widgets::Geometria> pontoSolto(const std::string& x, const std::string& y) {
    const std::optional<int> left = widgets::pixelsInteiros(x);
    const std::optional<int> top = widgets::pixelsInteiros(y);
    if (!left || !top) return std::nullopt;
    // Example: x "250", y "180" gives left 250, top 80; y "40" gives top 0 because of the clamp.
    return widgets::Geometria{std::max(*left, 0), std::max(*top - kAcimaDoPonto, 0), 0, 0};
}

}  // namespace vbi::designers
