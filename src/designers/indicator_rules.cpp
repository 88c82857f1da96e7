/*
 * Decides which editor controls are enabled, and which values are cleared, from the indicator's
 * type and check boxes. regrasDoTipo always applies regrasDasMarcas first and then the type's own
 * branch. Both write into the ValoresEditor they receive.
 */
#include "designers/indicator_rules.hpp"

#include "base/compiler_warnings.hpp"
#include "base/text.hpp"
#include "base/text_case.hpp"

namespace vbi::designers {
namespace {

std::string tipoSemAcentos(const ValoresEditor& v) {
    const auto tipo = v.indicador.find("TP_INDICADOR");
    // A missing TP_INDICADOR gives an empty type, which matches no branch of regrasDoTipo and
    // leaves only the check-box rules.
    return tipo == v.indicador.end() ? std::string() : maiusculas(removeAcentos(tipo->second));
}

bool marcado(const std::map<std::string, std::string>& valores, const std::string& coluna) {
    const auto valor = valores.find(coluna);
    // Only the exact text "1" counts as ticked; a missing column counts as unticked.
    return valor != valores.end() && valor->second == "1";
}

// Texts bound to the series row; with no series there is nothing to empty.
void esvaziaDaSerie(ValoresEditor& v, const std::string& coluna) {
    // operator[] would insert the column into an empty map, making it look as if a series were
    // selected.
    if (!v.serie.empty()) v.serie[coluna].clear();
}

}  // namespace

std::string abaDoTipo(const std::string& tipo) {
    const std::string lido = maiusculas(tipo);
    for (const auto& [legenda, aba] : std::map<std::string, std::string>{
             {"Gráfico", "grafico"}, {"Card", "card"}, {"Tabela", "tabela"}, {"ProgressBar", "progress"}})
        if (maiusculas(removeAcentos(legenda)) == lido) return aba;
    return {};
}

Habilitados regrasDasMarcas(ValoresEditor& v) {
    Habilitados h;
    // The grouping column and the group total follow the grouping box together.
    h.campoAgrupamento = h.totalizadorGrupo = marcado(v.indicador, "AGRUP_TABELA");
    if (!h.campoAgrupamento) {
        VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
        v.indicador["TABELA_TOTAL_GRUPO"] = "0";
        VBI_GCC12_RESTRICT_END
        v.indicador["AGRUP_CAMPO_TABELA"].clear();
    }
    h.indicadorDrillDown = marcado(v.indicador, "DRILLDOWN");
    h.tipoTotalizador = marcado(v.serie, "ATIVA_TOTALIZADOR");
    return h;
}

Habilitados regrasDoTipo(ValoresEditor& v, bool tipoMudou) {
    Habilitados h = regrasDasMarcas(v);
    const std::string tipo = tipoSemAcentos(v);
    if (tipo == "GRAFICO") {
        h.aba = "grafico";
        h.agrupadores = h.series = true;
        VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
        if (tipoMudou) v.indicador["GRAF_LEGEND"] = "1";
        VBI_GCC12_RESTRICT_END
        v.imagemCard.clear();
        esvaziaDaSerie(v, "TXT_CARD");
        esvaziaDaSerie(v, "TXT_PROGRESS");
    } else if (tipo == "CARD") {
        h.aba = "card";
        h.series = true;
        v.tipoGrafico.clear();
        esvaziaDaSerie(v, "TXT_PROGRESS");
    } else if (tipo == "TABELA" || tipo == "PROGRESS") {
        h.aba = tipo == "TABELA" ? "tabela" : "progress";
        h.series = true;
        // Table and progress types take groupers only while drill-down is ticked.
        h.agrupadores = h.indicadorDrillDown;
        v.tipoGrafico.clear();
        v.imagemCard.clear();
        esvaziaDaSerie(v, "TXT_CARD");
        if (tipo == "TABELA") esvaziaDaSerie(v, "TXT_PROGRESS");
    }
    return h;
}

}  // namespace vbi::designers
