#pragma once
// TpanelBI: a titled panel with one chart of the indicator's query: the
// grouper's values as categories, one series per series item (column, name,
// kind, colour, opposite axis).
#include "widgets/widget.hpp"

namespace vbi::widgets {

class TpanelBI : public Widget {
public:
    using Widget::Widget;
    const char* tipo() const override { return "chart"; }
    web::Library biblioteca() const override { return web::Library::ChartWidget; }
    std::string dados() const override;

    bool Legenda = false;
    bool VlrPorcentagem = false;

    // A point the user clicked, as the server sent it: the series' name, the
    // category's text and the point's value; none for a point not sent.
    struct Ponto {
        std::string serie;
        std::string categoria;
        std::string valor;
    };
    std::optional<Ponto> ponto(int serie, int indice) const;

protected:
    std::string miolo() const override;
};

// The kind a TP_GRAFICO names ("Barras", "Linhas", "Colunas", "Pizza",
// "Area", exactly), as the browser's chart knows it; empty for any other text.
std::string tipoGrafico(const std::string& tpGrafico);

}  // namespace vbi::widgets
