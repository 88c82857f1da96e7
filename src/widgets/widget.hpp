#pragma once
// A widget: one indicator drawn on a screen. The server renders its frame
// once (HTML), then sends it data (JSON text the widget writes) at start and
// after every run of its query; the browser draws it with the widget kind of
// the same name (files/js/widgets/). Each one has an element id of its own,
// so one indicator can be shown twice on a page.
#include <optional>
#include <string>

#include "web/browser_libraries.hpp"
#include "widgets/indicator_definition.hpp"
#include "widgets/indicator_lists.hpp"
#include "widgets/indicator_query.hpp"

namespace vbi::widgets {

// Position and size in pixels inside the widget's container.
struct Geometria {
    int left = 0;
    int top = 0;
    int largura = 0;
    int altura = 0;
};

class Widget {
public:
    Widget(std::string elementId, DefinicaoIndicador definicao, ListaIndicador itens, QueryIndicador* query);
    virtual ~Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // The browser's widget kind: "card", "chart", "circle" or "table".
    virtual const char* tipo() const = 0;
    virtual web::Library biblioteca() const = 0;
    // The data the browser draws, as JSON text.
    virtual std::string dados() const = 0;
    // The frame: a positioned element with the widget's id and what it holds.
    std::string moldura() const;

    // "resize" (w, h) and "move" (x, y) from the browser, in whole pixels by
    // pixelsInteiros; anything unreadable is ignored.
    void redimensiona(const std::string& w, const std::string& h);
    void move(const std::string& x, const std::string& y);

    const std::string& elementId() const { return elementId_; }
    const DefinicaoIndicador& definicao() const { return definicao_; }
    const ListaIndicador& itens() const { return itens_; }
    // The query the widget shows; none for a widget without data.
    QueryIndicador* query() const { return query_; }

    std::string titulo;  // TituloIndicador
    Geometria geometria;
    bool movel = false;  // the user drags and resizes it

protected:
    // The frame's content, HTML the widget built from escaped values.
    virtual std::string miolo() const = 0;

private:
    std::string elementId_;
    DefinicaoIndicador definicao_;
    ListaIndicador itens_;
    QueryIndicador* query_;
};

// A coordinate or size the browser sent ("512.5": a point is the decimal
// mark) to the nearest whole pixel, a value exactly halfway to the even
// neighbour; none when unreadable or out of any screen's range.
std::optional<int> pixelsInteiros(const std::string& texto);

// An item's member by name; "" when the item has none.
const std::string& campoItem(const MembroLista& item, std::string_view nome);
// The items with SERIE 1, in list order.
std::vector<const MembroLista*> series(const ListaIndicador& itens);

}  // namespace vbi::widgets
