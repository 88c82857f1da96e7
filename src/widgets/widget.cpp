/*
 * Holds what every widget kind shares: the frame it renders around its own content, its place and
 * size as the browser reports them, and lookups over an indicator's item list. The frame asks the
 * kind for its miolo, so a derived class fills the frame without building it, and geometria
 * changes only when both numbers of a pair read.
 */
#include "widgets/widget.hpp"

#include <charconv>
#include <cmath>

#include "web/templates.hpp"

namespace vbi::widgets {
Widget::Widget(std::string elementId, DefinicaoIndicador definicao, ListaIndicador itens, QueryIndicador* query)
    : elementId_(std::move(elementId)), definicao_(std::move(definicao)), itens_(std::move(itens)), query_(query) {}

// Each value reaches the template as text, and miolo runs on every call, so the frame carries the
// widget's content as it is now.
std::string Widget::moldura() const {
    web::TemplateData data;
    data.set("tipo", std::string(tipo()));
    data.set("id", elementId_);
    data.set("movel", movel);
    data.set("left", std::to_string(geometria.left));
    data.set("top", std::to_string(geometria.top));
    data.set("largura", std::to_string(geometria.largura));
    data.set("altura", std::to_string(geometria.altura));
    data.set("miolo", miolo());
    // A screen reader lists each widget as a region named by its title.
    data.set("titulo", titulo);
    data.set("temTitulo", !titulo.empty());
    return web::renderTemplate("widgets/frame", data);
}

std::optional<int> pixelsInteiros(const std::string& texto) {
    double valor = 0;
    const char* fim = texto.data() + texto.size();
    // from_chars reads a point as the decimal mark whatever the locale; lido != fim turns away
    // trailing text, so "12px" gives none, and the 1e6 bound keeps the cast inside int. "513.5"
    // gives 514.
    const auto [lido, erro] = std::from_chars(texto.data(), fim, valor);
    if (texto.empty() || erro != std::errc() || lido != fim || !std::isfinite(valor) || std::fabs(valor) > 1e6) return std::nullopt;
    return static_cast<int>(std::nearbyint(valor));  // the default rounding mode takes halves to even
}

void Widget::redimensiona(const std::string& w, const std::string& h) {
    const auto largura = pixelsInteiros(w);
    const auto altura = pixelsInteiros(h);
    // Both must read or neither changes, so the box is never left half resized.
    if (!largura || !altura) return;
    geometria.largura = *largura;
    geometria.altura = *altura;
}

void Widget::move(const std::string& x, const std::string& y) {
    const auto left = pixelsInteiros(x);
    const auto top = pixelsInteiros(y);
    if (!left || !top) return;
    geometria.left = *left;
    geometria.top = *top;
}

const std::string& campoItem(const MembroLista& item, std::string_view nome) {
    // A static empty string, so the reference returned outlives the call; the first member with
    // the name wins.
    static const std::string vazio;
    for (const auto& [chave, valor] : item.campos)
        if (chave == nome) return valor;
    return vazio;
}

std::vector<const MembroLista*> series(const ListaIndicador& itens) {
    std::vector<const MembroLista*> out;
    for (const MembroLista& item : itens)
        if (campoItem(item, "SERIE") == "1") out.push_back(&item);
    return out;
}

}  // namespace vbi::widgets
