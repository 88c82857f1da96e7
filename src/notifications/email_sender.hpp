#pragma once
// One HTML e-mail to one recipient through the SMTP server configured in
// PARAMETROS_BI (read again at every send). Port 587 starts in the clear and
// moves to TLS when the server offers STARTTLS; any other port speaks TLS from
// the first byte. Server certificates are verified unless turned off.
#include <chrono>
#include <string>
#include <vector>

#include "database/database.hpp"

namespace vbi::notifications {

struct SegurancaEmail {
    std::string arquivoCA;              // extra trusted certificates (PEM), besides the system's
    bool verificaCertificado = true;    // false only when the installation says so explicitly
};

struct AnexoEmail {
    std::string nomeArquivo;   // as the recipient sees it
    std::string tipoConteudo;  // "application/pdf"
    std::string conteudo;      // the bytes
};

struct MensagemEmail {
    std::string assunto;
    std::string nomeRemetente;  // display name; the address is EMAIL_NOTIFICACAO_EMAIL
    std::string destinatario;
    std::string corpoHtml;      // UTF-8
    std::vector<AnexoEmail> anexos;
};

// The SMTP server and login of PARAMETROS_BI (the password included: it never
// leaves the server).
struct ServidorSmtp {
    std::string remetente, servidor, usuario, senha;
    int porta = 0;
};

// How long one send may take in all, connection and login included: a
// notification's large attachment may need minutes.
inline constexpr std::chrono::seconds kTempoLimiteEnvio{300};

// Raises "Erro na rotina de email:" + cause; a failure after the server took
// the connection and login is "Erro na rotina de email:Erro no envio do email:" + cause.
void enviaEmail(db::Database& db, const SegurancaEmail& seguranca, const MensagemEmail& mensagem);
// The same with the server read beforehand (leServidorSmtp), for a send that
// must not reach the database, within `tempoLimite` in all.
void enviaEmail(const ServidorSmtp& smtp, const SegurancaEmail& seguranca, const MensagemEmail& mensagem,
                std::chrono::seconds tempoLimite);
// Raises "Erro na rotina de email:" + cause when the port is not one.
ServidorSmtp leServidorSmtp(db::Database& db);

}  // namespace vbi::notifications
