#include "server/comandos_celular.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "common/parameters.hpp"
#include "database/dialect.hpp"
#include "server/login.hpp"

namespace vbi {
namespace {

constexpr const char* kJson = "application/json; charset=UTF-8";

std::string parametro(const ComandosCelular::Parametros& params, const std::string& name) {
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// The query string and url-encoded form fields (httplib keeps both in
// params), and the fields of a multipart form.
ComandosCelular::Parametros parametrosDe(const httplib::Request& req) {
    ComandosCelular::Parametros out;
    for (const auto& [name, value] : req.params) out.emplace(name, value);
    for (const auto& [name, file] : req.files) out.emplace(name, file.content);
    return out;
}

RespostaComando sucesso(const nlohmann::ordered_json& body) { return {200, body.dump()}; }

}  // namespace

void registraDevice(db::Database& db, const std::string& usuario, const std::string& token, const std::string& imei,
                    const std::string& plataforma) {
    db::Query existe("SELECT * FROM USER_DEVICE U WHERE U.SEQ_PLA_USUARIO = :USUARIO AND U.IMEI = :IMEI");
    existe.text("USUARIO", usuario).text("IMEI", imei);
    // A phone logs in far more often than it is new: most logins stop here.
    if (!db.open(existe).empty()) return;
    // Two logins of the same new phone at the same moment must not both find
    // no row and both insert: the check and the insert hold a lock on the user
    // and IMEI until they commit.
    db.transaction([&](db::Executor& conn) {
        db::Query trava(db::dialect::keyLockStatement());
        conn.open(trava.text("CHAVE", usuario + '\x1f' + imei));
        if (!conn.open(existe).empty()) return;
        db::Query insere(
            "INSERT INTO USER_DEVICE (ID, SEQ_PLA_USUARIO, TOKEN, IMEI, PLATAFORMA) "
            "VALUES (:ID, :USUARIO, :TOKEN, :IMEI, :PLATAFORMA)");
        insere.param("ID", db::SqlValue::integer(proximoID(conn)))
            .text("USUARIO", usuario)
            .text("TOKEN", token)
            .text("IMEI", imei)
            .text("PLATAFORMA", plataforma);
        conn.execute(insere);
    });
}

RespostaComando ComandosCelular::validaLogin(const Parametros& params, const std::string& endereco) {
    try {
        const std::optional<UsuarioValido> usuario =
            vbi::validaLogin(freio_, endereco, parametro(params, "usuario"), parametro(params, "senha"), db_, config_);
        if (!usuario) return {};
        try {
            registraDevice(db_, usuario->seqPlaUsuario, parametro(params, "token"), parametro(params, "IMEI"),
                           parametro(params, "plataforma"));
        } catch (const std::exception&) {
            // The phone still logs in; it registers again at its next login.
        }
        nlohmann::ordered_json body;
        body["seq_pla_usuario"] = usuario->seqPlaUsuario;
        body["bResponse"] = "true";
        return sucesso(body);
    } catch (const std::exception& e) {
        // The phone app knows only "{false}": the operator reads why.
        spdlog::error("/validalogin: {}", e.what());
        return {};
    }
}

RespostaComando ComandosCelular::logout(const Parametros& params, const std::string& endereco) {
    const std::string idUsuario = parametro(params, "idUsuario");
    if (idUsuario.empty()) return {};
    try {
        // The user's newest open session: the last registered (IDs come from
        // one sequence in every process; LAST_TIME is each machine's own clock).
        // The command carries no secret, so only a session opened from the
        // caller's own address may be ended: a page of another site that makes
        // a browser call it must not log anyone out.
        db::Query ativa(db::dialect::limitRows("SELECT * FROM SESSION_CONTROL C WHERE C.ACTIVE = 1 AND "
                                               "C.SEQ_PLA_USUARIO = :USUARIO AND C.IP = :IP ORDER BY C.ID DESC",
                                               1));
        const db::ResultSet sessoes = db_.open(ativa.text("USUARIO", idUsuario).text("IP", endereco));
        const std::string sessionId = sessoes.empty() ? std::string() : sessoes.front()["SESSION_ID"].str();
        if (sessionId.empty()) return {};
        registry_.encerraSessao(sessionId);
        registry_.derrubaSessao(sessionId);
        nlohmann::ordered_json body;
        body["seq_pla_usuario"] = idUsuario;
        body["sessionid"] = sessionId;
        body["bResponse"] = "true";
        return sucesso(body);
    } catch (const std::exception&) {
        return {};
    }
}

void ComandosCelular::install(httplib::Server& http) {
    const auto route = [](RespostaComando (ComandosCelular::*comando)(const Parametros&, const std::string&), ComandosCelular* self) {
        return [comando, self](const httplib::Request& req, httplib::Response& res) {
            const RespostaComando resposta = (self->*comando)(parametrosDe(req), web::clientAddress(req, self->proxies_));
            res.status = resposta.status;
            res.set_content(resposta.body, kJson);
            res.set_header("Cache-Control", "no-store");
        };
    };
    // Patterns match the whole path, letter case included: "/validalogin/" or
    // "/ValidaLogin" go on to the web application.
    for (const auto& [path, comando] : {std::pair{"/validalogin", &ComandosCelular::validaLogin},
                                        std::pair{"/logout", &ComandosCelular::logout}}) {
        http.Get(path, route(comando, this));
        http.Post(path, route(comando, this));
    }
}

}  // namespace vbi
