/*
 * Builds a card's HTML and its values: miolo fills the card template with colours, title, hint,
 * one text line per item and the picture, while dados lists each item's value from the first row
 * of the query, in the same item order as those lines. A filter card gets no lines, no picture and
 * an empty value list.
 */
#include "widgets/card_widget.hpp"

#include "common/image_paths.hpp"
#include "web/templates.hpp"
#include "widgets/colours.hpp"
#include "widgets/json_writer.hpp"

namespace vbi::widgets {

std::string TCardBI::miolo() const {
    web::TemplateData linhas = web::TemplateData::type::list;
    if (!IndicadorFiltro)
        for (const MembroLista& item : itens()) {
            web::TemplateData linha;
            // Empty texts are false only as flags: a Mustache section shows for any string.
            linha.set("texto", campoItem(item, "TXT_CARD"));
            linha.set("temTexto", !campoItem(item, "TXT_CARD").empty());
            linhas.push_back(linha);
        }
    web::TemplateData data;
    data.set("corTopo", corParaHtml(CorTopo));
    data.set("corPrincipal", CorPrincipal);
    data.set("titulo", titulo);
    data.set("temTitulo", !titulo.empty());
    data.set("dica", Dica);
    data.set("temDica", !Dica.empty());
    data.set("linhas", linhas);
    data.set("filtro", IndicadorFiltro);
    // With an empty picture URL temImagem is false, so a filter card shows no picture.
    const std::string imagem = IndicadorFiltro ? std::string() : urlImagem(LoadImage);
    data.set("imagem", imagem);
    data.set("temImagem", !imagem.empty());
    return web::renderTemplate("widgets/card", data);
}

std::string TCardBI::dados() const {
    EscritorJson json;
    json.abreLista();
    if (!IndicadorFiltro) {
        const QueryIndicador* q = query();
        const bool temLinha = q && !q->linhas().empty();
        for (const MembroLista& item : itens()) {
            // Without a query or rows, or when the item's column is missing, the item still gets
            // an empty text, so the list keeps one entry per item.
            const int coluna = temLinha ? q->linhas().columnIndex(campoItem(item, "CAMPO")) : -1;
            json.texto(coluna >= 0 ? q->exibido(0, coluna) : std::string());
        }
    }
    json.fechaLista();
    return json.tira();
}

}  // namespace vbi::widgets
