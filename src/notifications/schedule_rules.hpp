#pragma once
// When a notification may go out: its weekdays, its daily window, and the time
// since its last successful run. Pure rules on wall-clock times, so that they
// can be driven minute by minute.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "database/sql_value.hpp"

namespace vbi::notifications {

using db::DateTime;

// The schedule columns of one NOTIFICACAO row.
struct Agenda {
    bool diasSemana[7] = {};        // DOMINGO .. SABADO
    std::string horaInicio;         // HORA_INICIO, "hh:mm:ss" or empty
    std::string horaFim;            // HORA_FIM
    bool timerDiario = false;       // TIMER_DIARIO
    bool timerHoras = false;        // TIMER_HORAS
    std::string horaEspecifica;     // HORA_ESPECIFICA, "hh:mm:ss" or empty
};

// The NOTIFICACAO weekday columns, Sunday first.
inline constexpr const char* kColunasDiaSemana[7] = {"DOMINGO", "SEGUNDA", "TERCA", "QUARTA",
                                                     "QUINTA",  "SEXTA",   "SABADO"};
int indiceDiaSemana(DateTime now);  // 0 = Sunday

// A time of day typed as "hh:mm[:ss]"; throws std::invalid_argument otherwise.
std::chrono::seconds horaDoDia(std::string_view text);

// Throws std::invalid_argument, naming the column, when HORA_INICIO, HORA_FIM
// (when HORA_INICIO is set) or HORA_ESPECIFICA (when set on a daily
// notification, the only kind that reads it) cannot be read.
void confereHorarios(const Agenda& agenda);

// Inside HORA_INICIO..HORA_FIM (both included), or "05:59:00".."18:01:00" when
// HORA_INICIO is empty. Throws when a time text cannot be read.
bool dentroDaJanela(const Agenda& agenda, DateTime now);

// `enviaNotificacao`'s rule: false when the last success was earlier the same
// calendar day (daily) or less than a whole hour ago (hourly).
bool enviaNotificacao(std::optional<DateTime> ultimoSucesso, bool timerDiario, bool timerHoras, DateTime now);

// Whether a tick sends the notification now, given whether it is due.
bool deveDisparar(const Agenda& agenda, bool devida, DateTime now);

}  // namespace vbi::notifications
