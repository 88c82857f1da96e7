/*
 * Writes JSON text into one string as the calls arrive. Every value writer first calls separa,
 * which puts a comma before the value unless it is the first in its container or follows chave.
 * abreObjeto and abreLista push a "still empty" flag onto vazio_, and the closers pop it, so calls
 * must open and close in nested order. numero checks the database's text against the JSON number
 * grammar and writes null when it does not match.
 */
#include "widgets/json_writer.hpp"

namespace vbi::widgets {
namespace {

// The grammar is an optional minus, digits, an optional fraction with at least one digit, an
// optional exponent with at least one digit, and nothing after. "1234.50" and "-3e+2" pass; "1.",
// "NaN" and "" fail.
bool numeroJson(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const size_t inicio = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    // No integer digit at all, as in "" or "-", fails here.
    if (i == inicio) return false;
    if (i < t.size() && t[i] == '.') {
        const size_t fracao = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == fracao) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const size_t expoente = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == expoente) return false;
    }
    return i == t.size();
}

}  // namespace

void EscritorJson::separa() {
    // A value right after a key takes no comma. The flag is cleared so that the next member gets
    // one.
    if (aposChave_) {
        aposChave_ = false;
        return;
    }
    // At top level vazio_ is empty, so no comma is ever written there.
    if (!vazio_.empty()) {
        if (!vazio_.back()) saida_ += ',';
        // The first value marks its container as non-empty, and every later value gets a comma.
        vazio_.back() = 0;
    }
}

EscritorJson& EscritorJson::abreObjeto() {
    separa();
    saida_ += '{';
    vazio_.push_back(1);
    return *this;
}

EscritorJson& EscritorJson::fechaObjeto() {
    // Closing writes no comma; popping the flag hands comma decisions back to the enclosing
    // container.
    saida_ += '}';
    vazio_.pop_back();
    return *this;
}

EscritorJson& EscritorJson::abreLista() {
    separa();
    saida_ += '[';
    vazio_.push_back(1);
    return *this;
}

EscritorJson& EscritorJson::fechaLista() {
    saida_ += ']';
    vazio_.pop_back();
    return *this;
}

EscritorJson& EscritorJson::chave(std::string_view nome) {
    // texto calls separa, so the key receives the member comma; aposChave_ then spares the value
    // that follows.
    texto(nome);
    saida_ += ':';
    aposChave_ = true;
    return *this;
}

EscritorJson& EscritorJson::texto(std::string_view valor) {
    separa();
    static constexpr char kHex[] = "0123456789abcdef";
    saida_ += '"';
    size_t limpo = 0;  // runs of characters that need no escape are copied at once
    for (size_t i = 0; i < valor.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(valor[i]);
        // Bytes from 0x20 upward pass unescaped, UTF-8 sequences included. Only a quote, a
        // backslash or a control character ends a clean run.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        saida_.append(valor.substr(limpo, i - limpo));
        switch (c) {
            case '"': saida_ += "\\\""; break;
            case '\\': saida_ += "\\\\"; break;
            case '\n': saida_ += "\\n"; break;
            case '\r': saida_ += "\\r"; break;
            case '\t': saida_ += "\\t"; break;
            default:
                saida_ += "\\u00";
                saida_ += kHex[c >> 4];
                saida_ += kHex[c & 0xF];
        }
        limpo = i + 1;
    }
    saida_.append(valor.substr(limpo));
    saida_ += '"';
    return *this;
}

EscritorJson& EscritorJson::numero(std::string_view textoBanco) {
    // null stands in for any text that is not a JSON number, including an empty one.
    if (!numeroJson(textoBanco)) return nulo();
    separa();
    saida_.append(textoBanco);
    return *this;
}

EscritorJson& EscritorJson::inteiro(long long valor) {
    separa();
    saida_ += std::to_string(valor);
    return *this;
}

EscritorJson& EscritorJson::logico(bool valor) {
    separa();
    saida_ += valor ? "true" : "false";
    return *this;
}

EscritorJson& EscritorJson::nulo() {
    separa();
    saida_ += "null";
    return *this;
}

EscritorJson& EscritorJson::bruto(std::string_view json) {
    separa();
    saida_.append(json);
    return *this;
}

}  // namespace vbi::widgets
