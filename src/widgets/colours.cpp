/*
 * Converts between the stored colour texts and web "#RRGGBB": valorDaCor reads a stored text into
 * its 00BBGGRR number, which corParaHtml reorders into red, green, blue; corParaTexto goes the
 * other way, swapping red and blue and preferring a name from kNomes.
 */
#include "widgets/colours.hpp"

#include <array>
#include <charconv>
#include <fmt/format.h>
#include <optional>
#include <utility>

#include "base/text_case.hpp"

namespace vbi::widgets {
namespace {

// The names the stored form uses, with their 00BBGGRR values.
constexpr std::array<std::pair<std::string_view, unsigned>, 22> kNomes = {{
    {"clBlack", 0x000000},  {"clMaroon", 0x000080}, {"clGreen", 0x008000},     {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080}, {"clTeal", 0x808000},      {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},    {"clLime", 0x00FF00},      {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},     {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080},
}};

std::optional<unsigned> valorDaCor(std::string_view cor) {
    // Names are compared after maiusculas on both sides, so the stored name's letter case does not
    // matter.
    const std::string nome = maiusculas(cor);
    for (const auto& [conhecido, valor] : kNomes)
        if (nome == maiusculas(conhecido)) return valor;
    const bool hexadecimal = !cor.empty() && cor.front() == '$';
    const std::string_view digitos = hexadecimal ? cor.substr(1) : cor;
    unsigned long valor = 0;
    // Without "$" the digits are read as decimal: "255" is 0x0000FF, red. Values above 0xFFFFFF
    // are refused, so "$01000000" is no colour.
    const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor, hexadecimal ? 16 : 10);
    if (digitos.empty() || erro != std::errc() || fim != digitos.data() + digitos.size() || valor > 0xFFFFFF)
        return std::nullopt;
    return static_cast<unsigned>(valor);
}

}  // namespace

std::string corParaTexto(std::string_view html) {
    while (!html.empty() && html.front() == ' ') html.remove_prefix(1);
    while (!html.empty() && html.back() == ' ') html.remove_suffix(1);
    if (!html.empty() && html.front() == '#') html.remove_prefix(1);
    unsigned rgb = 0;
    const auto [fim, erro] = std::from_chars(html.data(), html.data() + html.size(), rgb, 16);
    if (html.size() != 6 || erro != std::errc() || fim != html.data() + html.size()) return {};
    // Swaps the outer bytes: 4682B4 becomes B48246.
    const unsigned bgr = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
    // The first name of a value is the one written (clSilver, not clLtGray).
    for (const auto& [nome, valor] : kNomes)
        if (valor == bgr) return std::string(nome);
    // The eight digits keep the leading 00: B48246 gives "$00B48246".
    return fmt::format("${:08X}", bgr);
}

std::string corParaHtml(std::string_view cor) {
    const std::optional<unsigned> bgr = valorDaCor(cor);
    if (!bgr) return {};
    // The low byte is red: 0xB48246 is written as 46, 82, B4.
    return fmt::format("#{:02X}{:02X}{:02X}", *bgr & 0xFF, (*bgr >> 8) & 0xFF, (*bgr >> 16) & 0xFF);
}

}  // namespace vbi::widgets
