#pragma once
// What the indicator editor offers and how its controls follow the indicator's
// type and check boxes.
#include <map>
#include <string>
#include <vector>

namespace vbi::designers {

inline const std::vector<std::string> kTiposIndicador = {"Grafico", "Tabela", "Card", "Progress"};
inline const std::vector<std::string> kTiposGrafico = {"Area", "Colunas", "Barras", "Linhas", "Pizza"};
inline const std::vector<std::string> kTiposTotalizador = {"Soma", "Contador", "Media"};

// The values the rules read and change.
struct ValoresEditor {
    std::map<std::string, std::string> indicador;  // CADINDICADOR, by column
    std::map<std::string, std::string> serie;      // the current series item; empty when there is none
    std::string tipoGrafico;                       // the "Tipo Gráfico:" entry shown; empty for none
    std::string imagemCard;                        // the card picture's path field
};

// Which controls take input.
struct Habilitados {
    std::string aba;  // the one type tab enabled: "grafico", "card", "tabela", "progress"; empty for none
    bool agrupadores = false;
    bool series = false;
    bool indicadorDrillDown = false;
    bool campoAgrupamento = false;
    bool totalizadorGrupo = false;
    bool tipoTotalizador = false;
};

// The tab an indicator of that type opens on: the type tab whose caption,
// without accents, reads the same in upper case ("Progress" matches none).
std::string abaDoTipo(const std::string& tipo);

// The rules of the check boxes, after any of them was clicked: grouping off
// unticks the group total and empties the grouping column.
Habilitados regrasDasMarcas(ValoresEditor& valores);

// The check-box rules and then the type's own, on opening, on a type change
// (`tipoMudou`: the legend is ticked only when the type became "Grafico")
// and after a series is selected.
Habilitados regrasDoTipo(ValoresEditor& valores, bool tipoMudou);

}  // namespace vbi::designers
