#include "web/event_body.hpp"

#include <algorithm>

namespace vbi::web {
namespace {

// The runtime never sends one; a NUL would cut the text short in the database and in C strings.
bool cleanText(const std::string& text) { return text.find('\0') == std::string::npos; }

bool cleanScalar(const nlohmann::json& value) {
    if (value.is_string()) return cleanText(value.get_ref<const std::string&>());
    return value.is_number() || value.is_boolean() || value.is_null();
}

bool cleanList(const nlohmann::json& list) {
    if (list.is_array()) return std::all_of(list.begin(), list.end(), cleanScalar);
    for (const auto& [name, value] : list.items())
        if (!cleanText(name) || !cleanScalar(value)) return false;
    return true;
}

// Names to values or lists of values.
bool cleanValues(const nlohmann::json& values) {
    if (!values.is_object()) return false;
    for (const auto& [name, value] : values.items()) {
        if (!cleanText(name)) return false;
        if (!(value.is_structured() ? cleanList(value) : cleanScalar(value))) return false;
    }
    return true;
}

// Builds the parsed value as the library's own builder does, but stops the
// parse at the first array or object nested deeper than allowed: nothing
// beyond that is read, kept or stacked, whatever the body's nesting.
class BoundedBuilder {
public:
    using json = nlohmann::json;
    BoundedBuilder(json& out, int levels) : dom_(out, false), levels_(levels) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) { return dom_.number_float(value, text); }
    bool string(json::string_t& value) { return dom_.string(value); }
    bool binary(json::binary_t& value) { return dom_.binary(value); }
    bool key(json::string_t& name) { return dom_.key(name); }
    bool start_object(std::size_t size) { return ++depth_ <= levels_ && dom_.start_object(size); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t size) { return ++depth_ <= levels_ && dom_.start_array(size); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    nlohmann::detail::json_sax_dom_parser<json> dom_;
    int levels_;
    int depth_ = 0;
};

}  // namespace

std::optional<nlohmann::json> parseBounded(std::string_view text, int levels) {
    nlohmann::json parsed;
    BoundedBuilder builder(parsed, levels);
    if (!nlohmann::json::sax_parse(text, &builder)) return std::nullopt;
    return parsed;
}

std::string textMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool readEventBody(std::string_view body, Event& event) {
    if (body.empty()) return true;
    const std::optional<nlohmann::json> parsed = parseBounded(body, 3);
    if (!parsed || !parsed->is_object()) return false;
    for (const auto& [part, values] : parsed->items()) {
        if (part != "fields" && part != "params") return false;
        if (values.is_null()) continue;  // as if absent
        if (!cleanValues(values)) return false;
        (part == "fields" ? event.fields : event.params) = values;
    }
    return true;
}

}  // namespace vbi::web
