/*
 * Merges a drill-down click into a filter state, and reads a filter state back from JSON text.
 * mesclaClique walks the members once, updating or dropping those named like the clicked column.
 * It then may append a macro member built from the dashboard's filter row, and a plain TEXTO
 * member.
 */
#include "dashboard/drill_merge.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/default_parameters.hpp"
#include "database/query.hpp"

namespace vbi::dashboard {
namespace {

// Returns the first macro row with that name, or nullptr when the dashboard has none.
const LinhaFiltro* linhaDaMacro(const std::vector<LinhaFiltro>& linhas, const std::string& nome) {
    for (const LinhaFiltro& l : linhas)
        if (l.ehMacro() && l.macro == nome) return &l;
    return nullptr;
}

}  // namespace

void mesclaClique(EstadoFiltros& estado, const std::vector<LinhaFiltro>& linhas, const std::string& coluna,
                  const std::string& valor) {
    if (ehParametroDoUsuario(coluna)) return;
    bool achou = false;
    for (auto it = estado.begin(); it != estado.end();) {
        if (it->nome != coluna) { ++it; continue; }
        achou = true;
        if (!it->ehMacro()) {
            it->valor = valor;
            ++it;
            continue;
        }
        const LinhaFiltro* linha = linhaDaMacro(linhas, coluna);
        if (!linha || slotDoCodigo(linha->codigo).empty()) {
            // erase returns the next member, so the loop goes on without ++it.
            it = estado.erase(it);
            continue;
        }
        // The clicked value passes through db::sqlLiteral before it fills the CODIGO slot, and
        // soEmLiteral is cleared on the changed member.
        it->valor = preencheSlot(linha->codigo, db::sqlLiteral(valor));
        it->soEmLiteral = false;
        ++it;
    }
    // The dashboard's own filter of that name takes the click even when nothing was chosen in it.
    const LinhaFiltro* linha = linhaDaMacro(linhas, coluna);
    const bool temMacro = std::any_of(estado.begin(), estado.end(), [&](const MembroFiltro& m) { return m.nome == coluna && m.ehMacro(); });
    // A member erased above had no row or no slot, so this same test fails and the member is not
    // added back.
    if (linha && !temMacro && !slotDoCodigo(linha->codigo).empty())
        estado.push_back({.nome = coluna, .valor = preencheSlot(linha->codigo, db::sqlLiteral(valor)), .visivel = linha->visivel,
                          .tpMacroParam = "1", .tipoFiltro = linha->tipoFiltro});
    if (!achou)
        estado.push_back({.nome = coluna, .valor = valor, .visivel = "1", .tpMacroParam = "0", .tipoFiltro = "TEXTO"});
}

EstadoFiltros estadoDeJson(const std::string& json) {
    EstadoFiltros estado;
    // Parsing without exceptions gives a discarded value on unreadable text. That value is not an
    // array, so the state comes back empty.
    const nlohmann::json membros = nlohmann::json::parse(json, nullptr, false);
    if (!membros.is_array()) return estado;
    const auto texto = [](const nlohmann::json& m, const char* chave) {
        const auto it = m.find(chave);
        return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    for (const nlohmann::json& m : membros) {
        // Entries that are not objects are skipped. A missing or non-string key reads as empty, so
        // {"NOME":"UF","VALOR":3} gives valor "".
        if (!m.is_object()) continue;
        estado.push_back({.nome = texto(m, "NOME"), .valor = texto(m, "VALOR"), .visivel = texto(m, "VISIVEL"),
                          .tpMacroParam = texto(m, "TP_MACRO_PARAM"), .tipoFiltro = texto(m, "TIPO_FILTRO")});
    }
    return estado;
}

}  // namespace vbi::dashboard
