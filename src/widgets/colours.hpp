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

}  // namespace vbi::widgets
