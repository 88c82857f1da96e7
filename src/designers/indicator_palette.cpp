/*
 * Matches colours a browser sends against the editor's palette and converts between picker values
 * and stored colour text. normaliza gives both sides the same form before they are compared.
 */
#include "designers/indicator_palette.hpp"

#include "base/text_case.hpp"
#include "widgets/colours.hpp"

namespace vbi::designers {

const std::vector<std::string> kPaletaIndicador = {
    "EA4335", "67C2EF", "FBBC05", "077A41", "EA9E35", "1C1C1C", "808080", "4169E1", "1E90FF", "4682B4", "20B2AA",
    "66CDAA", "2E8B57", "DAA520", "A0522D", "DEB887", "D2691E", "BA55D3", "DA70D6", "B22222", "A52A2A", "9dd478 ",
};

namespace {

// Drops every blank and one leading '#', then upper-cases: "#ea4335" becomes "EA4335", and the
// palette's "9dd478 " becomes "9DD478".
std::string normaliza(std::string cor) {
    std::erase(cor, ' ');
    if (!cor.empty() && cor.front() == '#') cor.erase(0, 1);
    return maiusculas(cor);
}

}  // namespace

std::optional<std::string> corDaPaleta(const std::string& enviada) {
    const std::string cor = normaliza(enviada);
    for (const std::string& oferecida : kPaletaIndicador)
        if (normaliza(oferecida) == cor) return cor;
    return std::nullopt;
}

std::string textoDaCorEscolhida(const std::string& rrggbb) { return widgets::corParaTexto(rrggbb.empty() ? "000000" : rrggbb); }

std::string corGuardada(const std::string& texto) {
    const std::string html = widgets::corParaHtml(texto);
    // The first character of corParaHtml's answer is dropped; an empty answer stays empty.
    return html.empty() ? std::string() : html.substr(1);
}

}  // namespace vbi::designers
