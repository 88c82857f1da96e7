// The escapes of a dashboard file's strings: what other installations read
// back byte for byte.
#include <gtest/gtest.h>

#include "transfer/export_text.hpp"

namespace vbi::transfer {
namespace {

TEST(ExportText, StringsAreAsciiWithTheFilesOwnEscapes) {
    const struct {
        const char* entrada;
        const char* esperado;
    } casos[] = {
        {"", R"("")"},
        {"Vendas 2024", R"("Vendas 2024")"},
        {"a/b", R"("a\/b")"},
        {"diz \"oi\" \\ fim", R"("diz \"oi\" \\ fim")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"\x01\x1f", R"("\u0001\u001F")"},
        {"\x7f", "\"\x7f\""},                      // only above 127 is escaped
        {"Preço Ação", R"("Pre\u00E7o A\u00E7\u00E3o")"},
        {"€", R"("\u20AC")"},
        {"😀", R"("\uD83D\uDE00")"},               // beyond the first plane: a surrogate pair
        {"a\xff" "b", R"("a\uFFFDb")"},           // not UTF-8
        {"\xc3", R"("\uFFFD")"},                  // cut in the middle of a character
    };
    for (const auto& c : casos) EXPECT_EQ(textoJson(c.entrada), c.esperado) << c.entrada;
}

TEST(ExportText, MembersAndRowsKeepTheOrderTheyWereAddedInOnOneLine) {
    TextoExportacao texto;
    texto.membro("ZETA", "1");
    texto.membro("ALFA", "");
    texto.lista("VAZIA", {});
    texto.lista("LINHAS", {{{"B", "x"}, {"A", "y"}}, {{"B", "z"}}});
    EXPECT_EQ(texto.fecha(), R"({"ZETA":"1","ALFA":"","VAZIA":[],"LINHAS":[{"B":"x","A":"y"},{"B":"z"}]})");
}

}  // namespace
}  // namespace vbi::transfer
