/*
 * Sorts a user agent by substring tests, deciding tablet first; a tablet is never also a phone.
 */
#include "web/platform.hpp"

namespace vbi::web {
namespace {

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

Plataforma plataformaDoAgente(std::string_view ua) {
    Plataforma p;
    p.tablet = has(ua, "iPad") || has(ua, "Tablet") || (has(ua, "Android") && !has(ua, "Mobi"));
    // Because of !p.tablet, "iPad … Mobile" is a tablet.
    p.celular = !p.tablet && (has(ua, "iPhone") || has(ua, "iPod") || has(ua, "Windows Phone") || has(ua, "Mobi"));
    return p;
}

}  // namespace vbi::web
