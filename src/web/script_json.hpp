#pragma once
// JSON written into a <script> of a template or into a script command: "<" is
// escaped so that no text inside it can close the script element.
#include <nlohmann/json.hpp>
#include <string>

namespace vbi::web {

inline std::string scriptJson(const nlohmann::json& value) {
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<') out += "\\u003c";
        else out += c;
    }
    return out;
}

}  // namespace vbi::web
