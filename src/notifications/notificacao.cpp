/*
 * Drives the notification catalogue screen: a CatalogScreen over NOTIFICACAO whose list, record
 * editing, query links and recipients go through model_ and the shared QueryTela. Edit events
 * first copy the browser's fields back into the record and check that the ids they name belong to
 * the current record. They then call the model and redraw with atualiza. Previews and the manual
 * send run in the background through emSegundoPlano and report back through a closure run on the
 * screen; enviando_ keeps a notification from being sent twice at once.
 */
#include "notifications/notificacao.hpp"

#include <algorithm>
#include <regex>

#include "base/text_case.hpp"
#include "common/parameters.hpp"
#include "database/error.hpp"
#include "notifications/composition.hpp"
#include "notifications/dispatcher.hpp"
#include "notifications/notification_settings.hpp"
#include "notifications/notification_warnings.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::notifications {
namespace {

// The list filter starts as "%%", which matches every description in any letter case.
constexpr const char* kSqlLista = "SELECT * FROM NOTIFICACAO WHERE UPPER(DESCRICAO) LIKE UPPER(:DESCRICAO) ORDER BY ID";

// The columns passed to QueryTela; ID is not among them and is defined apart when inserting.
const std::vector<std::string> kColunas = {
    "DESCRICAO", "TIPO",        "ATIVO",           "USER_DEST",   "SEGUNDA",  "TERCA",          "QUARTA",
    "QUINTA",    "SEXTA",       "SABADO",          "DOMINGO",     "TIMER_HORAS", "TIMER_DIARIO", "HORA_ESPECIFICA",
    "HORA_INICIO", "HORA_FIM",  "ASSUNTO",         "NOME_EMAIL",  "CORPO_MENSAGEM", "CORPO_MENSAGEM_MOBILE",
    "PARAM_MOBILE_ID_DASH"};
// Stored as "1" or "0": any value but "1", empty included, becomes "0".
const std::vector<std::string> kMarcas = {"ATIVO",  "USER_DEST", "SEGUNDA", "TERCA",      "QUARTA",      "QUINTA",
                                          "SEXTA",  "SABADO",    "DOMINGO", "TIMER_HORAS", "TIMER_DIARIO"};
// Optional times, checked and stored as HH:MM:00.
const std::vector<std::string> kHoras = {"HORA_ESPECIFICA", "HORA_INICIO", "HORA_FIM"};

nlohmann::json comoJson(const std::vector<UsuarioLista>& usuarios) {
    nlohmann::json out = nlohmann::json::array();
    for (const UsuarioLista& u : usuarios) out.push_back({{"ID", u.chave}, {"NOME_USUARIO", u.nome}, {"EMAIL", u.email}});
    return out;
}

nlohmann::json comoJson(const std::vector<OpcaoLista>& opcoes) {
    nlohmann::json out = nlohmann::json::array();
    for (const OpcaoLista& o : opcoes) out.push_back({{"value", o.valor}, {"text", o.texto}});
    return out;
}

// Parses only when the whole text is the number: "12a" and "" give nothing.
std::optional<long long> numero(const std::string& texto) {
    try {
        size_t fim = 0;
        const long long v = std::stoll(texto, &fim);
        if (fim == texto.size()) return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The user keys the browser ticked, kept only when the list it saw offered them.
std::vector<std::string> escolhidos(const web::Event& e, const std::vector<UsuarioLista>& oferecidos) {
    // Keys not offered, non-string items and repeats are dropped; a missing or non-array
    // "usuarios" gives an empty list.
    std::vector<std::string> out;
    const nlohmann::json lista = e.params.value("usuarios", nlohmann::json::array());
    if (!lista.is_array()) return out;
    for (const nlohmann::json& v : lista) {
        if (!v.is_string()) continue;
        const std::string chave = v.get<std::string>();
        const bool oferecido = std::any_of(oferecidos.begin(), oferecidos.end(), [&](const UsuarioLista& u) { return u.chave == chave; });
        if (oferecido && std::find(out.begin(), out.end(), chave) == out.end()) out.push_back(chave);
    }
    return out;
}

// How one dispatch ended, from the log rows it wrote.
struct Desfechos {
    // Counts of SUCESSO and ERRO rows; other statuses are not counted.
    long long sucessos = 0, erros = 0;
};

// The highest log ID, 0 when the table is empty. It is taken before a dispatch, so that only the
// rows after it count.
long long ultimoLog(db::Database& db) { return db.open("SELECT COALESCE(MAX(ID), 0) FROM NOTIFICACAO_LOG").front()[0].asInt(); }

Desfechos desfechosDesde(db::Database& db, long long idNotificacao, long long desde) {
    // Counts by status the rows of this notification written after the mark.
    db::Query q("SELECT STATUS, COUNT(*) AS N FROM NOTIFICACAO_LOG WHERE ID_NOTIFICACAO = :ID AND ID > :DESDE GROUP BY STATUS");
    q.param("ID", db::SqlValue::integer(idNotificacao)).param("DESDE", db::SqlValue::integer(desde));
    Desfechos d;
    for (const db::Row row : db.open(q)) {
        if (row["STATUS"].str() == "SUCESSO") d.sucessos = row["N"].asInt();
        if (row["STATUS"].str() == "ERRO") d.erros = row["N"].asInt();
    }
    return d;
}

}  // namespace

// Registers the edit events by name; "enviar" and "log" are also the list's row actions.
TfmNotificacao::TfmNotificacao()
    : CatalogScreen({.heading = "Cadastro de notificações",
                     .listTitle = "Lista de notificações",
                     .columns = {{"ID", "ID", false, 80}, {"TIPO", "Tipo", false, 110}, {"DESCRICAO", "Descrição", true}},
                     .actions = {{"enviar", "bi-send", "Envia Notificação", "", "Enviar"}, {"log", "bi-list-ul", "Log da notificação", "", " Log"}},
                     .filterCleared = "%%"}) {
    on("vinculaConsulta", &TfmNotificacao::vinculaConsulta);
    on("excluiVinculo", &TfmNotificacao::excluiVinculo);
    on("excluiVinculoResposta", &TfmNotificacao::excluiVinculoResposta);
    on("deleteRow", &TfmNotificacao::deleteRow);
    on("addFiltros", &TfmNotificacao::addFiltros);
    on("adicionaDestinatarios", &TfmNotificacao::adicionaDestinatarios);
    on("removeDestinatarios", &TfmNotificacao::removeDestinatarios);
    on("aparelhos", &TfmNotificacao::aparelhos);
    on("preview", &TfmNotificacao::preview);
    on("previewPush", &TfmNotificacao::previewPush);
    on("enviar", &TfmNotificacao::enviar);
    on("log", &TfmNotificacao::log);
}

std::unique_ptr<QueryTela> TfmNotificacao::criaQuery(db::Database& db) {
    // The model is rebuilt on the same database each time the query is created.
    model_.emplace(db);
    auto query = std::make_unique<QueryTela>(db, "NOTIFICACAO", kColunas, kSqlLista);
    query->lista().text("DESCRICAO", "%%");
    return query;
}

std::string TfmNotificacao::renderCampos(web::Context&) {
    return web::renderTemplate("notifications/notificacao", web::TemplateData());
}

std::string TfmNotificacao::renderAnexo(web::Context&) {
    // The screen id goes in as a JSON literal.
    return "<script>vbi.notificacao.monta(" + web::scriptJson(id()) + ");</script>";
}

// Empty while inserting, with no current record, or when the current ID is not among the loaded
// rows.
std::string TfmNotificacao::painelGuardado() {
    const std::optional<long long> atual = query().idAtual();
    if (!atual || query().estado() == EstadoRegistro::Inserindo) return {};
    for (const db::Row row : query().linhas())
        if (row["ID"].asInt() == *atual) return row["PARAM_MOBILE_ID_DASH"].str();
    return {};
}

nlohmann::json TfmNotificacao::estadoExtra(web::Context& ctx) {
    nlohmann::json vinculos = nlohmann::json::array();
    nlohmann::json destinatarios = nlohmann::json::array(), disponiveis = nlohmann::json::array(),
                   comAparelho = nlohmann::json::array();
    // A row being inserted has nothing linked yet.
    const std::optional<long long> atual = query().idAtual();
    // Links and recipient lists are filled only for a saved record; the query and panel options
    // are always sent.
    if (atual && query().estado() != EstadoRegistro::Inserindo) {
        const long long id = *atual;
        for (const VinculoLista& v : model_->vinculos(id))
            vinculos.push_back({{"ID", v.id}, {"ID_CONSULTA", v.idConsulta}, {"DESCRICAO", v.descricao}});
        destinatarios = comoJson(model_->destinatarios(id));
        disponiveis = comoJson(model_->usuariosDisponiveis(id));
        comAparelho = comoJson(model_->usuariosComAparelho(id));
    }
    return {{"consultas", comoJson(model_->consultas())},
            {"paineis", comoJson(model_->paineis(ctx.valores().UsuarioLogado, painelGuardado()))},
            {"vinculos", std::move(vinculos)},
            {"destinatarios", std::move(destinatarios)},
            {"disponiveis", std::move(disponiveis)},
            {"comAparelho", std::move(comAparelho)},
            {"gravada", query().estado() == EstadoRegistro::Editando}};
}

void TfmNotificacao::confereRegistro(web::Context& ctx) {
    QueryTela& q = query();
    const std::string tipo = q.valor("TIPO");
    // The type must be exactly "Email" or "Mobile", in that letter case.
    if (tipo != "Email" && tipo != "Mobile") throw web::UserError("Escolha o tipo da notificação (Email ou Mobile).");
    for (const std::string& marca : kMarcas) q.define(marca, q.valor(marca) == "1" ? "1" : "0");
    // Hours 00 to 23, minutes and optional seconds 00 to 59: "8:00" fails for lack of a second
    // hour digit.
    static const std::regex hora(R"(([01]\d|2[0-3]):[0-5]\d(:[0-5]\d)?)");
    for (const std::string& campo : kHoras) {
        const std::string valor = q.valor(campo);
        if (valor.empty()) continue;
        if (!std::regex_match(valor, hora)) throw web::UserError("Horário inválido: " + valor);
        // Seconds are dropped: "23:59:59" is stored as "23:59:00", and "07:30" as "07:30:00".
        q.define(campo, valor.substr(0, 5) + ":00");
    }
    // The body is taken from the editor only for e-mails, and only when it holds text.
    std::string guardado;
    // The stored body is read from the loaded row of the record being edited; while inserting it
    // stays empty.
    if (q.estado() == EstadoRegistro::Editando)
        for (const db::Row row : q.linhas())
            if (row["ID"].asInt() == q.idAtual().value_or(0)) guardado = row["CORPO_MENSAGEM"].str();
    // So a Mobile record always keeps its stored e-mail body, and a new Mobile record gets an
    // empty one.
    if (maiusculas(tipo) != "EMAIL" || q.valor("CORPO_MENSAGEM").empty()) q.define("CORPO_MENSAGEM", guardado);
    const std::string painel = q.valor("PARAM_MOBILE_ID_DASH");
    if (!painel.empty()) {
        // The panel must be one the logged user is offered, with the stored panel passed along.
        const std::vector<OpcaoLista> paineis = model_->paineis(ctx.valores().UsuarioLogado, painelGuardado());
        if (std::none_of(paineis.begin(), paineis.end(), [&](const OpcaoLista& o) { return o.valor == painel; }))
            throw web::UserError("Painel de abertura fora da lista oferecida.");
    }
}

void TfmNotificacao::salva(web::Context& ctx) {
    // Nothing to save while only browsing.
    if (query().estado() == EstadoRegistro::Navegando) return;
    // A failure keeps everything typed and the record in edit mode.
    try {
        confereRegistro(ctx);
        query().database().transaction([&](db::Executor& tx) {
            // The ID comes from proximoID inside the same transaction as the write.
            if (query().estado() == EstadoRegistro::Inserindo) query().define("ID", std::to_string(proximoID(tx)));
            query().grava(tx);
        });
    } catch (const std::exception& e) {
        // Clears the ID taken for the failed insert, so the next attempt asks for a new one.
        if (query().estado() == EstadoRegistro::Inserindo) query().define("ID", "");
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao salver: " + std::string(e.what()));
        return;
    }
    // Reopens the list so it shows the saved row. Any warnings avisosNotificacao returns for it
    // are then shown, one per line.
    query().abre();
    ctx.browser().alert(web::AlertKind::Success, "Registro salvo!");
    std::string avisos;
    for (const std::string& aviso : avisosNotificacao(ctx.db(), query().idAtual().value_or(0))) avisos += aviso + "\n";
    if (!avisos.empty()) ctx.browser().alert(web::AlertKind::Info, avisos);
}

void TfmNotificacao::excluiConfirmado(web::Context& ctx) {
    web::BrowserAlert a = alerta(ctx);
    excluirConfirmado(query(), a, {{&TModelCadNotificacao::excluiDependentes, "Erro ao excluir registro!"}});
}

std::optional<long long> TfmNotificacao::emEdicao(web::Context& ctx, const web::Event& e) {
    // Only a record in edit mode may change; the other states get a message and no id.
    if (query().estado() == EstadoRegistro::Editando) {
        // The state sent back fills the record's fields again: what was typed must be in it.
        for (const std::string& coluna : query().colunas())
            if (e.fields.contains(coluna)) query().define(coluna, e.field(coluna));
        return query().idAtual();
    }
    ctx.browser().alert(web::AlertKind::Info,
                        query().estado() == EstadoRegistro::Inserindo ? "Salve a notificação antes de alterar consultas e destinatários."
                                                                       : "Clique em \"Editar\" para alterar consultas e destinatários.");
    return std::nullopt;
}

std::optional<long long> TfmNotificacao::listada(const web::Event& e) {
    // The id must be a number and belong to a row of the loaded list.
    const std::optional<long long> id = numero(e.param("id"));
    if (!id) return std::nullopt;
    for (const db::Row row : query().linhas())
        if (row["ID"].asInt() == *id) return id;
    return std::nullopt;
}

std::optional<long long> TfmNotificacao::vinculoDoEvento(web::Context& ctx, const web::Event& e) {
    const std::optional<long long> notificacao = emEdicao(ctx, e);
    const std::optional<long long> id = numero(e.param("id"));
    if (!notificacao || !id) return std::nullopt;
    // The link must belong to the notification being edited, so an id from another notification is
    // ignored.
    for (const VinculoLista& v : model_->vinculos(*notificacao))
        if (v.id == *id) return id;
    return std::nullopt;
}

void TfmNotificacao::vinculaConsulta(web::Context& ctx, const web::Event& e) {
    const std::optional<long long> notificacao = emEdicao(ctx, e);
    if (!notificacao) return;
    try {
        const std::optional<long long> consulta = numero(e.field("cbConsultas"));
        const std::vector<OpcaoLista> oferecidas = model_->consultas();
        // The choice must be among the offered queries, compared as the number's text: "007" is
        // read as 7 and matched against "7".
        if (!consulta || std::none_of(oferecidas.begin(), oferecidas.end(),
                                      [&](const OpcaoLista& o) { return o.valor == std::to_string(*consulta); }))
            throw std::runtime_error("nenhuma consulta escolhida");
        model_->vinculaConsulta(*notificacao, *consulta);
    } catch (const std::exception& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao salvar consulta: " + std::string(erro.what()));
    }
    // The screen redraws whether the link was saved or not.
    atualiza(ctx, false);
}

void TfmNotificacao::excluiVinculo(web::Context& ctx, const web::Event& e) {
    // Kept until the answer comes back; an id that fails the checks asks nothing.
    vinculoAExcluir_ = vinculoDoEvento(ctx, e);
    if (vinculoAExcluir_) ctx.browser().ask("Deseja Excluir o filtro?", id(), "excluiVinculoResposta");
}

void TfmNotificacao::excluiVinculoResposta(web::Context& ctx, const web::Event& e) {
    // Taken and cleared whatever the answer, so a stale answer cannot delete it later.
    const std::optional<long long> vinculo = std::exchange(vinculoAExcluir_, std::nullopt);
    // The record must still be in edit mode when the answer arrives.
    const std::optional<long long> notificacao = query().estado() == EstadoRegistro::Editando ? emEdicao(ctx, e) : std::nullopt;
    if (e.param("resposta") == "sim" && vinculo && notificacao) model_->excluiVinculo(*notificacao, *vinculo);
    atualiza(ctx, false);
}

void TfmNotificacao::deleteRow(web::Context& ctx, const web::Event& e) {
    // Deletes at once, without the confirmation excluiVinculo asks for.
    if (const std::optional<long long> vinculo = vinculoDoEvento(ctx, e)) model_->excluiVinculo(*query().idAtual(), *vinculo);
    atualiza(ctx, false);
}

void TfmNotificacao::addFiltros(web::Context& ctx, const web::Event& e) {
    const std::optional<long long> vinculo = vinculoDoEvento(ctx, e);
    if (!vinculo) return;
    try {
        model_->adicionaFiltros(*query().idAtual(), *vinculo);
        // The filter window reads the chosen link from IDNotiQuerySel.
        ctx.valores().IDNotiQuerySel = std::to_string(*vinculo);
        ctx.openWindow("fmCadFiltroNotificacao", *this, "Filtros da notificação", {.width = 640, .height = 460});
    } catch (const std::exception& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao abrir filtro da query: " + std::string(erro.what()));
    }
    atualiza(ctx, false);
}

void TfmNotificacao::adicionaDestinatarios(web::Context& ctx, const web::Event& e) {
    const std::optional<long long> notificacao = emEdicao(ctx, e);
    if (!notificacao) return;
    const bool mobile = e.param("canal") == "mobile";
    // The mobile channel offers only users with a device, the other channel every available user;
    // ticked keys outside that list are ignored.
    const std::vector<UsuarioLista> oferecidos =
        mobile ? model_->usuariosComAparelho(*notificacao) : model_->usuariosDisponiveis(*notificacao);
    model_->adicionaDestinatarios(*notificacao, escolhidos(e, oferecidos));
    atualiza(ctx, false);
}

void TfmNotificacao::removeDestinatarios(web::Context& ctx, const web::Event& e) {
    const std::optional<long long> notificacao = emEdicao(ctx, e);
    if (!notificacao) return;
    // Only current recipients can be removed.
    model_->removeDestinatarios(*notificacao, escolhidos(e, model_->destinatarios(*notificacao)));
    atualiza(ctx, false);
}

void TfmNotificacao::aparelhos(web::Context& ctx, const web::Event& e) {
    // Nothing opens while inserting or without a current record.
    const std::optional<long long> atual = query().idAtual();
    if (!atual || query().estado() == EstadoRegistro::Inserindo) return;
    const std::vector<UsuarioLista> destinatarios = model_->destinatarios(*atual);
    const std::string chave = e.param("usuario");
    // The user must be a recipient of the current record.
    if (std::none_of(destinatarios.begin(), destinatarios.end(), [&](const UsuarioLista& u) { return u.chave == chave; })) return;
    ctx.valores().UsuarioDeviceSel = chave;
    ctx.openWindow("fmUserDevice", *this, "Aparelhos registrados", {.width = 760, .height = 420});
}

void TfmNotificacao::preview(web::Context& ctx, const web::Event& e) {
    // A record being inserted has no id, so the preview shows the template as typed.
    const std::optional<long long> atual = query().estado() == EstadoRegistro::Inserindo ? std::nullopt : query().idAtual();
    const std::string modelo = e.field("CORPO_MENSAGEM");
    const std::string escolhido = e.param("endereco");
    const int segundos = leConfiguracaoNotificacoes(ctx.config()).tempoLimiteConsulta;
    // Read before the task starts; the task gets copies of the values and holds only the database
    // by reference.
    std::vector<UsuarioLista> destinatarios = atual ? model_->destinatarios(*atual) : std::vector<UsuarioLista>{};
    ctx.emSegundoPlano(id(), [&banco = ctx.db(), atual, modelo, escolhido, segundos, destinatarios, tela = id()]() -> web::Conclusao {
        // Both lists start empty so the result always carries them.
        nlohmann::json r = {{"enderecos", nlohmann::json::array()}, {"destinatarios", nlohmann::json::array()}};
        try {
            if (!atual) {
                r["texto"] = modelo;
            } else {
                db::Query modo("SELECT USER_DEST FROM NOTIFICACAO WHERE ID = :ID");
                modo.param("ID", db::SqlValue::integer(*atual));
                const db::ResultSet n = banco.open(modo);
                // The mode comes from the saved row, not from the editor.
                const bool paraUsuarios = !n.empty() && n.front()["USER_DEST"].asInt() == 1;
                r["modo"] = paraUsuarios ? "usuario" : "endereco";
                if (paraUsuarios) {
                    // User mode lists each recipient as name <email> but shows one text, the same
                    // for every user.
                    for (const UsuarioLista& u : destinatarios) r["destinatarios"].push_back(u.nome + " <" + u.email + ">");
                    r["texto"] = montaCorpoEmail(banco, *atual, modelo, segundos);
                } else {
                    std::string lista = montaListaEmails(banco, *atual, segundos), endereco;
                    // Splits the list on commas, dropping empty items.
                    for (size_t inicio = 0; inicio <= lista.size();) {
                        const size_t fim = std::min(lista.find(',', inicio), lista.size());
                        if (fim > inicio) r["enderecos"].push_back(lista.substr(inicio, fim - inicio));
                        inicio = fim + 1;
                    }
                    // In address mode, the recipients shown are the addresses themselves.
                    r["destinatarios"] = r["enderecos"];
                    for (const nlohmann::json& a : r["enderecos"])
                        if (a.get<std::string>() == escolhido) endereco = escolhido;
                    // An address not in the list falls back to the first one; with no addresses
                    // the text is empty.
                    if (endereco.empty() && !r["enderecos"].empty()) endereco = r["enderecos"][0].get<std::string>();
                    r["endereco"] = endereco;
                    r["texto"] = endereco.empty() ? "" : montaCorpoEmailEndereco(banco, *atual, modelo, endereco, segundos);
                }
            }
        } catch (const std::exception& erro) {
            // Any failure goes back as "erro" next to whatever was filled so far.
            r["erro"] = erro.what();
        }
        // The returned closure runs later on the screen and passes the result to its script.
        return [r, tela](web::Context& c) { c.browser().script("vbi.telas[" + web::scriptJson(tela) + "].preview(" + web::scriptJson(r) + ");"); };
    }, "preview");
}

void TfmNotificacao::previewPush(web::Context& ctx, const web::Event& e) {
    const std::optional<long long> atual = query().estado() == EstadoRegistro::Inserindo ? std::nullopt : query().idAtual();
    const std::string modelo = e.field("CORPO_MENSAGEM_MOBILE");
    const int segundos = leConfiguracaoNotificacoes(ctx.config()).tempoLimiteConsulta;
    ctx.emSegundoPlano(id(), [&banco = ctx.db(), atual, modelo, segundos, tela = id()]() -> web::Conclusao {
        nlohmann::json r;
        try {
            // Unsaved records preview the template as typed.
            r["texto"] = atual ? montaCorpoMobile(banco, *atual, modelo, segundos) : modelo;
        } catch (const std::exception& erro) {
            r["erro"] = erro.what();
        }
        return [r, tela](web::Context& c) { c.browser().script("vbi.telas[" + web::scriptJson(tela) + "].previewPush(" + web::scriptJson(r) + ");"); };
    }, "previewPush");
}

void TfmNotificacao::enviar(web::Context& ctx, const web::Event& e) {
    const std::optional<long long> notificacao = listada(e);
    if (!notificacao) return;
    ctx.exigeVagaSegundoPlano();  // before the screen is held for the send
    // insert returns false when this notification is already in the set, that is, while a send
    // from this screen is still running.
    if (!enviando_.insert(*notificacao).second) {
        ctx.browser().growl(web::GrowlKind::Info, "Esta notificação já está sendo enviada.");
        return;
    }
    ctx.browser().hold(id(), "Enviando notificação....");
    // The task captures this; its closure uses enviando_ and id() back on the screen.
    ctx.emSegundoPlano(id(), [&banco = ctx.db(), configuracao = leConfiguracaoNotificacoes(ctx.config()), n = *notificacao,
                              this]() -> web::Conclusao {
        std::string erro, tipo;
        Desfechos d;
        try {
            db::Query q("SELECT TIPO FROM NOTIFICACAO WHERE ID = :ID");
            q.param("ID", db::SqlValue::integer(n));
            const db::ResultSet lida = banco.open(q);
            // The type is read first, so the final message can tell e-mail from push.
            tipo = lida.empty() ? "" : maiusculas(lida.front()["TIPO"].str());
            // The mark is taken before the dispatch, so only its own log rows are counted
            // afterwards.
            const long long desde = ultimoLog(banco);
            // A fresh Despachante gets the configuration read on the request thread; failures
            // outside its guards land in erro.
            Despachante(banco, configuracao).disparaNotificacao(n);
            d = desfechosDesde(banco, n, desde);
        } catch (const std::exception& ex) {
            erro = ex.what();
        }
        return [=, this](web::Context& c) {
            // Removed in the closure, even after a failure, so the notification can be sent again.
            enviando_.erase(n);
            c.browser().release(id());
            // The message reports an error, no log rows at all, or a tally of SUCESSO and ERRO
            // rows; any ERRO makes the alert an error.
            if (!erro.empty()) c.browser().growl(web::GrowlKind::Error, "Erro ao enviar notificação: " + erro);
            else if (d.sucessos + d.erros == 0)
                c.browser().alert(web::AlertKind::Info, tipo == "MOBILE" ? "Nenhum aparelho ativo encontrado entre os destinatários: nada foi enviado."
                                                                        : "Nenhum destinatário encontrado: nada foi enviado.");
            else
                c.browser().alert(d.erros ? web::AlertKind::Error : web::AlertKind::Success,
                                  "Envio concluído: " + std::to_string(d.sucessos) + " SUCESSO, " + std::to_string(d.erros) + " ERRO.");
        };
    });
}

void TfmNotificacao::log(web::Context& ctx, const web::Event& e) {
    const std::optional<long long> notificacao = listada(e);
    if (!notificacao) return;
    // The log screen reads the notification from IDNotificacaoSel and clears it when it closes.
    ctx.valores().IDNotificacaoSel = std::to_string(*notificacao);
    ctx.openWindow("fmLogNotificacao", *this, "Log da notificação", {.width = 820, .height = 520});
}

VBI_REGISTER_SCREEN(TfmNotificacao);

}  // namespace vbi::notifications
