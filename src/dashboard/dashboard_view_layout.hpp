#pragma once
// What a dashboard page is made of before any widget exists: its CADDASHBOARD
// row and its placements (DASHINDICADOR), in the order the widgets are built.
#include <optional>
#include <string>
#include <vector>

#include "database/executor.hpp"
#include "widgets/widget.hpp"

namespace vbi::dashboard {

struct DefinicaoDashboard {
    std::string descricao;
    int timerMinutos = 0;  // CADDASHBOARD.TIMER; below 1 the page does not refresh itself
};

struct Posicionamento {
    std::string idIndicador;  // CADINDICADOR.ID, or DASHFILTROS.ID for a real-time filter card
    bool cardFiltro = false;  // IND_FILTRO = 1
    widgets::Geometria geometria;
};

// The dashboard's row; none when it is gone. Database errors propagate.
std::optional<DefinicaoDashboard> leDashboard(db::Executor& db, const std::string& idDashboard);
// The order the widgets are built in.
enum class Ordem {
    // Indicators grouped by kind ("Card", "Grafico", "Progress", "Tabela"), then the
    // real-time filter cards; ties in the order they were placed.
    PorTipo,
    // Stacked on a phone: by kind, a real-time filter card counting as its TIPO_REALTIME
    // ("Card") and coming after the described cards; within a kind by description.
    PorTipoEDescricao,
};
// A placement whose indicator was deleted is still listed (the page skips it).
std::vector<Posicionamento> lePosicionamentos(db::Executor& db, const std::string& idDashboard, Ordem ordem = Ordem::PorTipo);

// The dashboard panel's size: it covers every widget (the largest left + width
// and top + height), so no widget is clipped whatever its position.
struct Tamanho {
    int largura = 0;
    int altura = 0;
};
Tamanho tamanhoPainel(const std::vector<widgets::Geometria>& geometrias);

// How often the page refreshes itself, in milliseconds; 0 when it does not.
long long intervaloAtualizacao(int timerMinutos);

}  // namespace vbi::dashboard
