#pragma once
// "Cadastro de notificações": the notification records with their schedule,
// channel and templates; the queries linked to each and their filter values;
// the recipients of both channels; a preview composed as the recipient will
// read it; "send now" off the request; and the ways into the log and the
// devices of a recipient.
#include <optional>
#include <set>

#include "notifications/cad_notificacao_model.hpp"
#include "web/catalog_screen.hpp"

namespace vbi::notifications {

class TfmNotificacao : public web::CatalogScreen {
public:
    TfmNotificacao();
    std::vector<web::Library> libraries() const override {
        return {web::Library::Catalog, web::Library::Combo, web::Library::NotificationDesigner};
    }

protected:
    std::unique_ptr<QueryTela> criaQuery(db::Database& db) override;
    std::string renderCampos(web::Context& ctx) override;
    std::string renderAnexo(web::Context& ctx) override;
    nlohmann::json estadoExtra(web::Context& ctx) override;
    void salva(web::Context& ctx) override;
    void excluiConfirmado(web::Context& ctx) override;

private:
    // The notification the links and recipients belong to: the current row
    // while it is being edited, never a row the browser names. Keeps what the
    // event's fields hold as the record being typed.
    std::optional<long long> emEdicao(web::Context& ctx, const web::Event& e);
    // The listed notification the browser names by "id", if listed.
    std::optional<long long> listada(const web::Event& e);
    // Checks and normalises what the browser sent for the record; throws web::UserError.
    void confereRegistro(web::Context& ctx);
    std::string painelGuardado();

    void vinculaConsulta(web::Context& ctx, const web::Event& e);
    void excluiVinculo(web::Context& ctx, const web::Event& e);
    void excluiVinculoResposta(web::Context& ctx, const web::Event& e);
    void deleteRow(web::Context& ctx, const web::Event& e);
    void addFiltros(web::Context& ctx, const web::Event& e);
    void adicionaDestinatarios(web::Context& ctx, const web::Event& e);
    void removeDestinatarios(web::Context& ctx, const web::Event& e);
    void aparelhos(web::Context& ctx, const web::Event& e);
    void preview(web::Context& ctx, const web::Event& e);
    void previewPush(web::Context& ctx, const web::Event& e);
    void enviar(web::Context& ctx, const web::Event& e);
    void log(web::Context& ctx, const web::Event& e);

    // A link of the notification being edited, by the "id" the browser sent.
    std::optional<long long> vinculoDoEvento(web::Context& ctx, const web::Event& e);

    std::optional<TModelCadNotificacao> model_;
    std::optional<long long> vinculoAExcluir_;
    std::set<long long> enviando_;  // sends not finished yet: a second click sends nothing
};

}  // namespace vbi::notifications
