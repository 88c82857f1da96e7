// What a screen event's body may be: the shape the runtime sends, read with
// its nesting bounded while it is parsed; everything else is refused whole.
#include <gtest/gtest.h>

#include "web/event_body.hpp"

namespace vbi::web {
namespace {

// For example, nested(3) is "[[[]]]": its depth equals the argument, and it has no values inside.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// An empty body and "{}" both pass. So do "fields" and "params" when null, an object of scalars,
// arrays of scalars, or one inner object of strings such as "filtros".
TEST(EventBody, TakesTheShapeTheRuntimeSends) {
    const std::vector<std::string> accepted = {
        "",
        "{}",
        R"({"fields":null,"params":null})",
        R"({"fields":{"usuario":"ana","senha":"x"},"params":{}})",
        R"({"params":{"slot":2,"ativo":true,"nada":null,"valor":1.5}})",
        R"({"params":{"usuarios":["1","2"],"canal":"mobile"}})",
        R"({"params":{"filtros":{"NOME":"ab","CIDADE":"c"}}})",
        R"({"fields":{"lista":["a",1,false]}})",
        R"({"fields":{"nome":"Jo\u00e3o \u20ac"}})",
    };
    for (const std::string& body : accepted) {
        Event event;
        EXPECT_TRUE(readEventBody(body, event)) << body;
    }
    Event event;
    ASSERT_TRUE(readEventBody(R"({"fields":{"usuario":"ana"},"params":{"filtros":{"NOME":"ab"}}})", event));
    EXPECT_EQ(event.field("usuario"), "ana");
    EXPECT_EQ(event.params["filtros"]["NOME"], "ab");
}

// Refused: a top level that is not an object, trailing text, a wrong type for fields or params, an
// unknown key, deeper objects, arrays holding arrays or objects, NUL escaped or raw in a key or
// value, invalid UTF-8, and 150000 nested arrays.
TEST(EventBody, RefusesAnythingElseWhole) {
    const std::vector<std::string> refused = {
        "[]",
        "\"texto\"",
        "{",
        "{\"fields\":{}} lixo",
        R"({"fields":[]})",
        R"({"params":"x"})",
        R"({"outro":{}})",
        R"({"fields":{"a":{"b":{"c":"d"}}}})",
        R"({"params":{"lista":[["a"]]}})",
        R"({"params":{"lista":[{"a":"b"}]}})",
        R"({"params":{"filtros":{"a":["b"]}}})",
        R"({"fields":{"a":"x\u0000y"}})",
        R"({"fields":{"a\u0000":"x"}})",
        R"({"params":{"filtros":{"a":"\u0000"}}})",
        "{\"fields\":{\"a\":\"\xff\xfe\"}}",
        std::string("{\"fields\":{\"a\":\"x") + '\0' + "y\"}}",
        R"({"fields":)" + nested(150000) + "}",
        R"({"params":{"a":)" + nested(150000) + "}}",
    };
    for (const std::string& body : refused) {
        Event event;
        // Only the first 80 characters are printed, so a 300000-byte body does not flood the
        // failure message.
        EXPECT_FALSE(readEventBody(body, event)) << body.substr(0, 80);
    }
}

// The second argument is the deepest level allowed. A flat object counts as level 1 and fails once
// a value is itself an object. nested(3) passes at 3 and nested(4) fails, as do a million levels
// and input cut off mid-object.
TEST(EventBody, BoundedParseStopsAtTheLevelAllowed) {
    EXPECT_TRUE(parseBounded(R"({"csrf":"x","page":"1"})", 1));
    EXPECT_FALSE(parseBounded(R"({"csrf":{"x":1}})", 1));
    EXPECT_TRUE(parseBounded(nested(3), 3));
    EXPECT_FALSE(parseBounded(nested(4), 3));
    EXPECT_FALSE(parseBounded(nested(1000000), 3));
    EXPECT_FALSE(parseBounded("{\"a\":", 3));
}

}  // namespace
}  // namespace vbi::web
