#pragma once
// The rows that configure a dashboard's filters (DASHFILTROS with the SQL of
// each row's option query) and the items of a user's saved filter sets.
#include <string>
#include <vector>

#include "database/executor.hpp"

namespace vbi::dashboard {

struct LinhaFiltro {
    std::string id;
    std::string macro;          // as the analyst wrote it: names match exactly
    std::string descMacro;      // the control's label
    std::string idConsulta;
    std::string codigo;         // the macro's SQL fragment with its "{...}" slot
    bool multiselecao = false;
    std::string tipoFiltro;     // TEXTO, NUMERO, DATA
    std::string tpMacroParam;   // "1" macro, otherwise parameter
    std::string valorPadrao;
    std::string vlrPadraoData;
    std::string visivel;        // "1" shown
    bool realtime = false;
    std::string tipoRealtime;
    std::string query;          // the option query's SQL, empty without ID_CONSULTA

    bool ehMacro() const { return tpMacroParam == "1"; }
    bool ehVisivel() const { return visivel == "1"; }
};

// The dashboard's rows in ID_ORDENACAO order.
std::vector<LinhaFiltro> leLinhasFiltro(db::Executor& db, const std::string& idDashboard);

// One value of a saved set, by the DASHFILTROS row it belongs to.
struct ItemSalvo {
    std::string idDashFiltros;
    std::string valor;
};

// The items of the user's default set (PADRAO = 1) for the dashboard; none
// when the user has no default set. `existe` tells the two apart.
struct FiltroSalvo {
    bool existe = false;
    std::vector<ItemSalvo> itens;
    const ItemSalvo* item(const std::string& idDashFiltros) const;
};
FiltroSalvo leFiltroPadrao(db::Executor& db, const std::string& usuario, const std::string& idDashboard);
// A set chosen by its ID; it must be the user's and the dashboard's.
FiltroSalvo leFiltroSalvo(db::Executor& db, const std::string& usuario, const std::string& idDashboard,
                          const std::string& idFiltroUsuario);

}  // namespace vbi::dashboard
