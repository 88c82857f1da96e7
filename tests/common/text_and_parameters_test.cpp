// removeAcentos and the neutral test values of query parameters.
#include <gtest/gtest.h>

#include "common/default_parameters.hpp"
#include "base/text.hpp"

namespace vbi {
namespace {

TEST(RemoveAcentos, FoldsLatinLettersAndMarksEverythingElse) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"Gráfico", "Grafico"},
        {"AÇÃO ção", "ACAO cao"},
        {"Progressão à vista: êïõü ÿ Ÿ", "Progressao a vista: eiou y Y"},
        {"Łódź Škoda", "Lodz Skoda"},
        {"plain ASCII 123 !?", "plain ASCII 123 !?"},
        {"€ 10 ß æ", "? 10 ? ?"},   // no base letter: one "?" per character
        {"日本", "??"},
        {"\xC3", "?"},                 // a cut sequence
        {"a\xFF" "b", "a?b"},          // a byte that is not UTF-8
        {"", ""},
    };
    for (const auto& [entrada, esperado] : casos) EXPECT_EQ(removeAcentos(entrada), esperado) << entrada;
}

TEST(AplicaParametrosPadrao, TakesTheFirstRuleTheNameContainsInOrder) {
    db::Query q(
        "SELECT * FROM T WHERE A > :VALOR_MIN AND B = :DATA_INI AND C = :STRING_X AND D = :SEQ_PLA_USER_LOGIN "
        "AND E = :DT_FIM AND F LIKE :cliente AND G = :DATA_VALOR AND H = :String_Data AND I = ':NAO_E_PARAMETRO'");
    q.text("DATA_INI", "01/01/2025");  // a value given before is replaced
    aplicaParametrosPadrao(q, "42");
    using K = db::SqlValue::Kind;
    struct Caso {
        const char* nome;
        K tipo;
        const char* valor;
    };
    const std::vector<Caso> casos = {
        {"VALOR_MIN", K::Number, "0"}, {"DATA_INI", K::Null, ""},   {"STRING_X", K::Text, "0"},
        {"SEQ_PLA_USER_LOGIN", K::Text, "42"}, {"DT_FIM", K::Text, "%%"}, {"CLIENTE", K::Text, "%%"},
        {"DATA_VALOR", K::Number, "0"},  // VALOR is tried before DATA
        {"STRING_DATA", K::Text, "0"},   // STRING before DATA
    };
    for (const Caso& c : casos) {
        const db::SqlValue v = q.paramValue(c.nome);
        EXPECT_EQ(v.kind(), c.tipo) << c.nome;
        EXPECT_EQ(v.wireText(), c.valor) << c.nome;
    }
    EXPECT_EQ(q.paramNames().size(), casos.size());
}

}  // namespace
}  // namespace vbi
