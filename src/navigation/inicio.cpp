/*
 * Runs a home page with a fixed array of favourite slots, a search over the user's granted options
 * and a notification centre. Slots are filled from FAVORITOS in ID order, each with a random icon.
 * Clicking an empty slot, or Alterar on a full one, opens the fmAddFavoritos dialog, which later
 * calls favoritoEscolhido; the slot being chosen is held in escolhendo_ until then. Opening a
 * slot, adding a favourite and searching each check the grant against a fresh database read, not
 * the cached opcoes_. Slot and centre changes reach the browser as scripts calling vbi.telas[id].
 */
#include "navigation/inicio.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <random>

#include "common/parameters.hpp"
#include "database/error.hpp"
#include "navigation/main_window.hpp"
#include "notifications/notification_centre.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::nav {
namespace {

int iconeAleatorio() {
    // One generator per thread, seeded once from random_device, so concurrent requests never share
    // generator state.
    thread_local std::mt19937 gerador{std::random_device{}()};
    // The number picks the icon file files/Images/favoritos/N.png, with N from 1 to 4, as built in
    // dadosDosSlots.
    return std::uniform_int_distribution<int>(1, 4)(gerador);
}

std::optional<MenuNode> opcaoPorId(const std::vector<MenuNode>& opcoes, const std::string& id) {
    for (const MenuNode& o : opcoes)
        if (std::to_string(o.opcaoId) == id) return o;
    return std::nullopt;
}

std::optional<MenuNode> opcaoDoDashboard(const std::vector<MenuNode>& opcoes, const std::string& idDashboard) {
    for (const MenuNode& o : opcoes)
        if (!idDashboard.empty() && o.idDashboard == idDashboard) return o;
    return std::nullopt;
}

nlohmann::json dadosDosSlots(const auto& slots) {
    nlohmann::json lista = nlohmann::json::array();
    for (const auto& s : slots)
        lista.push_back(s.favorito == 0
                            ? nlohmann::json{{"caption", "Adicionar"}, {"icone", "files/Images/favoritos/more.png"}, {"cheio", false}}
                            : nlohmann::json{{"caption", s.caption},
                                             {"icone", fmt::format("files/Images/favoritos/{}.png", s.icone)},
                                             {"cheio", true}});
    return lista;
}

}  // namespace

TfmInicio::TfmInicio() {
    on("slotClick", &TfmInicio::slotClick);
    on("remover", &TfmInicio::remover);
    on("alterar", &TfmInicio::alterar);
    on("pesquisa", &TfmInicio::pesquisa);
    on("maisNotificacoes", &TfmInicio::maisNotificacoes);
    on("leNotificacao", &TfmInicio::leNotificacao);
    on("atualizaCentro", &TfmInicio::atualizaCentro);
}

void TfmInicio::enche(Slot& slot, long long favorito, const std::string& idDashboard, const std::string& caption) {
    // Each fill draws a new icon, so a re-read or novaPagina can change a slot's icon.
    slot = {favorito, idDashboard, caption, iconeAleatorio()};
}

void TfmInicio::create(web::Context& ctx) {
    // The options are read on the first create only; releAcessos replaces them later.
    if (!opcoes_) opcoes_ = opcoesDoUsuario(ctx.db(), ctx.valores().UsuarioLogado);
    leFavoritosDoUsuario(ctx);
}

void TfmInicio::leFavoritosDoUsuario(web::Context& ctx) {
    const std::vector<Favorito> favoritos = leFavoritos(ctx.db(), ctx.valores().UsuarioLogado);
    // Slots are emptied first. Favourites beyond kSlots are left out, and slots beyond the
    // favourite count stay empty.
    slots_ = {};
    for (size_t k = 0; k < favoritos.size() && k < slots_.size(); ++k)
        enche(slots_[k], favoritos[k].id, favoritos[k].idDashboard, favoritos[k].caption);
}

void TfmInicio::releAcessos(web::Context& ctx, std::vector<MenuNode> opcoes) {
    opcoes_ = std::move(opcoes);
    leFavoritosDoUsuario(ctx);
}

void TfmInicio::novaPagina() {
    // As a fresh reading of the favourites would: in ID order from the first
    // slot (an "Alterar" keeps the ID), each with an icon drawn again.
    std::array<Slot, kSlots> cheios{};
    // Full slots are gathered and sorted by ID: slots holding [0, 42, 0, 17] become 17 and 42 in
    // the first two slots, with the rest empty.
    const auto fim = std::copy_if(slots_.begin(), slots_.end(), cheios.begin(), [](const Slot& s) { return s.favorito != 0; });
    std::sort(cheios.begin(), fim, [](const Slot& a, const Slot& b) { return a.favorito < b.favorito; });
    slots_ = {};
    for (auto s = cheios.begin(); s != fim; ++s) enche(slots_[s - cheios.begin()], s->favorito, s->idDashboard, s->caption);
    // Any pending slot choice is dropped, so a late answer from the dialog is ignored by
    // favoritoEscolhido.
    escolhendo_ = -1;
}

std::string TfmInicio::render(web::Context&) {
    nlohmann::json opcoes = nlohmann::json::array();
    // Search entries come from the cached list; pesquisa checks the chosen one against the
    // database again.
    for (const MenuNode& o : *opcoes_) opcoes.push_back({{"id", std::to_string(o.opcaoId)}, {"caption", o.caption}});
    web::TemplateData data;
    data.set("idJson", web::scriptJson(id()));
    data.set("config", web::scriptJson({{"slots", dadosDosSlots(slots_)}, {"opcoes", opcoes}}));
    return web::renderTemplate("navigation/inicio", data);
}

void TfmInicio::enviaSlots(web::Context& ctx) {
    ctx.browser().script(fmt::format("vbi.telas[{}].slots({});", web::scriptJson(id()), web::scriptJson(dadosDosSlots(slots_))));
}

int TfmInicio::slotDoEvento(const web::Event& e) const {
    const std::string texto = e.param("slot");
    // Slots arrive numbered from 1, so "3" maps to index 2. Anything else, including "0" or "03",
    // is refused.
    for (int k = 0; k < kSlots; ++k)
        if (texto == std::to_string(k + 1)) return k;
    throw web::AccessDenied("favorito inexistente: " + texto);
}

void TfmInicio::abreDialogo(web::Context& ctx, int slot) {
    escolhendo_ = slot;
    ctx.openWindow("fmAddFavoritos", *this, "Adicionar favoritos", {460, 420, false});
}

void TfmInicio::slotClick(web::Context& ctx, const web::Event& e) {
    const int k = slotDoEvento(e);
    // An empty slot opens the dialog instead of a dashboard.
    if (slots_[k].favorito == 0) return abreDialogo(ctx, k);
    const std::string& usuario = ctx.valores().UsuarioLogado;
    bool aindaFavorito = false;
    // Both the favourite row and the grant are re-read, since either may have been removed after
    // the slots were filled. If either is gone, only an error growl shows.
    for (const Favorito& f : leFavoritos(ctx.db(), usuario)) aindaFavorito |= f.id == slots_[k].favorito;
    const std::optional<MenuNode> opcao = opcaoDoDashboard(opcoesDoUsuario(ctx.db(), usuario), slots_[k].idDashboard);
    if (!aindaFavorito || !opcao) {
        ctx.browser().growl(web::GrowlKind::Error, kAcessoRemovido);
        return;
    }
    abreOpcao(ctx, *opcao);
}

void TfmInicio::favoritoEscolhido(web::Context& ctx, const std::string& idDashboard) {
    // exchange clears the pending slot first, so a second answer to the same dialog does nothing.
    const int k = std::exchange(escolhendo_, -1);
    if (k < 0) return;
    const std::string& usuario = ctx.valores().UsuarioLogado;
    const std::optional<MenuNode> opcao = opcaoDoDashboard(opcoesDoUsuario(ctx.db(), usuario), idDashboard);
    // Only a dashboard among the user's current options is accepted.
    if (!opcao) throw web::AccessDenied("dashboard não liberada: " + idDashboard);
    Slot& slot = slots_[k];
    // The slot changes only once the database holds the change.
    try {
        // novo starts as the current ID, so an Alterar, which keeps the ID, passes that ID to
        // enche unchanged.
        long long novo = slot.favorito;
        ctx.db().transaction([&](db::Executor& tx) {
            if (slot.favorito != 0) {
                // "Alterar" keeps the favourite's ID, and with it its place among the slots.
                db::Query troca("UPDATE FAVORITOS SET ID_DASHBOARD = :DASHBOARD WHERE ID = :ID AND SEQ_PLA_USUARIO = :USUARIO");
                troca.param("DASHBOARD", db::SqlValue::integer(std::stoll(idDashboard)))
                    .param("ID", db::SqlValue::integer(slot.favorito))
                    .text("USUARIO", usuario);
                tx.execute(troca);
                return;
            }
            // A new favourite takes its ID from proximoID inside the same transaction as the
            // insert.
            novo = proximoID(tx);
            db::Query insere("INSERT INTO FAVORITOS (ID, ID_DASHBOARD, SEQ_PLA_USUARIO) VALUES (:ID, :DASHBOARD, :USUARIO)");
            insere.param("ID", db::SqlValue::integer(novo))
                .param("DASHBOARD", db::SqlValue::integer(std::stoll(idDashboard)))
                .text("USUARIO", usuario);
            tx.execute(insere);
        });
        enche(slot, novo, idDashboard, opcao->caption);
    } catch (const db::DbError&) {
        // On a database error the slot keeps its old content, and the slots are resent below
        // unchanged.
        ctx.browser().alert(web::AlertKind::Error, "Erro ao adicionar favorito");
    }
    enviaSlots(ctx);
}

void TfmInicio::remover(web::Context& ctx, const web::Event& e) {
    Slot& slot = slots_[slotDoEvento(e)];
    // Removing an empty slot does nothing, and nothing is sent.
    if (slot.favorito == 0) return;
    try {
        db::Query apaga("DELETE FROM FAVORITOS WHERE ID = :ID AND SEQ_PLA_USUARIO = :USUARIO");
        apaga.param("ID", db::SqlValue::integer(slot.favorito)).text("USUARIO", ctx.valores().UsuarioLogado);
        ctx.db().execute(apaga);
        // The slot empties only after the delete succeeds. The other slots keep their places until
        // novaPagina compacts them.
        slot = Slot{};
    } catch (const db::DbError&) {
        ctx.browser().alert(web::AlertKind::Error, "Erro ao remover favorito");
    }
    enviaSlots(ctx);
}

void TfmInicio::alterar(web::Context& ctx, const web::Event& e) {
    const int k = slotDoEvento(e);
    // Alterar on an empty slot is ignored. On a full slot it reopens the dialog, which then
    // updates that favourite in place.
    if (slots_[k].favorito != 0) abreDialogo(ctx, k);
}

void TfmInicio::pesquisa(web::Context& ctx, const web::Event& e) {
    const std::string escolhida = e.param("opcao");
    // The option is looked up in a fresh read of the grants rather than in opcoes_, so an option
    // withdrawn since create is refused.
    const std::optional<MenuNode> opcao = opcaoPorId(opcoesDoUsuario(ctx.db(), ctx.valores().UsuarioLogado), escolhida);
    if (!opcao) throw web::AccessDenied("a opção " + escolhida + " não está liberada para este usuário");
    abreOpcao(ctx, *opcao);
}

namespace {

// One page of a list, from its cells and one more (which tells whether another page follows).
nlohmann::json pagina(std::vector<std::string> linhas, bool lidas, long long numero) {
    // The extra row only signals another page: kPorPagina + 1 rows set mais to true and cut the
    // list to kPorPagina, while fewer rows set it to false.
    const bool mais = static_cast<long long>(linhas.size()) > TfmInicio::kPorPagina;
    if (mais) linhas.resize(TfmInicio::kPorPagina);
    return {{"lista", lidas ? "lidas" : "pendente"}, {"pagina", numero}, {"mais", mais}, {"linhas", linhas}};
}

nlohmann::json pagina(db::Database& db, const std::string& usuario, bool lidas, long long numero) {
    // Page numero starts at offset numero * kPorPagina and asks for one row more, so page 2 starts
    // at row 2 * kPorPagina.
    return pagina(notifications::carregaNotificacoes(db, usuario, lidas, TfmInicio::kPorPagina + 1, numero * TfmInicio::kPorPagina),
                  lidas, numero);
}

}  // namespace

void TfmInicio::enviaCentro(web::Context& ctx) {
    // abreCentro reads the pending count and the first page of each list with one extra row, so
    // pagina can tell whether more pages follow.
    notifications::AberturaCentro centro = notifications::abreCentro(ctx.db(), ctx.valores().UsuarioLogado, kPorPagina + 1);
    const nlohmann::json dados = {{"contador", centro.pendentes},
                                  {"pendente", pagina(std::move(centro.pendente), false, 0)},
                                  {"lidas", pagina(std::move(centro.lidas), true, 0)}};
    ctx.browser().script(fmt::format("vbi.telas[{}].centro({});", web::scriptJson(id()), web::scriptJson(dados)));
}

void TfmInicio::maisNotificacoes(web::Context& ctx, const web::Event& e) {
    const std::string lista = e.param("lista");
    long long numero = 0;
    try {
        // stoll throws on text that does not start with a number, and that becomes a user error.
        // Text after leading digits is ignored, so "3x" reads as page 3.
        numero = std::stoll(e.param("pagina"));
    } catch (const std::exception&) {
        throw web::UserError("Página inválida.");
    }
    // A negative page would give a negative offset, so it is refused along with any unknown list
    // name.
    if ((lista != "pendente" && lista != "lidas") || numero < 0) throw web::UserError("Página inválida.");
    const nlohmann::json dados = pagina(ctx.db(), ctx.valores().UsuarioLogado, lista == "lidas", numero);
    ctx.browser().script(fmt::format("vbi.telas[{}].pagina({});", web::scriptJson(id()), web::scriptJson(dados)));
}

void TfmInicio::leNotificacao(web::Context& ctx, const web::Event& e) {
    std::string entrada;
    // Blanks are stripped, so " 42 " becomes "42". An empty result skips the mark and only resends
    // the centre.
    for (const char c : e.param("entrada"))
        if (c != ' ') entrada += c;
    if (!entrada.empty() && !std::all_of(entrada.begin(), entrada.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        throw web::UserError("Erro ao atualizar a notificação");
    // Another user's entry is left as it is: marcaNotificacaoLida checks the owner.
    if (!entrada.empty()) notifications::marcaNotificacaoLida(ctx.db(), entrada, ctx.valores().UsuarioLogado);
    // The centre is resent whole, so the counter and both first pages come from one fresh read.
    enviaCentro(ctx);
}

VBI_REGISTER_SCREEN(TfmInicio);

}  // namespace vbi::nav
