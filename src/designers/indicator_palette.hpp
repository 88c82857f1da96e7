#pragma once
// The colour pickers of the indicator editor: the 22 colours they offer and
// the colour text a pick is stored as.
#include <optional>
#include <string>
#include <vector>

namespace vbi::designers {

// RRGGBB, as the pickers show them (one written in lower case with a blank).
extern const std::vector<std::string> kPaletaIndicador;

// The palette colour a browser sent ("EA4335", "#ea4335", "9DD478"), as the
// picker holds it: "RRGGBB" in upper case; nothing for a colour not offered.
std::optional<std::string> corDaPaleta(const std::string& enviada);

// What a picker holding `rrggbb` (empty: never clicked, which is black)
// stores: "clBlack", "clGray" for 808080, "$00BBGGRR" for the others.
std::string textoDaCorEscolhida(const std::string& rrggbb);

// What a picker holds after reading a stored colour text: "RRGGBB", or empty
// when nothing (or no colour) was stored.
std::string corGuardada(const std::string& texto);

}  // namespace vbi::designers
