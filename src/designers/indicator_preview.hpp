#pragma once
// "Visualizar Indicador": the indicator drawn in the editor's preview panel
// with the widgets dashboards use, from the values the analyst sees there,
// saved or not. A new preview frees the one it replaces; the widget can be
// dragged and resized inside the panel.
#include <string>

#include "web/context.hpp"
#include "widgets/widget_host.hpp"

namespace vbi::designers {

class PreviewIndicador {
public:
    // `painelId`: the id of the panel element the preview fills.
    PreviewIndicador(const std::string& screenId, std::string painelId) : host_(screenId), painelId_(std::move(painelId)) {}

    // `definicao`: the indicator as the window shows it (its saved row with the
    // unsaved edits over it, and its query); `tipoGrafico`: the chart kind
    // chosen for the current series. Failures are shown as growls; a query
    // that fails leaves the widget drawn without data.
    void mostra(web::Context& ctx, const widgets::DefinicaoIndicador& definicao, const std::string& titulo,
                const std::string& tipoGrafico);
    // A click on the preview opens its drill-down over `tela`, with no dashboard and no filters.
    void detalhaSobre(const web::Screen& tela);
    // The preview widget's events (moves and resizes are not kept).
    void evento(web::Context& ctx, const web::Event& e) { host_.evento(ctx, e); }
    const widgets::WidgetHost& host() const { return host_; }

private:
    // The widget, or none for a type without one; a query that fails gives it without data.
    widgets::Widget* abre(web::Context& ctx, const widgets::DefinicaoIndicador& definicao, const std::string& tipoGrafico);
    // Fills the panel with the widget's frame and starts it, or empties it.
    void desenha(web::Context& ctx, widgets::Widget* widget);

    widgets::WidgetHost host_;
    std::string painelId_;
};

}  // namespace vbi::designers
