#include "designers/indicator_preview.hpp"

#include "database/error.hpp"

namespace vbi::designers {
namespace {

constexpr int kLarguraGrafico = 600;
constexpr int kAlturaGrafico = 500;

}  // namespace

void PreviewIndicador::mostra(web::Context& ctx, const widgets::DefinicaoIndicador& definicao, const std::string& titulo,
                              const std::string& tipoGrafico) {
    host_.fechaTodos(ctx);
    desenha(ctx, nullptr);
    widgets::OpcoesWidget opcoes{.geometria = {}, .movel = true, .semDados = false};
    if (definicao.tipo() == "Grafico") opcoes.geometria = {0, 0, kLarguraGrafico, kAlturaGrafico};
    try {
        if (definicao.tipo() == "Grafico" && tipoGrafico.empty())
            throw web::UserError("nenhum tipo de gráfico escolhido para a série.");
        widgets::Widget* widget = nullptr;
        try {
            widget = host_.abreIndicador(ctx, definicao, opcoes);
        } catch (const widgets::ErroQueryIndicador& erro) {
            ctx.browser().growl(web::GrowlKind::Error, "Erro na consulta do indicador: " + erro.detalhe());
            opcoes.semDados = true;
            widget = host_.abreIndicador(ctx, definicao, opcoes);
        }
        if (!widget) return;
        widget->titulo = titulo;
        desenha(ctx, widget);
    } catch (const web::UserError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao criar indicador: " + std::string(erro.what()));
    } catch (const db::DbError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao criar indicador: " + std::string(erro.what()));
    }
}

void PreviewIndicador::desenha(web::Context& ctx, widgets::Widget* widget) {
    ctx.browser().replace(painelId_, "<div class=\"vbi-preview-indicador\" id=\"" + painelId_ + "\" data-preview>" +
                                         (widget ? host_.moldura(*widget) : std::string()) + "</div>");
    if (widget) host_.inicia(ctx, *widget);
}

}  // namespace vbi::designers
