#pragma once
// Push messages to the phones of a notification's users, through the push
// service's legacy HTTP API (one request per device row, server key) or its
// HTTP v1 API (one request per device token, OAuth access token obtained with
// the installation's service account).
#include <memory>
#include <string>
#include <vector>

namespace vbi::notifications {

struct ConfiguracaoPush {
    std::string chaveServidor;       // legacy API server key
    std::string urlLegado;           // legacy send endpoint
    std::string arquivoContaServico; // service-account JSON file: when set, the v1 API is used
    std::string urlV1;               // v1 send endpoint; "{project_id}" is replaced
    std::string imagem;              // image address shown with every message
};

struct MensagemPush {
    std::vector<std::string> tokens;  // registration tokens of one device row, in order
    std::string titulo;               // DESCRICAO
    std::string corpo;                // the composed text
    std::string idDashboard;          // PARAM_MOBILE_ID_DASH, empty when NULL
};

class EnvioPush {
public:
    virtual ~EnvioPush() = default;
    // True when a request completed, whatever the service answered; false when
    // none could be made. Throws when the message cannot be prepared.
    virtual bool envia(const MensagemPush& mensagem) = 0;
};

std::unique_ptr<EnvioPush> criaEnvioPush(const ConfiguracaoPush& configuracao);

// The legacy API's request body: "registration_ids", "priority",
// "notification" and "data", in that order.
std::string corpoPushLegado(const MensagemPush& mensagem, const std::string& imagem);

// The v1 API's request body for one token.
std::string corpoPushV1(const MensagemPush& mensagem, const std::string& token, const std::string& imagem);

}  // namespace vbi::notifications
