#pragma once
// TCardBI: a small box with a coloured top strip, the indicator's title, one
// line per item (its TXT_CARD and the value of its column in the first row)
// and a picture. The same box, built as a real-time filter, holds "Valor:"
// with an edit box and an arrow button instead of lines.
#include "widgets/widget.hpp"

namespace vbi::widgets {

class TCardBI : public Widget {
public:
    using Widget::Widget;
    const char* tipo() const override { return "card"; }
    web::Library biblioteca() const override { return web::Library::CardWidget; }
    // The value of each item, in item order.
    std::string dados() const override;

    std::string CorTopo;                // stored colour text
    std::string CorPrincipal = "#FFFFFF";
    std::string LoadImage;              // stored picture path
    bool IndicadorFiltro = false;       // a real-time filter card
    std::string Dica;                   // a filter card's hint (its macro)

protected:
    std::string miolo() const override;
};

}  // namespace vbi::widgets
