// The minute tick driven by an injected clock over whole days: which
// notifications go out when, judged by their log rows.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "database/cluster_lock.hpp"
#include "database/read_only_run.hpp"
#include "notification_fixture.hpp"
#include "notifications/notification_log.hpp"
#include "notifications/scheduler.hpp"

namespace vbi::notifications {
namespace {

using namespace std::chrono;

// The text must parse, because the result is dereferenced unchecked.
db::DateTime at(const std::string& text) { return *db::parseIsoDateTime(text); }

class Scheduler : public ::testing::Test {
protected:
    void SetUp() override { base.usuario("U1", "Ana", "ana@agro.com.br"); }

    // An e-mail notification whose text composes to nothing, so that every
    // send writes one "Não há dados para envio" row and needs no mail server.
    long long notification(std::initializer_list<std::pair<const char*, db::SqlValue>> columns) {
        // The query returns no rows and U1 is the only recipient. The columns are applied in the
        // order given, after the defaults from notificacao.
        const long long id = base.notificacao("Email");
        base.vincula(id, base.consulta("SELECT 1 AS N WHERE 1 = 0"));
        base.destinatario(id, "U1");
        for (const auto& [column, value] : columns) base.ajusta(id, column, value);
        return id;
    }

    // Ticks every minute from `from` to `to` (both included).
    void walk(const std::string& from, const std::string& to) {
        // The clock lambda holds now by reference, so each tick reads the minute the loop has
        // reached. A new Agendador is built for each walk.
        db::DateTime now = at(from);
        Agendador agendador(base.db(), {}, [&now] { return now; });
        for (; now <= at(to); now += minutes(1)) agendador.threadNotificacaoTimer();
    }

    // Only success rows with their execution time are read. The "no data" rows count, because they
    // are written as SUCESSO.
    std::vector<std::string> sends(long long id) {
        db::Query q("SELECT DATA_EXECUCAO FROM NOTIFICACAO_LOG WHERE ID_NOTIFICACAO = :N AND STATUS = 'SUCESSO' "
                    "ORDER BY DATA_EXECUCAO");
        q.param("N", db::SqlValue::integer(id));
        std::vector<std::string> out;
        for (const db::Row r : base.db().open(q)) out.push_back(r["DATA_EXECUCAO"].str());
        return out;
    }

    test::NotificationDb base{"scheduler"};
};

const db::SqlValue um = db::SqlValue::integer(1);
const db::SqlValue zero = db::SqlValue::integer(0);
db::SqlValue texto(const char* t) { return db::SqlValue::text(t); }

// The walks cover the first day from 05:00 to 20:00 and the second from 05:00 to 07:00, and later
// from 07:01 to 08:05.
TEST_F(Scheduler, TwoDaysMinuteByMinute) {
    // 2026-03-02 is a Monday.
    const long long dailyAtEight = notification({{"TIMER_DIARIO", um}, {"HORA_ESPECIFICA", texto("08:00:00")},
                                                 {"HORA_INICIO", texto("07:00:00")}, {"HORA_FIM", texto("19:00:00")}});
    const long long dailyAnyTime = notification({{"TIMER_DIARIO", um}});
    const long long mondaysOnly = notification({{"TIMER_DIARIO", um}, {"TERCA", zero}});
    const long long hourly = notification({{"TIMER_HORAS", um}});
    // This seeds a success for the hourly notification that sends() reads at 05:01 on the first
    // day. The 05:59 tick is only 58 minutes later, so the hourly sends start at 06:01.
    gravaLogNotificacao(base.db(), kSucesso, "Não há dados para envio", kTipoEmail, at("2026-03-03 05:01:00"),
                        at("2026-03-02 05:01:00"), "U1", hourly);
    const long long noTimer = notification({});
    const long long inactive = notification({{"TIMER_DIARIO", um}, {"ATIVO", zero}});

    walk("2026-03-02 05:00:00", "2026-03-02 20:00:00");
    walk("2026-03-03 05:00:00", "2026-03-03 07:00:00");

    EXPECT_EQ(sends(dailyAtEight), (std::vector<std::string>{"2026-03-02 08:00:00"}));
    // With no window set, a daily notification goes out at 05:59, the first minute of the default
    // window.
    EXPECT_EQ(sends(dailyAnyTime), (std::vector<std::string>{"2026-03-02 05:59:00", "2026-03-03 05:59:00"}));
    // TERCA is off, so the second day, a Tuesday, sends nothing.
    EXPECT_EQ(sends(mondaysOnly), (std::vector<std::string>{"2026-03-02 05:59:00"}));
    std::vector<std::string> hours = {"2026-03-02 05:01:00"};
    for (int h = 6; h <= 18; ++h) hours.push_back(fmt::format("2026-03-02 {:02}:01:00", h));  // 18:01:00 is inside
    // After 18:01 the next tick inside the window is 05:59 the next day, well over an hour later.
    // An hour after that is 06:59.
    hours.push_back("2026-03-03 05:59:00");
    hours.push_back("2026-03-03 06:59:00");
    EXPECT_EQ(sends(hourly), hours);
    EXPECT_TRUE(sends(noTimer).empty());
    EXPECT_TRUE(sends(inactive).empty());

    walk("2026-03-03 07:01:00", "2026-03-03 08:05:00");
    // The first walk on the second day stopped at 07:00, so the 08:00 send appears only after this
    // third walk.
    EXPECT_EQ(sends(dailyAtEight), (std::vector<std::string>{"2026-03-02 08:00:00", "2026-03-03 08:00:00"}));
}

TEST_F(Scheduler, HourlyFromTheLoggedSecond) {
    const long long hourly = notification({{"TIMER_HORAS", um}, {"HORA_INICIO", texto("10:00:00")},
                                           {"HORA_FIM", texto("12:00:00")}});
    // Starting at :30 seconds, the first tick in the window is 10:00:30. 11:00:30 comes exactly
    // 3600 s later, and 12:00:30 is past the window's end.
    walk("2026-03-02 09:00:30", "2026-03-02 13:00:30");
    EXPECT_EQ(sends(hourly), (std::vector<std::string>{"2026-03-02 10:00:30", "2026-03-02 11:00:30"}));
}

TEST_F(Scheduler, AnUnreadableTimeSkipsOnlyItsNotificationAndIsLoggedEveryTick) {
    std::ostringstream log;
    const auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    // A sink is added to the default logger to capture the scheduler's messages. It is removed
    // after the walk because the stream is local to this test.
    spdlog::default_logger()->sinks().push_back(sink);
    // The four are broken in different ways: an unreadable start, an unreadable end, a start with
    // an empty end, and an unreadable fixed time on a daily timer.
    const std::vector<long long> broken = {
        notification({{"TIMER_DIARIO", um}, {"HORA_INICIO", texto("sete")}, {"HORA_FIM", texto("19:00:00")}}),
        notification({{"TIMER_DIARIO", um}, {"HORA_INICIO", texto("07:00:00")}, {"HORA_FIM", texto("19h")}}),
        notification({{"TIMER_DIARIO", um}, {"HORA_INICIO", texto("07:00:00")}, {"HORA_FIM", texto("")}}),
        notification({{"TIMER_DIARIO", um}, {"HORA_ESPECIFICA", texto("25:00:00")}}),
    };
    // Written last, so that the walk meets it after the broken ones.
    const long long sound = notification({{"TIMER_HORAS", um}, {"HORA_ESPECIFICA", texto("meio-dia")}});

    EXPECT_NO_THROW(walk("2026-03-02 09:00:00", "2026-03-02 09:02:00"));
    spdlog::default_logger()->sinks().pop_back();

    EXPECT_EQ(sends(sound), std::vector<std::string>{"2026-03-02 09:00:00"});
    const std::string lines = log.str();
    for (const long long id : broken) {
        EXPECT_TRUE(sends(id).empty()) << id;
        const std::string mark = "notificação " + std::to_string(id) + " ignorada";
        size_t times = 0;
        // Counts every occurrence of the mark. Three ticks (09:00, 09:01, 09:02) should give
        // three.
        for (size_t at = lines.find(mark); at != std::string::npos; at = lines.find(mark, at + 1)) ++times;
        EXPECT_EQ(times, 3u) << "once per tick: " << lines;
    }
    // The hourly rule ignores the fixed time, so the sound notification's unreadable value is
    // never read or logged, and it sends at the first tick.
    EXPECT_EQ(lines.find("notificação " + std::to_string(sound)), std::string::npos) << lines;
}

TEST_F(Scheduler, NoTickWhileAnotherProcessHoldsTheNotificationLock) {
    const long long daily = notification({{"TIMER_DIARIO", um}});
    {
        // A second Database with one connection takes the lock, so it is held outside the
        // scheduler's own connections.
        db::Database otherProcess(base.test().settings(), 1);
        const db::ClusterLock held(otherProcess, "VeltrimaxBI.notificacoes");
        ASSERT_TRUE(held.held());
        walk("2026-03-02 09:00:00", "2026-03-02 09:02:00");
        EXPECT_TRUE(sends(daily).empty());
    }
    walk("2026-03-02 09:03:00", "2026-03-02 09:04:00");
    // Once the lock is released at the end of the block, the very next tick sends.
    EXPECT_EQ(sends(daily), (std::vector<std::string>{"2026-03-02 09:03:00"}));
}

TEST_F(Scheduler, AnAnalystsQueryThatTookTheNotificationLockDoesNotStopTheNextTick) {
    const long long daily = notification({{"TIMER_DIARIO", um}});
    {
        // Another connection is busy meanwhile, so the one the query ran on is
        // not the one the tick leases next.
        db::Lease busy = base.db().lease();
        // The query takes the same advisory lock key the scheduler uses, through hashtext. After
        // the block, the tick below still sends at 09:00.
        db::executaSomenteLeitura(base.db(), db::Query("SELECT pg_advisory_lock(hashtext('VeltrimaxBI.notificacoes')) IS NULL AS N"), 5);
    }
    walk("2026-03-02 09:00:00", "2026-03-02 09:00:00");
    EXPECT_EQ(sends(daily), (std::vector<std::string>{"2026-03-02 09:00:00"}));
}

}  // namespace
}  // namespace vbi::notifications
