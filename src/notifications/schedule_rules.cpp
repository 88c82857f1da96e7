/*
 * Schedule rules on DateTime values holding local wall-clock time. horaDoDia turns time texts into
 * seconds since midnight, compared with the time part of now; days compare as whole calendar days.
 */
#include "notifications/schedule_rules.hpp"

#include <cstdio>
#include <stdexcept>

namespace vbi::notifications {
namespace {

using namespace std::chrono;

constexpr const char* kInicioPadrao = "05:59:00";
constexpr const char* kFimPadrao = "18:01:00";

seconds horaDe(DateTime now) { return now - floor<days>(now); }

}  // namespace

// c_encoding numbers Sunday 0, matching kColunasDiaSemana.
int indiceDiaSemana(DateTime now) { return static_cast<int>(weekday{floor<days>(now)}.c_encoding()); }

seconds horaDoDia(std::string_view text) {
    int h = 0, m = 0, s = 0, used = 0;
    const std::string copy(text);
    // used marks the position after the minutes, and again after the seconds when present, and
    // must equal the length: "7:5" gives 7:05:00, while "07:05:" or "07:05x" are rejected.
    const int read = std::sscanf(copy.c_str(), "%2d:%2d%n:%2d%n", &h, &m, &used, &s, &used);
    if (read < 2 || used != static_cast<int>(copy.size()) || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 ||
        s > 59)
        throw std::invalid_argument("'" + copy + "' não é um horário válido");
    return hours{h} + minutes{m} + seconds{s};
}

void confereHorarios(const Agenda& agenda) {
    const auto confere = [](const char* coluna, const std::string& texto) {
        try {
            horaDoDia(texto);
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(std::string(coluna) + ": " + e.what());
        }
    };
    // HORA_FIM is read only when HORA_INICIO is set, as in dentroDaJanela.
    if (!agenda.horaInicio.empty()) {
        confere("HORA_INICIO", agenda.horaInicio);
        confere("HORA_FIM", agenda.horaFim);
    }
    if (agenda.timerDiario && !agenda.horaEspecifica.empty()) confere("HORA_ESPECIFICA", agenda.horaEspecifica);
}

bool dentroDaJanela(const Agenda& agenda, DateTime now) {
    const bool padrao = agenda.horaInicio.empty();
    const seconds inicio = horaDoDia(padrao ? kInicioPadrao : agenda.horaInicio);
    const seconds fim = horaDoDia(padrao ? kFimPadrao : agenda.horaFim);
    const seconds hora = horaDe(now);
    // Both ends are included; with a start after the end, as 22:00 to 02:00, no time is inside.
    return inicio <= hora && hora <= fim;
}

bool enviaNotificacao(std::optional<DateTime> ultimoSucesso, bool timerDiario, bool timerHoras, DateTime now) {
    if (!ultimoSucesso) return true;
    // Daily wins over hourly: a success at 09:30 blocks the rest of that day; at 00:00 next day it
    // is due.
    if (timerDiario) return floor<days>(*ultimoSucesso) != floor<days>(now);
    if (timerHoras) {
        const seconds distance = *ultimoSucesso > now ? *ultimoSucesso - now : now - *ultimoSucesso;
        // The absolute distance is truncated to whole hours, so 59 minutes 59 seconds is not
        // enough.
        return duration_cast<hours>(distance).count() >= 1;
    }
    return true;
}

bool deveDisparar(const Agenda& agenda, bool devida, DateTime now) {
    if (!devida) return false;
    if (agenda.timerDiario && agenda.horaEspecifica.empty()) return true;
    // Daily with a specific time fires from that time on ("14:00": at 14:00, not 13:59); before
    // it, the hourly flag decides.
    if (agenda.timerDiario && horaDoDia(agenda.horaEspecifica) <= horaDe(now)) return true;
    return agenda.timerHoras;
}

}  // namespace vbi::notifications
