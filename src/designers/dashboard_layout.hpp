#pragma once
// A dashboard's stored layout (DASHINDICADOR): one row per widget placed on
// the editor's canvas, with its position and size in pixels. ID_INDICADOR
// names an indicator, or a dashboard filter when IND_FILTRO is 1 (every ID
// comes from one sequence, so the two never collide).
#include <optional>
#include <string>
#include <vector>

#include "database/database.hpp"
#include "widgets/widget.hpp"

namespace vbi::designers {

struct WidgetPosicionado {
    std::string idIndicador;  // CADINDICADOR.ID, or DASHFILTROS.ID for a filter card
    bool filtro = false;      // IND_FILTRO
    widgets::Geometria geometria;
};

// The rows as the canvas re-creates them: grouped by the indicator's type word
// in alphabetical order, filter cards (and rows whose indicator is gone) last,
// in the order they were saved within a group.
std::vector<WidgetPosicionado> leLayout(db::Executor& db, const std::string& idDashboard);
// Replaces the stored layout with these widgets, in this order, each row with
// a new ID, in one transaction: a failure leaves the stored layout as it was.
void gravaLayout(db::Database& db, const std::string& idDashboard, const std::vector<WidgetPosicionado>& widgets);
// Empties the stored layout ("Limpar tudo"), in one transaction.
void apagaLayout(db::Database& db, const std::string& idDashboard);

// Where a widget dropped at the canvas point (x, y) goes: the point's
// coordinates to the nearest whole pixel (halves to the even neighbour),
// the widget's top 100 px above the point, never outside the canvas. None
// when a coordinate is unreadable.
std::optional<widgets::Geometria> pontoSolto(const std::string& x, const std::string& y);

}  // namespace vbi::designers
