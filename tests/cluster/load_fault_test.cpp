// Three server processes behind nginx on loopback, under load: browsers
// logging in, opening screens and logging out, phones on "/validalogin", and
// one process killed in the middle and started again. Afterwards: what was
// answered and what failed, by kind; one open session per user; no registry
// row left open once everything stopped; a due notification sent once.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

#include "base/compiler_warnings.hpp"
#include "notifications/notification_fixture.hpp"
#include "notifications/smtp_fixture.hpp"
#include "support/balancer.hpp"
#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProcesses = 3;
// With usuario() wrapping at kUsers, browsers b and b + 40 (b below 20) log in as the same user,
// so one can end the other's session in the middle of a round.
constexpr int kBrowsers = 60;
constexpr int kUsers = 40;  // browsers 40..59 share a user with another browser
// Phone p logs in as user 1001 + p, a user that the first sixteen browsers also log in as.
constexpr int kPhones = 16;
// The notification tick runs a minute after each process starts: the load lasts past it.
constexpr std::chrono::seconds kLoad{66};
// The kill window opens at 20 s. The process comes back 5 s later and the window closes 3 s after
// that, so it spans about 20 s to 28 s of the 66 s load.
constexpr std::chrono::seconds kKillAt{20};
constexpr std::chrono::seconds kRestartAfter{5};

// Maps a client index to a user id that starts at 1001 and wraps after kUsers: index 45 gives
// 1006, the same user as index 5.
std::string usuario(int i) { return std::to_string(1001 + i % kUsers); }

// Outcomes by kind, from every client thread.
class Tally {
public:
    // Each outcome kind has its own counter, and the mutex keeps the many client threads from
    // racing on the map.
    void add(const std::string& kind) {
        std::lock_guard lock(mutex_);
        ++counts_[kind];
    }
    // Uses the map's operator[], so asking for a kind never seen inserts it with 0 and returns 0.
    long long operator[](const std::string& kind) {
        std::lock_guard lock(mutex_);
        return counts_[kind];
    }
    // Kinds come out in the map's sorted order, one indented line each. The printed summary uses
    // this text, and so does the search for the error prefixes.
    std::string text() {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const auto& [kind, n] : counts_) out += "  " + kind + ": " + std::to_string(n) + "\n";
        return out;
    }

private:
    std::mutex mutex_;
    std::map<std::string, long long> counts_;
};

// GCC 12 reports a false -Wrestrict at the end of this long body (see base/compiler_warnings.hpp).
VBI_GCC12_RESTRICT_BEGIN
TEST(Cluster, ThreeProcessesBehindNginxUnderLoadWithOneKilled) {
    test::NotificationDb base("cluster_load", true);
    std::vector<test::Usuario> usuarios;
    // Each user gets an id from 1001 to 1040, the login U<id> and the password senha<id>, the same
    // strings the clients build from usuario().
    for (int i = 0; i < kUsers; ++i) usuarios.push_back({usuario(i), "U" + usuario(i), "senha" + usuario(i), "9"});
    test::adicionaUsuarios(base.test(), usuarios);

    // A notification due at the first tick, by e-mail to two users.
    test::TestCertificate certificate("127.0.0.1");
    // The SMTP server speaks TLS from its first byte with the test certificate and requires the
    // user and password that the parameters below repeat.
    test::SmtpServer mail({.implicitTls = true, .user = "bi", .password = "s3nha"}, &certificate);
    base.parametro("EMAIL_NOTIFICACAO_EMAIL", "bi@cerradoverde.example.com");
    base.parametro("SMTP_NOTIFICACAO_EMAIL", mail.host());
    base.parametro("PORT_NOTIFICACAO_EMAIL", std::to_string(mail.port()));
    base.parametro("USER_NOTIFICACAO_EMAIL", "bi");
    base.parametro("SENHA_NOTIFICACAO_EMAIL", "s3nha");
    // The notification goes to recipients 2 and 4, and the final log check expects them in that
    // order.
    const long long notificacao = base.notificacao("Email", "Resumo do turno");
    base.destinatario(notificacao, "2");
    base.destinatario(notificacao, "4");
    // A daily timer that is open the whole day, so the notification is due at the first tick.
    base.ajusta(notificacao, "TIMER_DIARIO", db::SqlValue::integer(1));
    base.ajusta(notificacao, "HORA_INICIO", db::SqlValue::text("00:00:00"));
    base.ajusta(notificacao, "HORA_FIM", db::SqlValue::text("23:59:59"));
    const long long consulta = base.consulta("SELECT P.NOME_PRODUTO AS PRODUTO FROM PRODUTOS P ORDER BY 1");
    base.vincula(notificacao, consulta);
    const std::string q = std::to_string(consulta);
    // The body repeats <li>{PRODUTO}</li> once per row of the linked query, between loop markers
    // that carry the query's id.
    base.ajusta(notificacao, "CORPO_MENSAGEM", db::SqlValue::text("<LOOP_" + q + "><li>{PRODUTO}</li><FLOOP_" + q + ">"));

    const db::ConnectionSettings s = base.test().settings();
    std::vector<int> ports;
    std::vector<std::pair<std::string, int>> names;
    // All ports are drawn before any process starts, and names pairs p1..p3 with their ports for
    // the balancer.
    for (int i = 1; i <= kProcesses; ++i) {
        ports.push_back(test::freePort());
        names.emplace_back("p" + std::to_string(i), ports.back());
    }
    // Builds process i's configuration from the shared database settings. It names the process
    // p(i+1), trusts the loopback address as proxy and points SmtpArquivoCA at the test
    // certificate used by the TLS mail server.
    const auto config = [&](int i) {
        return test::configFor(s.address, s.user, s.password, ports[i]) + "NomeProcesso=p" + std::to_string(i + 1) +
               "\nProxyConfiavel=127.0.0.1\nConexoesBanco=12\nThreadsHTTP=48\nSmtpArquivoCA=" + certificate.cert.string() + "\n";
    };
    std::vector<std::unique_ptr<test::ServerProcess>> processes;
    for (int i = 0; i < kProcesses; ++i) processes.push_back(std::make_unique<test::ServerProcess>(config(i), ports[i]));
    // nginx listens on its own free port and spreads requests over the three named processes;
    // every client talks only to it.
    test::Balancer nginx(test::freePort(), names);

    Tally answered, errors;
    std::atomic<bool> killWindow{false};
    // A failure outside the window of the killed process is an error of its own kind.
    const auto fail = [&](const std::string& kind) { errors.add((killWindow ? "durante a queda: " : "fora da queda: ") + kind); };
    const Clock::time_point end = Clock::now() + kLoad;

    std::vector<std::thread> clients;
    // Each browser thread runs whole rounds until the deadline and builds a new Browser for each
    // round. A step that fails records its kind and starts the next round.
    for (int b = 0; b < kBrowsers; ++b)
        clients.emplace_back([&, b] {
            while (Clock::now() < end) {
                try {
                    test::Browser browser(nginx.port());
                    if (const int status = browser.open(); status != 200) { fail("página " + std::to_string(status)); continue; }
                    answered.add("página");
                    const test::Answer login = browser.login("U" + usuario(b), "senha" + usuario(b));
                    if (login.status != 200) { fail("login " + std::to_string(login.status)); continue; }
                    answered.add("login");
                    if (browser.open() != 200 || browser.screenOf("TMainForm").empty()) {
                        // Its other browser logged in meanwhile, or its process went down: a fresh login form.
                        answered.add("sessão encerrada");
                        continue;
                    }
                    answered.add("janela principal");
                    const test::Answer tela = browser.post("/open", {{"form", "fmControleSessao"}});
                    // A 401 here is the same ended session, counted as an answer and not as a
                    // failure.
                    if (tela.status == 401) { answered.add("sessão encerrada"); continue; }
                    if (tela.status != 200 || tela.first("openTab").is_null()) { fail("tela " + std::to_string(tela.status)); continue; }
                    answered.add("tela");
                    const test::Answer sair = browser.event(browser.screenOf("TMainForm"), "logout");
                    if (sair.status == 401) { answered.add("sessão encerrada"); continue; }
                    if (sair.status != 200) { fail("logout " + std::to_string(sair.status)); continue; }
                    answered.add("logout");
                } catch (const std::exception&) {
                    // Any exception thrown during the round counts as no answer.
                    fail("sem resposta");
                }
            }
        });
    // Each phone thread reuses one client and calls /validalogin in a loop. The 90 s read timeout
    // is longer than the whole load, so a slow answer is waited for and not counted as missing.
    for (int p = 0; p < kPhones; ++p)
        clients.emplace_back([&, p] {
            httplib::Client client("127.0.0.1", nginx.port());
            client.set_read_timeout(90, 0);
            while (Clock::now() < end) {
                const std::string u = usuario(p);
                const httplib::Result r = client.Get("/validalogin", httplib::Params{{"usuario", "U" + u}, {"senha", "senha" + u},
                                                     {"plataforma", "android"}, {"IMEI", "imei-" + std::to_string(p)}, {"token", "t"}},
                                                     httplib::Headers{});
                // A null result means there was no HTTP response at all.
                if (r && r->status == 200) answered.add("validalogin");
                else fail("validalogin " + (r ? std::to_string(r->status) : std::string("sem resposta")));
            }
        });

    // The main thread drives the fault while the clients run.
    std::this_thread::sleep_for(kKillAt);
    killWindow = true;
    ::kill(processes[1]->pid(), SIGKILL);
    processes[1]->stop();
    std::this_thread::sleep_for(kRestartAfter);
    // The restart reuses config(1) and ports[1], so nginx finds p2 again at the address it already
    // has.
    processes[1] = std::make_unique<test::ServerProcess>(config(1), ports[1]);
    // Requests nginx had sent to it before it died end by now.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    killWindow = false;
    // Clients stop on their own once end passes; joining waits for the last round in flight.
    for (std::thread& t : clients) t.join();

    // Users logging in twice at once, through the balancer: one session open each.
    for (int u = 0; u < 10; ++u) {
        std::thread first([&] { test::Browser::loggedIn(nginx.port(), "U" + usuario(u), "senha" + usuario(u)); });
        std::thread second([&] { test::Browser::loggedIn(nginx.port(), "U" + usuario(u), "senha" + usuario(u)); });
        first.join();
        second.join();
    }
    // Any row here is a user with more than one active session.
    const db::ResultSet abertas = base.db().open(
        "SELECT SEQ_PLA_USUARIO, COUNT(*) AS N FROM SESSION_CONTROL WHERE ACTIVE = 1 GROUP BY SEQ_PLA_USUARIO HAVING COUNT(*) > 1");
    std::vector<nlohmann::json> mensagens = mail.messages(2, 30);

    std::printf("Respondidas por tipo:\n%sErros por tipo:\n%s", answered.text().c_str(), errors.text().c_str());
    // Only errors classed outside the kill window fail the test; those inside it are printed but
    // allowed.
    EXPECT_EQ(errors.text().find("fora da queda"), std::string::npos) << "only the killed process's requests may fail\n"
                                                                     << nginx.errorLog();
    // The total of logouts across all browsers must exceed the number of browsers.
    EXPECT_GT(answered["logout"], kBrowsers) << "every browser went round";
    EXPECT_GT(answered["validalogin"], kPhones);
    // The streamed message is built only when the expectation fails, so front() is reached only
    // when abertas has a row.
    EXPECT_TRUE(abertas.empty()) << abertas.front()["SEQ_PLA_USUARIO"].str() << " holds " << abertas.front()["N"].str();

    // Each process, the restarted one included, must exit with status 0 when it is stopped.
    for (auto& process : processes) EXPECT_EQ(process->stop(), 0) << process->output();
    // Once every process has stopped, no session row may still be marked active.
    EXPECT_EQ(base.db().open("SELECT COUNT(*) AS N FROM SESSION_CONTROL WHERE ACTIVE = 1").front()["N"].asInt(), 0);
    // The messages are read again after the stop, so a later send by another process would show up
    // in this count.
    mensagens = mail.messages();
    std::printf("Notificações enviadas: %zu\n", mensagens.size());
    // Three processes run the tick, so exactly two messages means only one process sent the
    // notification.
    EXPECT_EQ(mensagens.size(), 2u) << "one message per recipient, from one process";
    // One log entry per recipient, as status|channel|recipient|text.
    EXPECT_EQ(base.log(notificacao), (std::vector<std::string>{"SUCESSO|Email|2|Email enviado com sucesso",
                                                               "SUCESSO|Email|4|Email enviado com sucesso"}));
}
VBI_GCC12_RESTRICT_END

}  // namespace
}  // namespace vbi
