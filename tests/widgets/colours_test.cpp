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

TEST(CorParaTexto, WritesNamesForNamedColoursAndTheDollarFormForTheRest) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"#000000", "clBlack"},    {"808080", "clGray"},       {"C0C0C0", "clSilver"},  // the first name of a value
        {"#EA4335", "$003543EA"},  {"ea4335", "$003543EA"},    {"9dd478 ", "$0078D49D"},
        {"#FF0000", "clRed"},      {"A6CAF0", "clSkyBlue"},    {"1C1C1C", "$001C1C1C"},
        {"", ""},                  {"#EA43", ""},              {"GG0000", ""},          {"+12345", ""},
    };
    for (const auto& [html, texto] : casos) {
        EXPECT_EQ(corParaTexto(html), texto) << html;
        if (!texto.empty()) {
            EXPECT_EQ(corParaTexto(corParaHtml(texto)), texto) << texto;  // read back as written
        }
    }
}

}  // namespace
}  // namespace vbi::widgets
