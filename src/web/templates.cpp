#include "web/templates.hpp"

#include <map>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace vbi::web {

// Generated at build time from the template files (cmake/embed_templates.cmake).
const std::map<std::string, std::string_view>& embeddedTemplates();

std::string renderTemplate(const std::string& name, const TemplateData& data) {
    // Rendering changes the parsed template's inner state, so each worker
    // thread parses its own copy once and keeps it.
    thread_local std::unordered_map<std::string, kainjow::mustache::mustache> parsed;
    auto it = parsed.find(name);
    if (it == parsed.end()) {
        const auto& sources = embeddedTemplates();
        const auto source = sources.find(name);
        if (source == sources.end()) throw std::runtime_error("modelo de tela inexistente: " + name);
        it = parsed.emplace(name, kainjow::mustache::mustache(std::string(source->second))).first;
        if (!it->second.is_valid()) {
            const std::string message = "modelo de tela " + name + " inválido: " + it->second.error_message();
            parsed.erase(it);
            throw std::runtime_error(message);
        }
    }
    return it->second.render(data);
}

}  // namespace vbi::web
