#pragma once
// A column total kept as an exact decimal, so that a total rounds from its
// exact digits the way each value does (never through a double).
#include <string>
#include <string_view>

namespace vbi::widgets {

class SomaDecimal {
public:
    // Adds a value as the database writes it; NULL and non-numbers add nothing.
    void soma(std::string_view textoBanco);
    // The total as the database would write it ("1234.5").
    std::string texto() const;
    // The total divided by `quantos`, exact enough to round to any number of
    // decimals a display format uses; "0" when `quantos` is 0.
    std::string media(long long quantos) const;

private:
    __int128 valor_ = 0;  // the total times 10^escala_
    int escala_ = 0;
};

}  // namespace vbi::widgets
