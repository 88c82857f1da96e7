#pragma once
// IDs the browser sends back with a designer's events.
#include <string>

#include "web/errors.hpp"

namespace vbi::designers {

// The ID in an event's text; a text that is no number is refused.
inline long long idDoEvento(const std::string& texto) {
    try {
        size_t lido = 0;
        const long long id = std::stoll(texto, &lido);
        if (lido == texto.size()) return id;
    } catch (const std::exception&) {
    }
    throw web::UserError("Registro inválido.");
}

}  // namespace vbi::designers
