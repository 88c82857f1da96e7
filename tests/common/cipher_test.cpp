// The password cipher: both directions, its fixed answers, and the key.
#include <gtest/gtest.h>

#include "common/cipher.hpp"

namespace vbi {
namespace {

std::string latin1(unsigned code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

TEST(Criptografa, EveryCodeFrom1To255ComesBackUnchanged) {
    std::string every;
    for (unsigned code = 1; code <= 255; ++code) {
        const std::string one = latin1(code);
        every += one;
        const std::string cipher = criptografa("C", one);
        EXPECT_EQ(cipher.size(), 4u) << code;
        EXPECT_EQ(criptografa("D", cipher), one) << code;
    }
    EXPECT_EQ(criptografa("D", criptografa("C", every)), every);
}

TEST(Criptografa, LongTextsWrapAroundTheKey) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += static_cast<char>('A' + i % 26);
    const std::string cipher = criptografa("C", text);
    EXPECT_EQ(cipher.size(), 2 + 2 * text.size());
    EXPECT_EQ(criptografa("D", cipher), text);
    // The key position wraps after its last character: the 95th character is
    // enciphered with the key's first character again.
    const std::string cipher95 = cifraComInicio(std::string(95, 'A'), 0);
    EXPECT_EQ(criptografa("D", cipher95), std::string(95, 'A'));
}

TEST(Criptografa, AFixedStartValueGivesAKnownOutput) {
    // s0 = 0x10; 'A' (65): (16 + 65) mod 255 = 81 xor 'S' (83) = 2 -> "02";
    // 'B' (66): (2 + 66) mod 255 = 68 xor 'W' (87) = 19 -> "13".
    EXPECT_EQ(cifraComInicio("AB", 0x10), "100213");
    EXPECT_EQ(criptografa("D", "100213"), "AB");
    // Another key gives another output that only that key deciphers.
    const std::string other = cifraComInicio("SENHA", 0x7F, "CHAVE 2");
    EXPECT_EQ(criptografa("D", other, "CHAVE 2"), "SENHA");
    EXPECT_NE(criptografa("D", other), "SENHA");
}

TEST(Criptografa, EncipheringTwiceGivesDifferentOutputsThatBothDecipher) {
    std::string first = criptografa("C", "SENHA123");
    std::string second = criptografa("C", "SENHA123");
    for (int i = 0; i < 20 && first == second; ++i) second = criptografa("C", "SENHA123");  // 1 in 256 per try
    EXPECT_NE(first, second);
    EXPECT_EQ(criptografa("D", first), "SENHA123");
    EXPECT_EQ(criptografa("D", second), "SENHA123");
}

TEST(Criptografa, FixedAnswers) {
    const struct {
        const char* modo;
        const char* texto;
        const char* esperado;
    } cases[] = {
        {"D", "AB", "-1"},        // only the start value
        {"D", "A", "-1"},
        {"D", "10ZZ", "-1"},      // not hexadecimal
        {"D", "G00213", "-1"},
        {"D", "10-1", "-1"},
        {"C", "", ""},            // empty input
        {"D", "", ""},
        {"c", "SENHA", ""},       // the mode is compared exactly
        {"d", "100213", ""},
        {"X", "SENHA", ""},
        {"D", "100213F", "AB"},   // an odd last digit is not read
    };
    for (const auto& c : cases) EXPECT_EQ(criptografa(c.modo, c.texto), c.esperado) << c.modo << " " << c.texto;
}

TEST(Criptografa, TheBuiltInKeyIsNinetyFourCapitalsDigitsAndOneBlank) {
    EXPECT_EQ(kChaveCriptografiaPadrao.size(), 94u);
    int blanks = 0;
    for (const char c : kChaveCriptografiaPadrao) {
        if (c == ' ') ++blanks;
        else EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << c;
    }
    EXPECT_EQ(blanks, 1);
}

}  // namespace
}  // namespace vbi
