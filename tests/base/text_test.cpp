// The text helpers every layer shares: one upper-casing rule, character-safe
// cutting, trimming and Base64.
#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "base/text.hpp"
#include "base/text_case.hpp"

namespace vbi {
namespace {

TEST(Maiusculas, FoldsAsciiAndLatin1LettersAndKeepsEverythingElse) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"admin", "ADMIN"},
        {"São Paulo", "SÃO PAULO"},
        {"ação çãõ àéîöü ýþ", "AÇÃO ÇÃÕ ÀÉÎÖÜ ÝÞ"},
        {"÷ ÿ ß", "÷ ÿ ß"},           // no Latin-1 capital: kept
        {"ł € 日本", "ł € 日本"},       // outside Latin-1: kept
        {"data_ini 123", "DATA_INI 123"},
        {"\xC3", "\xC3"},             // a cut sequence at the end
        {"", ""},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(maiusculas(texto), esperado) << texto;
}

TEST(CortaTexto, CutsCharactersNotBytes) {
    const std::vector<std::tuple<std::string, size_t, std::string>> casos = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"ação", 3, "açã"},           // two-byte letters count once
        {"€€€", 2, "€€"},             // three-byte characters are never split
        {"", 200, ""},
    };
    for (const auto& [texto, largura, esperado] : casos) EXPECT_EQ(cortaTexto(texto, largura), esperado) << texto;
}

TEST(Aparado, RemovesBlanksAtBothEndsOnly) {
    EXPECT_EQ(aparado("  a b \t\r\n"), "a b");
    EXPECT_EQ(aparado("\t"), "");
    EXPECT_TRUE(emBranco(" \r\n\t"));
    EXPECT_FALSE(emBranco(" x "));
}

TEST(Base64, EncodesTheStandardVectorsInBothAlphabets) {
    // RFC 4648, section 10, and two bytes that differ between the alphabets.
    const std::vector<std::tuple<std::string, std::string, std::string>> casos = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8=", "-_8"},
    };
    for (const auto& [bytes, padrao, url] : casos) {
        EXPECT_EQ(base64(bytes), padrao) << bytes;
        EXPECT_EQ(base64Url(bytes), url) << bytes;
        EXPECT_EQ(bytesDeBase64(padrao), bytes) << padrao;
    }
    EXPECT_EQ(bytesDeBase64("Zm9vYg"), "foob");           // padding left out
    for (const char* ruim : {"Zm9v-_8", "Zm9vY", "Zm 9v", "Zm9v\n"}) EXPECT_FALSE(bytesDeBase64(ruim)) << ruim;
}

}  // namespace
}  // namespace vbi
