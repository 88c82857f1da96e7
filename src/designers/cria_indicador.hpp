#pragma once
// "Criação de indicadores": how one catalogue indicator (the one last clicked
// in the indicator catalogue) is drawn: its type and options, the query
// columns it shows as series or groups by, the ranges that colour a table's
// cells, and the pictures of cards and ranges.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/executor.hpp"
#include "designers/indicator_preview.hpp"
#include "designers/indicator_rules.hpp"
#include "web/context.hpp"
#include "web/screen.hpp"

namespace vbi::designers {

class TfmCriaIndicador : public web::Screen {
public:
    TfmCriaIndicador();
    std::vector<web::Library> libraries() const override {
        return {web::Library::Grid, web::Library::BootstrapScript, web::Library::Icons};
    }
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    void closing(web::Context& ctx) override;

private:
    // The window's options and "Salvar" (cria_indicador.cpp).
    void campoAlterado(web::Context& ctx, const web::Event& e);
    void tipoGraficoEscolhido(web::Context& ctx, const web::Event& e);
    void corEscolhida(web::Context& ctx, const web::Event& e);
    void enviaImagem(web::Context& ctx, const web::Event& e);
    void btnSalvarClick(web::Context& ctx, const web::Event& e);

    // "Visualizar Indicador" and the preview widget's events (cria_indicador_preview.cpp).
    void btnVisualizarClick(web::Context& ctx, const web::Event& e);
    void widgetEvento(web::Context& ctx, const web::Event& e);

    // Items and ranges (cria_indicador_itens.cpp).
    void camposSoltos(web::Context& ctx, const web::Event& e);
    void serieClick(web::Context& ctx, const web::Event& e);
    void serieMovida(web::Context& ctx, const web::Event& e);
    void excluirItem(web::Context& ctx, const web::Event& e);
    void excluirItemResposta(web::Context& ctx, const web::Event& e);
    void btnLimpaSerieClick(web::Context& ctx, const web::Event& e);
    void btnLimpaAgrupadorClick(web::Context& ctx, const web::Event& e);
    void limpaListaResposta(web::Context& ctx, const web::Event& e);
    void faixaClick(web::Context& ctx, const web::Event& e);
    void faixaNovo(web::Context& ctx, const web::Event& e);
    void faixaEditar(web::Context& ctx, const web::Event& e);
    void faixaExcluir(web::Context& ctx, const web::Event& e);
    void faixaCancela(web::Context& ctx, const web::Event& e);
    void faixaSalvar(web::Context& ctx, const web::Event& e);

    // Makes `id` (one of the indicator's series, or none) the current series,
    // writing the one left first when its options changed; false, with the
    // error shown, when that write failed and the series stays.
    bool selecionaSerie(web::Context& ctx, std::optional<long long> id);
    // Writes the options bound to the current series' row, with these values.
    void gravaSerie(db::Executor& db, const std::map<std::string, std::string>& serie);
    void abreFaixas(web::Context& ctx);
    // "Titulo Texto" as typed, when it reached the server only with this event.
    void tituloDigitado(const web::Event& e);
    // What the browser draws: option values, enabled controls, lists, ranges.
    nlohmann::json estado(web::Context& ctx);
    void enviaEstado(web::Context& ctx);

    std::string idIndicador_;
    std::string descricao_;
    std::string idConsulta_;
    std::vector<std::string> camposConsulta_;     // CAMPO of each field of the query
    std::vector<std::string> alvosDrillDown_;     // IDs "Indicador DrillDown:" offers

    // The indicator row and the current series as the window shows them:
    // stored values with the unsaved edits of the bound controls. The preview
    // reads the indicator from here, with the chart kind chosen for the
    // current series (valores_.tipoGrafico).
    ValoresEditor valores_;
    std::optional<long long> idSerie_;
    std::map<std::string, std::string> serieGravada_;  // the current series as stored
    Habilitados habilitados_;
    std::string abaInicial_;

    // What the colour pickers hold, "RRGGBB" (empty: never clicked).
    std::string corTopo_, corProgress_, corSerie_, corFaixa_;

    enum class ModoFaixa { Navegando, Inserindo, Editando };
    bool faixasAbertas_ = false;
    ModoFaixa modoFaixa_ = ModoFaixa::Navegando;
    std::optional<long long> idFaixa_;
    std::string imagemFaixa_;

    std::unique_ptr<PreviewIndicador> preview_;

    std::optional<long long> itemAExcluir_;
    std::optional<bool> limparSeries_;  // the list "Excluir todos os registro?" asked about
};

}  // namespace vbi::designers
