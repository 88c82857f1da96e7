/*
 * Writes the dashboard file's JSON by hand into one ASCII buffer. textoJson decodes its UTF-8
 * input one code point at a time with proximoCodigo and escapes control and non-ASCII characters.
 * TextoExportacao starts its buffer with "{" and appends members and lists of row objects through
 * nome, which puts a comma before every member after the first; fecha closes the object.
 */
#include "transfer/export_text.hpp"

#include <cstdint>

namespace vbi::transfer {

namespace {

void escreveUnidade(std::string& out, std::uint32_t unidade) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unidade >> shift) & 0xF];
}

// The code point starting at `pos`, advancing `pos`; U+FFFD for a bad sequence.
std::uint32_t proximoCodigo(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos++]);
    if (b0 < 0x80) return b0;
    int extra = b0 >= 0xF0 && b0 < 0xF5 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 && b0 < 0xE0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    std::uint32_t cp = b0 & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // A missing or non-continuation byte gives U+FFFD without being consumed, so it is decoded
        // again as the start of the next sequence.
        if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
    }
    // Overlong forms are rejected: E0 80 80 decodes to 0, which is below 0x800. Surrogates and
    // values past U+10FFFF are rejected too.
    const bool curto = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    if (curto || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

}  // namespace

std::string textoJson(std::string_view utf8) {
    std::string out = "\"";
    out.reserve(utf8.size() + 2);
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::uint32_t cp = proximoCodigo(utf8, pos);
        switch (cp) {
            // continue here moves on to the next code point of the for loop, not just out of the
            // switch.
            case '\b': out += "\\b"; continue;
            case '\t': out += "\\t"; continue;
            case '\n': out += "\\n"; continue;
            case '\f': out += "\\f"; continue;
            case '\r': out += "\\r"; continue;
            case '"': out += "\\\""; continue;
            case '/': out += "\\/"; continue;
            case '\\': out += "\\\\"; continue;
            default: break;
        }
        if (cp < 32 || (cp > 127 && cp < 0x10000)) {
            escreveUnidade(out, cp);
        } else if (cp >= 0x10000) {
            escreveUnidade(out, 0xD800 + ((cp - 0x10000) >> 10));
            escreveUnidade(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char>(cp);
        }
    }
    out += '"';
    return out;
}

void TextoExportacao::nome(std::string_view nome) {
    if (!primeiro_) texto_ += ',';
    primeiro_ = false;
    texto_ += textoJson(nome);
    texto_ += ':';
}

void TextoExportacao::membro(std::string_view nomeMembro, std::string_view valor) {
    nome(nomeMembro);
    texto_ += textoJson(valor);
}

void TextoExportacao::lista(std::string_view nomeLista, const std::vector<Linha>& linhas) {
    nome(nomeLista);
    texto_ += '[';
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        if (i > 0) texto_ += ',';
        texto_ += '{';
        for (std::size_t j = 0; j < linhas[i].size(); ++j) {
            if (j > 0) texto_ += ',';
            texto_ += textoJson(linhas[i][j].first);
            texto_ += ':';
            texto_ += textoJson(linhas[i][j].second);
        }
        texto_ += '}';
    }
    texto_ += ']';
}

std::string TextoExportacao::fecha() {
    texto_ += '}';
    return std::move(texto_);
}

}  // namespace vbi::transfer
