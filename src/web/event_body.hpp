#pragma once
// The bodies the browser posts, read with their shape bounded while they are
// parsed: the parse stops at the first value nested deeper than the body's
// shape allows, so no request makes the server build, stack or recurse over
// a deep nesting.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "web/errors.hpp"
#include "web/screen.hpp"

namespace vbi::web {

// A request body that is not what the page sends: answered 400.
class MalformedRequest : public UserError {
public:
    MalformedRequest() : UserError("Requisição inválida.") {}
};

// The JSON in `text` when it is valid and holds no array or object nested
// more than `levels` deep (1: a flat object or array); nullopt otherwise.
std::optional<nlohmann::json> parseBounded(std::string_view text, int levels);

// The text of an object's member; empty when the member is absent or is not text.
std::string textMember(const nlohmann::json& object, const char* key);

// A screen event's body as the runtime sends it: {"fields": {...}, "params": {...}},
// both optional (null counts as absent), each naming strings, numbers, booleans or nulls, or one
// level of lists (an array, or an object such as a grid's column filters) of
// them; no text carries a NUL. An empty body is an event without values.
// Fills `event` and answers true; false for anything else.
bool readEventBody(std::string_view body, Event& event);

}  // namespace vbi::web
