/*
 * Draws an indicator in the editor's preview panel through a WidgetHost. mostra closes every
 * widget the host holds and opens the new one with abre. It always ends in desenha, which fills
 * the panel or empties it. Failures become growls along the way, and clicks go to the drill-down
 * set up by detalhaSobre.
 */
#include "designers/indicator_preview.hpp"

#include "dashboard/drill_call.hpp"
#include "database/error.hpp"

namespace vbi::designers {
namespace {

constexpr int kLarguraGrafico = 600;
constexpr int kAlturaGrafico = 500;

}  // namespace

void PreviewIndicador::detalhaSobre(const web::Screen& tela) {
    // The lambda holds `tela` by reference, so that screen must outlive the host's click handler.
    host_.aoClicar = [&tela](web::Context& ctx, widgets::Widget& widget, const widgets::Clique& clique) {
        dashboard::detalhaClique(ctx, tela, widget, clique, "", "[]");
    };
}

void PreviewIndicador::mostra(web::Context& ctx, const widgets::DefinicaoIndicador& definicao, const std::string& titulo,
                              const std::string& tipoGrafico) {
    host_.fechaTodos(ctx);
    widgets::Widget* widget = nullptr;
    try {
        widget = abre(ctx, definicao, tipoGrafico);
        if (widget) widget->titulo = titulo;
    } catch (const web::UserError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao criar indicador: " + std::string(erro.what()));
    } catch (const db::DbError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao criar indicador: " + std::string(erro.what()));
    }
    // Reached on success and after a caught failure alike; a null widget empties the panel.
    desenha(ctx, widget);
}

widgets::Widget* PreviewIndicador::abre(web::Context& ctx, const widgets::DefinicaoIndicador& definicao,
                                        const std::string& tipoGrafico) {
    widgets::OpcoesWidget opcoes{.geometria = {}, .movel = true, .semDados = false};
    if (definicao.tipo() == "Grafico") {
        // Thrown before anything opens; mostra catches it and shows a growl.
        if (tipoGrafico.empty()) throw web::UserError("nenhum tipo de gráfico escolhido para a série.");
        opcoes.geometria = {0, 0, kLarguraGrafico, kAlturaGrafico};
    }
    try {
        return host_.abreIndicador(ctx, definicao, opcoes);
    } catch (const widgets::ErroQueryIndicador& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro na consulta do indicador: " + erro.detalhe());
        // The retry draws the widget without data; an error from it goes on to mostra.
        opcoes.semDados = true;
        return host_.abreIndicador(ctx, definicao, opcoes);
    }
}

void PreviewIndicador::desenha(web::Context& ctx, widgets::Widget* widget) {
    // The replacement element carries painelId_ again, so the next preview can find and replace
    // it.
    ctx.browser().replace(painelId_, "<div class=\"vbi-preview-indicador\" id=\"" + painelId_ + "\" data-preview>" +
                                         (widget ? host_.moldura(*widget) : std::string()) + "</div>");
    if (widget) host_.inicia(ctx, *widget);  // a failed preview leaves the panel empty
}

}  // namespace vbi::designers
