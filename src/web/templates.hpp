#pragma once
// Mustache templates, kept in the program (every src/**/*.mustache file, named
// by its path below src/ without the extension: "navigation/main_window").
// Values are HTML-escaped; {{{triple}}} is for HTML the server built itself.
#include <kainjow/mustache.hpp>
#include <string>

namespace vbi::web {

using TemplateData = kainjow::mustache::data;

// Throws std::runtime_error for an unknown or malformed template.
std::string renderTemplate(const std::string& name, const TemplateData& data);

}  // namespace vbi::web
