#pragma once
// "Criação de consultas": the editor of one catalogue query (the one last
// clicked in the catalogue), its SQL text, its test run and its result columns.
#include <map>
#include <optional>

#include "web/context.hpp"
#include "web/screen.hpp"

namespace vbi::designers {

class TfmCriaConsultas : public web::Screen {
public:
    TfmCriaConsultas();
    std::vector<web::Library> libraries() const override {
        return {web::Library::Grid, web::Library::SqlEditor, web::Library::BootstrapScript, web::Library::Icons};
    }
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    void closing(web::Context& ctx) override;

private:
    void btnSalvarClick(web::Context& ctx, const web::Event& e);
    void btnExecutarSqlClick(web::Context& ctx, const web::Event& e);
    void btnCarregaCamposClick(web::Context& ctx, const web::Event& e);
    void btnExcluiCamposClick(web::Context& ctx, const web::Event& e);
    void excluiCamposResposta(web::Context& ctx, const web::Event& e);
    void excluirCampo(web::Context& ctx, const web::Event& e);
    void excluirCampoResposta(web::Context& ctx, const web::Event& e);
    void campoEditado(web::Context& ctx, const web::Event& e);
    void campoMovido(web::Context& ctx, const web::Event& e);

    // The edited field row is written when another row is edited or moved, or on "Salvar".
    void gravaCampoPendente(web::Context& ctx, db::Executor& onde);
    void enviaCampos(web::Context& ctx);
    void chama(web::Context& ctx, const std::string& funcao, const nlohmann::json& dados);

    struct CampoPendente {
        long long id = 0;
        std::map<std::string, std::string> valores;  // DESC_CAMPO, TIPO_CAMPO
    };
    std::string idConsulta_;
    std::string descricao_;
    std::string sql_;
    std::optional<CampoPendente> pendente_;
    std::optional<long long> campoAExcluir_;
};

}  // namespace vbi::designers
