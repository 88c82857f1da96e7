// Stored colours turned into the web form the browser draws with.
#include <gtest/gtest.h>

#include "widgets/colours.hpp"

namespace vbi::widgets {
namespace {

TEST(CorParaHtml, ReadsTheDollarFormNamesAndPlainNumbers) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"$00B48246", "#4682B4"},   // blue B4, green 82, red 46
        {"$003543EA", "#EA4335"},
        {"$00ffffff", "#FFFFFF"},
        {"$0078D49D", "#9DD478"},
        {"clBlack", "#000000"},     // a palette never clicked
        {"clGray", "#808080"},
        {"CLRED", "#FF0000"},       // names in any case
        {"clNavy", "#000080"},
        {"clSkyBlue", "#A6CAF0"},
        {"16777215", "#FFFFFF"},    // the same value as a plain number
        {"65280", "#00FF00"},
        {"0", "#000000"},
        {"", ""},                   // nothing stored
        {"azul", ""},
        {"$01000000", ""},          // past the three colour bytes
        {"$00GG0000", ""},
        {"-1", ""},
    };
    for (const auto& [cor, html] : casos) EXPECT_EQ(corParaHtml(cor), html) << cor;
}

}  // namespace
}  // namespace vbi::widgets
