#pragma once
// The client's platform from its user-agent text.
#include <string_view>

#include "web/session_values.hpp"

namespace vbi::web {

// Phones: "iPhone", "iPod", "Windows Phone", or "Mobi" (Android phones, most
// others). Tablets ("iPad", "Tablet", Android without "Mobile") are not phones.
Plataforma plataformaDoAgente(std::string_view userAgent);

}  // namespace vbi::web
