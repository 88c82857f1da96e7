/*
 * Dispatches screen events and builds screens by class name. Event::text turns an event value into
 * text. Screen::handle looks up the event's handler, checks that a file is sent exactly when the
 * handler takes one, and then runs it. ScreenRegistry is one process-wide map from class name to
 * factory.
 */
#include "web/screen.hpp"

#include "web/errors.hpp"

namespace vbi::web {

std::string Event::text(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    // Booleans become "1"/"0"; numbers and structures become their JSON text, so 3.5 gives "3.5".
    if (it->is_boolean()) return it->get<bool>() ? "1" : "0";
    return it->dump();
}

void Screen::handle(Context& ctx, const Event& event) {
    const auto it = handlers_.find(event.name);
    if (it == handlers_.end()) throw UserError("Evento '" + event.name + "' desconhecido na tela " + className_ + ".");
    // Rejects a missing file and an unexpected file alike, before the handler runs.
    if (it->second.takesFile != event.file.has_value())
        throw UserError(it->second.takesFile ? "Nenhum arquivo enviado." : "Arquivo não esperado pela tela " + className_ + ".");
    it->second.run(ctx, event);
}

ScreenRegistry& ScreenRegistry::instance() {
    static ScreenRegistry registry;
    return registry;
}

bool ScreenRegistry::add(const std::string& className, Factory factory) {
    // A second registration under the same name replaces the first; the result is always true.
    factories_[className] = std::move(factory);
    return true;
}

std::unique_ptr<Screen> ScreenRegistry::create(const std::string& className) const {
    const auto it = factories_.find(className);
    if (it == factories_.end()) throw ClassNotFound(className);
    std::unique_ptr<Screen> screen = it->second();
    return screen;
}

}  // namespace vbi::web
