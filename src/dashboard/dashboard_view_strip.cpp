/*
 * Turns the (label, value) pairs of the filters that have a value into the strip's one-line
 * summary and its HTML, rendered from the dashboard_view_strip template.
 */
#include "dashboard/dashboard_view_strip.hpp"

#include <algorithm>

#include "web/templates.hpp"

namespace vbi::dashboard {
namespace {

// A multi-select list shows its items joined by ";": the strip reads better with ", ".
std::string texto(std::string valor) {
    std::string out;
    for (const char c : valor) {
        if (c == ';') out += ", ";
        else out += c;
    }
    return out;
}

// Spaces become underscores for the pill's sufixo field, so "Centro de custo" gives
// "Centro_de_custo".
std::string sufixo(std::string label) {
    std::replace(label.begin(), label.end(), ' ', '_');
    return label;
}

}  // namespace

// For example, (Loja, "A;B") and (Canal, "Web") give "Filtro(s) ativos: Loja: A, B | Canal: Web".
// The prefix goes only before the first pair, and no pairs give "".
std::string resumoFiltros(const ParesFiltro& pares) {
    std::string resumo;
    for (const auto& [label, valor] : pares)
        resumo += (resumo.empty() ? "Filtro(s) ativos: " : " | ") + label + ": " + texto(valor);
    return resumo;
}

std::string faixaFiltros(const std::string& id, const ParesFiltro& pares) {
    web::TemplateData pilulas{web::TemplateData::type::list};
    for (const auto& [label, valor] : pares) {
        web::TemplateData p;
        p.set("sufixo", sufixo(label));
        p.set("texto", label + ": " + texto(valor));
        pilulas.push_back(p);
    }
    web::TemplateData data;
    data.set("id", id);
    data.set("resumo", resumoFiltros(pares));
    // semFiltro lets the template show the no-filter pill when the list is empty.
    data.set("semFiltro", pares.empty());
    data.set("pilulas", pilulas);
    return web::renderTemplate("dashboard/dashboard_view_strip", data);
}

}  // namespace vbi::dashboard
