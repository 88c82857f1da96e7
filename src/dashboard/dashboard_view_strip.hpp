#pragma once
// The active-filter strip: one pill per filter with a value, or the pill
// "não há filtro(s) ativo(s)", and the same pairs as one line of text
// (resumoFiltros) for the page and for sharing.
#include <string>
#include <utility>
#include <vector>

namespace vbi::dashboard {

using ParesFiltro = std::vector<std::pair<std::string, std::string>>;  // (label, shown text)

// "Filtro(s) ativos: A: x | B: y"; empty when no filter has a value.
std::string resumoFiltros(const ParesFiltro& pares);
// The strip's HTML (element id `id`), every text escaped.
std::string faixaFiltros(const std::string& id, const ParesFiltro& pares);

}  // namespace vbi::dashboard
