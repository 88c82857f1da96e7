#include "widgets/widget.hpp"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "web/templates.hpp"

namespace vbi::widgets {
namespace {

std::optional<int> pixels(const std::string& texto) {
    if (texto.empty()) return std::nullopt;
    char* fim = nullptr;
    const double valor = std::strtod(texto.c_str(), &fim);
    if (fim != texto.c_str() + texto.size() || !std::isfinite(valor) || std::fabs(valor) > 1e6) return std::nullopt;
    return static_cast<int>(std::lround(valor));
}

}  // namespace

Widget::Widget(std::string elementId, DefinicaoIndicador definicao, ListaIndicador itens, QueryIndicador* query)
    : elementId_(std::move(elementId)), definicao_(std::move(definicao)), itens_(std::move(itens)), query_(query) {}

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
    return web::renderTemplate("widgets/frame", data);
}

void Widget::redimensiona(const std::string& w, const std::string& h) {
    const auto largura = pixels(w);
    const auto altura = pixels(h);
    if (!largura || !altura) return;
    geometria.largura = *largura;
    geometria.altura = *altura;
}

void Widget::move(const std::string& x, const std::string& y) {
    const auto left = pixels(x);
    const auto top = pixels(y);
    if (!left || !top) return;
    geometria.left = *left;
    geometria.top = *top;
}

const std::string& campoItem(const MembroLista& item, std::string_view nome) {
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
