#pragma once
// The home page in the "Inicio" tab: the search over the user's options, the
// ten favourite slots and the notification centre with its badge.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "navigation/favorites.hpp"
#include "web/screen.hpp"

namespace vbi::nav {

class TfmInicio : public web::Screen {
public:
    static constexpr int kSlots = 10;
    static constexpr long long kPorPagina = 50;  // cells of the centre's lists sent at a time

    // Opened by name it reads the user's options itself; the main window hands over those of its tree.
    TfmInicio();
    explicit TfmInicio(std::vector<MenuNode> opcoes) : TfmInicio() { opcoes_ = std::move(opcoes); }
    web::Access access() const override { return web::Access::LoggedIn; }
    std::vector<web::Library> libraries() const override { return {web::Library::Icons}; }
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    void shown(web::Context& ctx) override { enviaCentro(ctx); }
    // The dashboard chosen in "Adicionar favoritos" for the slot that opened it.
    void favoritoEscolhido(web::Context& ctx, const std::string& idDashboard);
    // The page was loaded again: the slots are laid out as a fresh reading would lay them.
    void novaPagina();
    // The options and favourites as the database holds them now.
    void releAcessos(web::Context& ctx, std::vector<MenuNode> opcoes);

private:
    struct Slot {
        long long favorito = 0;   // FAVORITOS.ID; 0: empty
        std::string idDashboard;
        std::string caption;
        int icone = 0;            // 1 to 4
    };

    void slotClick(web::Context& ctx, const web::Event& e);
    void remover(web::Context& ctx, const web::Event& e);
    void alterar(web::Context& ctx, const web::Event& e);
    void pesquisa(web::Context& ctx, const web::Event& e);
    void maisNotificacoes(web::Context& ctx, const web::Event& e);
    void leNotificacao(web::Context& ctx, const web::Event& e);
    void atualizaCentro(web::Context& ctx, const web::Event&) { enviaCentro(ctx); }

    // The badge's count and the first page of "Pendente" and "Lidas".
    void enviaCentro(web::Context& ctx);

    void leFavoritosDoUsuario(web::Context& ctx);
    int slotDoEvento(const web::Event& e) const;
    void enche(Slot& slot, long long favorito, const std::string& idDashboard, const std::string& caption);
    void enviaSlots(web::Context& ctx);
    void abreDialogo(web::Context& ctx, int slot);

    std::optional<std::vector<MenuNode>> opcoes_;  // the search's
    std::array<Slot, kSlots> slots_;
    int escolhendo_ = -1;  // the slot "Adicionar favoritos" was opened for
};

}  // namespace vbi::nav
