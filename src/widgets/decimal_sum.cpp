/*
 * Keeps an exact decimal total in a 128-bit integer scaled by a power of ten: soma parses each
 * text and lifts either the total or the value to the larger scale, texto writes the total back,
 * and media divides with six extra places.
 */
#include "widgets/decimal_sum.hpp"

#include <algorithm>

namespace vbi::widgets {
namespace {

// Beyond this many decimals digits are dropped: a display format shows two.
constexpr int kEscalaMaxima = 12;
constexpr int kCasasMedia = 6;

__int128 potencia10(int n) {
    __int128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

std::string decimal(__int128 valor, int escala, bool resto) {
    const bool negativo = valor < 0;
    unsigned __int128 absoluto = negativo ? static_cast<unsigned __int128>(-valor) : static_cast<unsigned __int128>(valor);
    std::string digitos;
    do {
        digitos += static_cast<char>('0' + static_cast<int>(absoluto % 10));
        absoluto /= 10;
    } while (absoluto != 0);
    while (static_cast<int>(digitos.size()) <= escala) digitos += '0';
    std::reverse(digitos.begin(), digitos.end());
    std::string out = negativo ? "-" : "";
    out += digitos.substr(0, digitos.size() - escala);
    if (escala > 0 || resto) {
        out += '.';
        out += digitos.substr(digitos.size() - escala);
        // A division that did not end: one more digit keeps the value off an
        // exact half, so rounding goes the way the true quotient would.
        if (resto) out += '1';
    }
    return out;
}

}  // namespace

void SomaDecimal::soma(std::string_view t) {
    size_t i = 0;
    const bool negativo = i < t.size() && t[i] == '-';
    if (negativo) ++i;
    __int128 inteiro = 0;
    int escala = 0;
    bool algum = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, algum = true) inteiro = inteiro * 10 + (t[i] - '0');
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, algum = true)
            if (escala < kEscalaMaxima) {
                inteiro = inteiro * 10 + (t[i] - '0');
                ++escala;
            }
    }
    // A lone "-", a lone "." or any trailing text makes the value add nothing.
    if (!algum || i != t.size()) return;
    // Adding 1.5 to a total of 2 at scale 0 makes the total 20 at scale 1, then adds 15: 35,
    // written "3.5".
    if (escala > escala_) {
        valor_ *= potencia10(escala - escala_);
        escala_ = escala;
    }
    inteiro *= potencia10(escala_ - escala);
    valor_ += negativo ? -inteiro : inteiro;
}

std::string SomaDecimal::texto() const { return decimal(valor_, escala_, false); }

std::string SomaDecimal::media(long long quantos) const {
    if (quantos == 0) return "0";
    const __int128 escalado = valor_ * potencia10(kCasasMedia);
    // A total of 10 over 3: 10000000 / 3 is 3333333 with a remainder, written "3.3333331".
    return decimal(escalado / quantos, escala_ + kCasasMedia, escalado % quantos != 0);
}

}  // namespace vbi::widgets
