/*
 * Sends push messages in either of two request formats, chosen once by criaEnvioPush. Each request
 * goes through postaJson, which opens its own curl session, posts JSON with the given
 * Authorization header and reports only whether the transfer completed. The legacy sender posts
 * one body for all tokens with the server key; the v1 sender gets an access token from the service
 * account and posts one body per token.
 */
#include "notifications/push_sender.hpp"

#include <nlohmann/json.hpp>

#include "notifications/curl_session.hpp"
#include "notifications/push_v1_credentials.hpp"

namespace vbi::notifications {
namespace {

using Json = nlohmann::ordered_json;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

constexpr long kConnectTimeoutSeconds = 15;
constexpr long kTransferTimeoutSeconds = 60;

// Posts a JSON body; true when the exchange completed.
bool postaJson(const std::string& url, const std::string& authorization, const std::string& body) {
    CurlSession session;
    CURL* curl = session.handle();
    Headers headers(curl_slist_append(nullptr, "Content-Type: application/json"), &curl_slist_free_all);
    // The list is released into curl_slist_append and taken back, so the Authorization header
    // joins Content-Type under the same owner.
    headers.reset(curl_slist_append(headers.release(), ("Authorization: " + authorization).c_str()));
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // libcurl does not copy POSTFIELDS, so body must live until perform; here it is the caller's
    // reference.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    // The reply is collected but not read: an HTTP error status still counts as completed.
    return session.perform() == CURLE_OK;
}

class EnvioPushLegado : public EnvioPush {
public:
    explicit EnvioPushLegado(ConfiguracaoPush c) : c_(std::move(c)) {}
    bool envia(const MensagemPush& m) override {
        return postaJson(c_.urlLegado, "key=" + c_.chaveServidor, corpoPushLegado(m, c_.imagem));
    }

private:
    ConfiguracaoPush c_;
};

class EnvioPushV1 : public EnvioPush {
public:
    explicit EnvioPushV1(ConfiguracaoPush c) : c_(std::move(c)) {}
    bool envia(const MensagemPush& m) override {
        // The account file is read on every send; a missing or malformed file, or a failed token
        // exchange, throws out of envia.
        const ContaServico conta = leContaServico(c_.arquivoContaServico);
        const std::string authorization = "Bearer " + tokenDeAcesso(conta);
        std::string url = c_.urlV1;
        // Only the first "{project_id}" is replaced.
        if (const size_t at = url.find("{project_id}"); at != std::string::npos)
            url.replace(at, std::string("{project_id}").size(), conta.projectId);
        bool completed = false;
        for (const std::string& token : m.tokens)
            completed = postaJson(url, authorization, corpoPushV1(m, token, c_.imagem)) || completed;
        return completed;
    }

private:
    ConfiguracaoPush c_;
};

}  // namespace

std::unique_ptr<EnvioPush> criaEnvioPush(const ConfiguracaoPush& configuracao) {
    // A configured service-account file selects v1; otherwise the legacy sender is used.
    if (!configuracao.arquivoContaServico.empty()) return std::make_unique<EnvioPushV1>(configuracao);
    return std::make_unique<EnvioPushLegado>(configuracao);
}

std::string corpoPushLegado(const MensagemPush& m, const std::string& imagem) {
    // ordered_json keeps insertion order, which gives the documented field order; image is sent
    // even when empty.
    Json body;
    body["registration_ids"] = m.tokens;
    body["priority"] = "high";
    body["notification"] = Json{{"title", m.titulo}, {"body", m.corpo}, {"sound", "default"}, {"image", imagem}};
    body["data"] = Json{{"iddashboard", m.idDashboard}};
    return body.dump();
}

std::string corpoPushV1(const MensagemPush& m, const std::string& token, const std::string& imagem) {
    Json notification{{"title", m.titulo}, {"body", m.corpo}};
    // Unlike the legacy body, image is left out when empty.
    if (!imagem.empty()) notification["image"] = imagem;
    Json message;
    message["token"] = token;
    message["notification"] = notification;
    message["data"] = Json{{"iddashboard", m.idDashboard}};
    message["android"] = Json{{"priority", "high"}, {"notification", Json{{"sound", "default"}}}};
    message["apns"] = Json{{"headers", Json{{"apns-priority", "10"}}},
                           {"payload", Json{{"aps", Json{{"sound", "default"}}}}}};
    return Json{{"message", message}}.dump();
}

}  // namespace vbi::notifications
