#pragma once
// "Controle de acessos": which menu options each user may use (MENU_ITENS).
#include <map>
#include <string>

#include "web/screen.hpp"

namespace vbi::nav {

class TfmConfiguraAcessos : public web::Screen {
public:
    TfmConfiguraAcessos();
    std::vector<web::Library> libraries() const override { return {web::Library::Grid, web::Library::Combo, web::Library::Icons}; }
    std::string render(web::Context& ctx) override;

private:
    void usuarioEscolhido(web::Context& ctx, const web::Event& e);
    void libera(web::Context& ctx, const web::Event& e);
    void retira(web::Context& ctx, const web::Event& e);
    void recarregaMenu(web::Context& ctx, const web::Event& e);

    // Reads both lists for the chosen user and sends them to the browser.
    void enviaListas(web::Context& ctx);
    // The checked rows as the lists last showed them; anything else is refused.
    std::vector<long long> escolhidas(const web::Event& e, const std::map<std::string, long long>& mostradas) const;

    std::string usuario_;  // SEQ_PLA_USUARIO chosen in the combo; empty: none
    // What the browser was last sent, by the ID text it sends back:
    std::map<std::string, long long> disponiveis_;  // MENU_OPCOES.ID
    std::map<std::string, long long> liberadas_;    // MENU_ITENS.ID
};

}  // namespace vbi::nav
