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
constexpr std::array<std::pair<std::string_view, unsigned>, 21> kNomes = {{
    {"CLBLACK", 0x000000},  {"CLMAROON", 0x000080}, {"CLGREEN", 0x008000},     {"CLOLIVE", 0x008080},
    {"CLNAVY", 0x800000},   {"CLPURPLE", 0x800080}, {"CLTEAL", 0x808000},      {"CLGRAY", 0x808080},
    {"CLSILVER", 0xC0C0C0}, {"CLRED", 0x0000FF},    {"CLLIME", 0x00FF00},      {"CLYELLOW", 0x00FFFF},
    {"CLBLUE", 0xFF0000},   {"CLFUCHSIA", 0xFF00FF}, {"CLAQUA", 0xFFFF00},     {"CLWHITE", 0xFFFFFF},
    {"CLMONEYGREEN", 0xC0DCC0}, {"CLSKYBLUE", 0xF0CAA6}, {"CLCREAM", 0xF0FBFF}, {"CLMEDGRAY", 0xA4A0A0},
    {"CLLTGRAY", 0xC0C0C0},
}};

std::optional<unsigned> valorDaCor(std::string_view cor) {
    const std::string nome = maiusculas(cor);
    for (const auto& [conhecido, valor] : kNomes)
        if (nome == conhecido) return valor;
    if (nome == "CLDKGRAY") return 0x808080;
    const bool hexadecimal = !cor.empty() && cor.front() == '$';
    const std::string_view digitos = hexadecimal ? cor.substr(1) : cor;
    unsigned long valor = 0;
    const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor, hexadecimal ? 16 : 10);
    if (digitos.empty() || erro != std::errc() || fim != digitos.data() + digitos.size() || valor > 0xFFFFFF)
        return std::nullopt;
    return static_cast<unsigned>(valor);
}

}  // namespace

std::string corParaHtml(std::string_view cor) {
    const std::optional<unsigned> bgr = valorDaCor(cor);
    if (!bgr) return {};
    return fmt::format("#{:02X}{:02X}{:02X}", *bgr & 0xFF, (*bgr >> 8) & 0xFF, (*bgr >> 16) & 0xFF);
}

}  // namespace vbi::widgets
