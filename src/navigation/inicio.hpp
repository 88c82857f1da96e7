#pragma once
// The home page in the "Inicio" tab: the search over the user's options, the
// ten favourite slots and the notification centre with its badge.
#include <array>
#include <string>

#include "navigation/favorites.hpp"
#include "web/screen.hpp"

namespace vbi::nav {

class TfmInicio : public web::Screen {
public:
    static constexpr int kSlots = 10;
    static constexpr long long kPorPagina = 50;  // cells of the centre's lists sent at a time

    TfmInicio();
    web::Access access() const override { return web::Access::LoggedIn; }
    std::vector<web::Library> libraries() const override { return {web::Library::Icons}; }
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    void shown(web::Context& ctx) override { enviaCentro(ctx); }
    // The dashboard chosen in "Adicionar favoritos" for the slot that opened it.
    void favoritoEscolhido(web::Context& ctx, const std::string& idDashboard);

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

    int slotDoEvento(const web::Event& e) const;
    void enche(Slot& slot, long long favorito, const std::string& idDashboard, const std::string& caption);
    void enviaSlots(web::Context& ctx);
    void abreDialogo(web::Context& ctx, int slot);

    std::array<Slot, kSlots> slots_;
    int escolhendo_ = -1;  // the slot "Adicionar favoritos" was opened for
};

}  // namespace vbi::nav
