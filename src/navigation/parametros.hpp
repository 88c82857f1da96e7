#pragma once
// "Parametrização do sistema": the parameters of PARAMETROS_BI, each edit
// written at once. The SMTP password never reaches the browser, and the keys
// the mail reads cannot be renamed.
#include <map>
#include <string>

#include "navigation/test_mail.hpp"
#include "web/screen.hpp"

namespace vbi::nav {

class TfmParametros : public web::Screen {
public:
    TfmParametros();
    std::vector<web::Library> libraries() const override { return {web::Library::Grid, web::Library::Icons}; }
    std::string render(web::Context& ctx) override;

private:
    void edita(web::Context& ctx, const web::Event& e);
    void limpaSenha(web::Context& ctx, const web::Event& e);
    void testaEnvio(web::Context& ctx, const web::Event& e);
    void resultadoTeste(web::Context& ctx, const web::Event& e);

    nlohmann::json linhas(web::Context& ctx);
    void enviaLinhas(web::Context& ctx);
    void chama(web::Context& ctx, const std::string& funcao, const nlohmann::json& dados);

    std::map<std::string, long long> mostrados_;  // the IDs the grid was sent, by their text
    EnvioDeTeste teste_;
};

}  // namespace vbi::nav
