#pragma once
// Colours as indicator definitions store them: "$00BBGGRR" (the dollar form,
// blue first), a colour name such as "clBlack" or "clGray", or a plain number
// holding the same 00BBGGRR value.
#include <string>
#include <string_view>

namespace vbi::widgets {

// The colour in the web form "#RRGGBB", upper-case digits ("$00B48246" gives
// "#4682B4"); empty when the text is no colour this system stores.
std::string corParaHtml(std::string_view cor);
// The stored form of a web colour "#RRGGBB" or "RRGGBB" (any letter case,
// blanks around it ignored): the colour's name when it has one ("clBlack",
// "clGray" for 808080), otherwise "$00BBGGRR" in upper case ("EA4335" gives
// "$003543EA"); empty when the text is no such colour.
std::string corParaTexto(std::string_view html);

}  // namespace vbi::widgets
