#pragma once
// Composition of a notification's message from its templates and the results
// of the catalogue queries linked to it: the recipient list, the e-mail text
// (same text for every linked user, or per address found in the results) and
// the push text. An empty text means there is nothing to send. Nothing is
// cached: every call runs the linked queries again. The linked queries are
// the analysts' own SQL: they run read-only, each under a time limit (seconds,
// "TempoLimiteNotificacao"), so that none can change data or hold the tick.
#include <string>
#include <vector>

#include "database/database.hpp"

namespace vbi::notifications {

constexpr int kTempoLimiteConsultaPadrao = 300;

// A row of NOTIFICACAO_QUERY: one catalogue query used by a notification.
struct VinculoConsulta {
    long long id = 0;          // identifies the link (and its filter values)
    long long idConsulta = 0;  // the CADCONSULTA row
};

// The links of a notification, in the order the database returns them.
std::vector<VinculoConsulta> vinculosNotificacao(db::Database& db, long long idNotificacao);

// Runs the link's query with its NOTI_QUERY_FILTRO values bound as text to the
// parameters of the same name (any letter case; the last matching row wins).
db::ResultSet abreConsultaVinculada(db::Database& db, const VinculoConsulta& vinculo,
                                    int tempoLimite = kTempoLimiteConsultaPadrao);

// Recipients joined with ",": user keys when USER_DEST = 1, otherwise the
// distinct EMAIL values of the linked results. Raises "Erro na rotina monta
// lista de emails: '...'".
std::string montaListaEmails(db::Database& db, long long idNotificacao, int tempoLimite = kTempoLimiteConsultaPadrao);

// The text every linked user receives.
std::string montaCorpoEmail(db::Database& db, long long idNotificacao, const std::string& modelo,
                            int tempoLimite = kTempoLimiteConsultaPadrao);

// The text for one address, built from the rows whose EMAIL is that address.
std::string montaCorpoEmailEndereco(db::Database& db, long long idNotificacao, const std::string& modelo,
                                    const std::string& endereco, int tempoLimite = kTempoLimiteConsultaPadrao);

// The push text; each linked query must return exactly one row. Raises
// "Erro ao enviar notificacao: ...".
std::string montaCorpoMobile(db::Database& db, long long idNotificacao, const std::string& modelo,
                             int tempoLimite = kTempoLimiteConsultaPadrao);

}  // namespace vbi::notifications
