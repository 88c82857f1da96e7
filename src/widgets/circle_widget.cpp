/*
 * Gives a progress ring its value: the constructor finds, with a database query, the CAMPO of the
 * indicator's series items, and dados reads that column from the first row of the indicator's
 * query and sends it as JSON with the text, title, colour and rotation. miolo only emits the empty
 * element the browser fills.
 */
#include "widgets/circle_widget.hpp"

#include "common/brazilian_format.hpp"
#include "widgets/colours.hpp"
#include "widgets/json_writer.hpp"

namespace vbi::widgets {

TProgressCircle::TProgressCircle(db::Executor& db, std::string elementId, DefinicaoIndicador definicao,
                                 ListaIndicador itens, QueryIndicador* query)
    : Widget(std::move(elementId), std::move(definicao), std::move(itens), query) {
    db::Query serie(
        " SELECT CII.*, CC.TIPO_CAMPO FROM CADINDICADOR CI,CADINDICADOR_ITENS CII, CONSULTACAMPO CC  \n"
        " WHERE CI.ID = CII.ID_INDICADOR AND CI.ID_CONSULTA = CC.ID_CONSULTA AND CII.CAMPO = CC.CAMPO \n"
        " AND CII.ID_INDICADOR = :ID AND CII.SERIE = '1'\n"
        " ORDER BY CII.ID");
    serie.text("ID", this->definicao().id());
    // Each row overwrites campo_, so with the rows ordered by ID the last series item wins; with
    // none it stays empty.
    for (const db::Row row : db.open(serie)) campo_ = row["CAMPO"].str();
}

std::string TProgressCircle::miolo() const {
    // The ring's own element; its size is the widget's.
    return "<div class=\"vbi-anel\" data-anel style=\"width:100%;height:100%;overflow:hidden;border-style: none;\"></div>";
}

std::string TProgressCircle::dados() const {
    std::string valor;  // as the database holds it: the ring's scale is 0 to 100
    const QueryIndicador* q = query();
    if (!campo_.empty() && q && !q->linhas().empty()) {
        const int coluna = q->linhas().columnIndex(campo_);
        if (coluna >= 0) valor = std::string(q->linhas().row(0)[coluna].view());
    }
    std::string texto = valor.empty() ? std::string() : numeroArredondado(valor, 0);
    if (PercValor) texto += "%";
    const std::string cor = corParaHtml(CorProgress);

    EscritorJson json;
    json.abreObjeto();
    json.chave("title").texto(texto);
    json.chave("caption").texto(titulo);
    json.chave("cor").texto(cor);
    json.chave("rotacao").bruto(Rotacao ? "0.2" : "0");
    json.chave("value");
    // With no value the ring gets 0 while its text stays empty, or just "%" when PercValor is set.
    if (valor.empty()) json.inteiro(0);
    else json.numero(valor);
    json.fechaObjeto();
    return json.tira();
}

}  // namespace vbi::widgets
