// "Visualizar Indicador": the indicator as the window shows it, drawn by the
// widget dashboards use.
#include "designers/cria_indicador.hpp"

#include <algorithm>

#include "web/errors.hpp"

namespace vbi::designers {
namespace {

// Pictures and colours are shown as last saved: the pickers write them on "Salvar".
constexpr const char* kComoGravados[] = {"CORTOPO_CARD", "IMG_CARD", "COR_PROGRESS"};

}  // namespace

void TfmCriaIndicador::btnVisualizarClick(web::Context& ctx, const web::Event&) {
    std::optional<widgets::DefinicaoIndicador> definicao = widgets::leIndicador(ctx.db(), idIndicador_);
    if (!definicao) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao criar indicador: o indicador não existe mais.");
        return;
    }
    for (const auto& [coluna, valor] : valores_.indicador) {
        const bool gravado = std::find(std::begin(kComoGravados), std::end(kComoGravados), coluna) != std::end(kComoGravados);
        if (!gravado) definicao->colunas[coluna] = valor;
    }
    preview_->mostra(ctx, *definicao, descricao_, valores_.tipoGrafico);
}

void TfmCriaIndicador::widgetEvento(web::Context& ctx, const web::Event& e) { preview_->evento(ctx, e); }

}  // namespace vbi::designers
