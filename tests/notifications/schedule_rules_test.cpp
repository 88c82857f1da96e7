// When a notification goes out: weekday, window, timers and the last success,
// driven by the clock a tick reads.
#include <gtest/gtest.h>

#include "notifications/schedule_rules.hpp"

namespace vbi::notifications {
namespace {

// The result is dereferenced without a check, so every text passed here must parse.
DateTime at(const char* text) { return *db::parseIsoDateTime(text); }

// All seven weekdays are on, so only the window and the timers decide a case.
Agenda everyDay(const char* inicio, const char* fim) {
    Agenda a;
    for (bool& d : a.diasSemana) d = true;
    a.horaInicio = inicio;
    a.horaFim = fim;
    return a;
}

// An empty start uses a default window that includes 05:59:00 through 18:01:00 and excludes a
// second either side. An end given without a start is ignored, so 20:00 falls outside. Times
// written as hh:mm are accepted.
TEST(ScheduleRules, WindowBoundsAreIncludedAndDefaultToSixToSix) {
    struct Case { const char* inicio; const char* fim; const char* now; bool inside; };
    const std::vector<Case> cases = {
        {"", "", "2026-03-02 05:58:59", false}, {"", "", "2026-03-02 05:59:00", true},
        {"", "", "2026-03-02 18:01:00", true},  {"", "", "2026-03-02 18:01:01", false},
        {"", "23:00:00", "2026-03-02 20:00:00", false},  // the end is ignored without a start
        {"07:00:00", "19:00:00", "2026-03-02 06:59:59", false},
        {"07:00:00", "19:00:00", "2026-03-02 07:00:00", true},
        {"07:00:00", "19:00:00", "2026-03-02 19:00:00", true},
        {"07:00:00", "19:00:00", "2026-03-02 19:00:01", false},
        {"07:00", "19:00", "2026-03-02 12:00:00", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dentroDaJanela(everyDay(c.inicio, c.fim), at(c.now)), c.inside) << c.inicio << " " << c.now;
}

// Each text fails in a different way: empty, missing fields, hour 25, minute 61, trailing
// characters, not digits. A start with an empty end throws instead of falling back to the default.
TEST(ScheduleRules, UnreadableTimesFail) {
    for (const char* text : {"", "8", "25:00:00", "08:61:00", "08:00:00x", "ab:cd:ef"})
        EXPECT_THROW(horaDoDia(text), std::invalid_argument) << text;
    EXPECT_THROW(dentroDaJanela(everyDay("07:00:00", ""), at("2026-03-02 08:00:00")), std::invalid_argument);
}

// The daily rule is due when the last success was on an earlier calendar day. The hourly rule is
// due once |now - last| reaches 3600 s: 10:00:30 to 11:00:29 is 3599 s, so not due. With both on,
// the daily rule decides, and with neither on it is always due.
TEST(ScheduleRules, DueByTheLastSuccess) {
    struct Case { const char* last; bool diario; bool horas; const char* now; bool due; };
    const std::vector<Case> cases = {
        {nullptr, true, false, "2026-03-02 08:00:00", true},                  // never sent
        {"2026-03-02 08:00:00", true, false, "2026-03-02 23:59:59", false},   // same day
        {"2026-03-02 23:59:59", true, false, "2026-03-03 00:00:00", true},    // the next day
        {"2026-03-02 10:00:30", false, true, "2026-03-02 11:00:29", false},   // 59 min 59 s
        {"2026-03-02 10:00:30", false, true, "2026-03-02 11:00:30", true},    // a whole hour
        {"2026-03-02 12:00:00", false, true, "2026-03-02 11:30:00", false},   // absolute difference
        {"2026-03-02 12:00:00", false, true, "2026-03-02 10:59:00", true},
        {"2026-03-02 10:00:00", true, true, "2026-03-02 11:30:00", false},    // daily rule wins
        {"2026-03-02 10:00:00", false, false, "2026-03-02 10:00:01", true},   // no timer: always
    };
    for (const Case& c : cases) {
        const std::optional<DateTime> last = c.last ? std::optional(at(c.last)) : std::nullopt;
        EXPECT_EQ(enviaNotificacao(last, c.diario, c.horas, at(c.now)), c.due) << (c.last ? c.last : "-") << " " << c.now;
    }
}

// A daily timer with a fixed time fires at that minute and not at 07:59. Without one it fires
// whenever due. The hourly timer ignores the fixed time, and with no timer nothing fires
// automatically.
TEST(ScheduleRules, SentWhenDueAndTheTimerAllows) {
    struct Case { bool diario; bool horas; const char* especifica; bool due; const char* now; bool send; };
    const std::vector<Case> cases = {
        {true, false, "08:00:00", true, "2026-03-02 07:59:00", false},
        {true, false, "08:00:00", true, "2026-03-02 08:00:00", true},
        {true, false, "08:00:00", false, "2026-03-02 08:01:00", false},
        {true, false, "", true, "2026-03-02 06:00:00", true},
        {false, true, "08:00:00", true, "2026-03-02 07:00:00", true},   // the fixed time is for daily ones
        {false, false, "", true, "2026-03-02 09:00:00", false},         // no timer: only by hand
    };
    for (const Case& c : cases) {
        Agenda a = everyDay("", "");
        a.timerDiario = c.diario;
        a.timerHoras = c.horas;
        a.horaEspecifica = c.especifica;
        EXPECT_EQ(deveDisparar(a, c.due, at(c.now)), c.send) << c.especifica << " " << c.now;
    }
}

// Index 0 is Sunday: the first date here is a Sunday, and the other two fall on a Wednesday and a
// Saturday.
TEST(ScheduleRules, WeekdayIndexStartsOnSunday) {
    EXPECT_STREQ(kColunasDiaSemana[indiceDiaSemana(at("2026-03-01 12:00:00"))], "DOMINGO");
    EXPECT_STREQ(kColunasDiaSemana[indiceDiaSemana(at("2026-03-04 00:00:00"))], "QUARTA");
    EXPECT_STREQ(kColunasDiaSemana[indiceDiaSemana(at("2026-03-07 23:59:59"))], "SABADO");
}

}  // namespace
}  // namespace vbi::notifications
