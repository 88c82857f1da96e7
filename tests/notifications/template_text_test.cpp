// The text operations of the template language: substitution without regard
// to case and the loop body between the markers.
#include <gtest/gtest.h>

#include "notifications/template_text.hpp"

namespace vbi::notifications {
namespace {

TEST(TemplateText, EveryOccurrenceIsReplacedWhateverItsCase) {
    struct Case { const char* text; const char* from; const char* to; const char* out; };
    const std::vector<Case> cases = {
        {"{CLIENTE} e {cliente} e {Cliente}", "{CLIENTE}", "Ana", "Ana e Ana e Ana"},
        {"aaaa", "aa", "b", "bb"},                         // non-overlapping, left to right
        {"sem marcador", "{X}", "y", "sem marcador"},
        {"{X}{X}", "{X}", "{X}{X}", "{X}{X}{X}{X}"},       // the replacement is not searched again
        {"texto", "", "z", "texto"},                       // an empty pattern changes nothing
        {"Olá {NOME}!", "{nome}", "José", "Olá José!"},
    };
    for (const Case& c : cases) EXPECT_EQ(substituiTodos(c.text, c.from, c.to), c.out) << c.text;
}

TEST(TemplateText, LoopBodyBetweenTheFirstMarkersOfTheQuery) {
    struct Case { const char* text; bool withOpening; const char* body; };
    const std::vector<Case> cases = {
        {"a<LOOP_7>x{C}y<FLOOP_7>b", false, "x{C}y"},
        {"a<LOOP_7>x{C}y<FLOOP_7>b", true, "<LOOP_7>x{C}y"},
        {"<LOOP_7>1<FLOOP_7><LOOP_7>2<FLOOP_7>", false, "1"},    // only the first pair
        {"<FLOOP_7>x<LOOP_7>y", false, ""},                      // closing before opening
        {"<LOOP_7>x", false, ""},                                // no closing marker
        {"x<FLOOP_7>", true, ""},                                // no opening marker
        {"<LOOP_70>x<FLOOP_70>", false, ""},                     // another query's markers
        {"<loop_7>x<floop_7>", false, ""},                       // markers are matched in their exact case
    };
    for (const Case& c : cases) EXPECT_EQ(corpoLoop(c.text, 7, c.withOpening), c.body) << c.text;
}

}  // namespace
}  // namespace vbi::notifications
