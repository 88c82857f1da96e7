#include "server/controle_sessao.hpp"

#include <chrono>
#include <ctime>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/log_files.hpp"
#include "base/text.hpp"
#include "common/parameters.hpp"
#include "database/cluster_lock.hpp"
#include "database/dialect.hpp"
#include "database/error.hpp"
#include "database/lock_wait.hpp"

namespace vbi {
namespace {

// The server's local wall-clock time with microseconds, as the database reads
// a timestamp; LAST_TIME keeps the order of logins made within one second.
std::string horaLocal(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count() % 1000000;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:06}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec, micros);
}

// A database error with the routine's own text around its message.
[[noreturn]] void relanca(const char* texto, const db::DbError& e) {
    throw db::DbError(fmt::format(fmt::runtime(texto), e.what()), e.sqlstate());
}

// Which open rows to close: one session's, or every row of one server process
// (0 stands for the rows written before rows named their process).
struct Registros {
    const char* coluna;
    db::SqlValue chave;
};
Registros daSessao(const std::string& sessaoId) { return {"SC.SESSION_ID", db::SqlValue::text(sessaoId)}; }
Registros daInstancia(long long numero) { return {"NVL(SC.INSTANCIA, 0)", db::SqlValue::integer(numero)}; }

// The one statement that closes registry rows, with the database's clock; how many it closed.
long long fechaRegistros(db::Executor& db, const Registros& quais) {
    db::Query fecha(std::string("UPDATE SESSION_CONTROL SC SET ACTIVE = 0, LOGOUT_TIME = SYSDATE WHERE SC.ACTIVE = 1 AND ") +
                    quais.coluna + " = :CHAVE");
    return db.execute(fecha.param("CHAVE", quais.chave));
}

}  // namespace

ControleSessao::ControleSessao(db::Database& db, std::filesystem::path logFolder, SessoesDoProcesso sessoes)
    : db_(db), logFolder_(std::move(logFolder)), sessoes_(std::move(sessoes)), instancia_(db) {}

// The channel stops before the sessions it reaches do.
ControleSessao::~ControleSessao() { canal_.reset(); }

void ControleSessao::registraSessao(const web::Session& session) {
    const web::SessionValues& v = session.values;
    std::string sessaoAntiga;
    // One login of a user at a time, in every process: two at the same moment
    // would each find only itself open and both stay open.
    try {
        db_.transaction([&](db::Executor& tx) {
            db::limitaEsperaTrava(tx);
            db::Query trava(db::dialect::keyLockStatement());
            tx.open(trava.text("CHAVE", "VeltrimaxBI.login." + v.UsuarioLogado));
            sessaoAntiga = registraLinha(tx, session);
        });
    } catch (const db::DbError& e) {
        if (!db::esperaTravaEsgotada(e)) throw;
        throw db::DbError("Sessão do usuário " + v.UsuarioLogado + " não registrada: outro acesso do mesmo usuário "
                              "ocupou o registro por mais de " + std::to_string(db::kEsperaTravaSegundos) + " s",
                          e.sqlstate());
    }
    if (!sessaoAntiga.empty()) derrubaSessao(sessaoAntiga);
}

std::string ControleSessao::registraLinha(db::Executor& tx, const web::Session& session) {
    const web::SessionValues& v = session.values;
    db::Query insert(
        "INSERT INTO SESSION_CONTROL (ID, SEQ_PLA_USUARIO, NOME_USUARIO, SESSION_ID, IP, LAST_TIME, USER_AGENT, USER_DATA, "
        "ACTIVE, INSTANCIA) "
        "VALUES (:ID, :SEQ_PLA_USUARIO, :NOME_USUARIO, :SESSION_ID, :IP, :LAST_TIME, :USER_AGENT, :USER_DATA, 1, :INSTANCIA)");
    insert.param("INSTANCIA", db::SqlValue::integer(instancia_.numero()))
        .param("ID", db::SqlValue::integer(proximoID(tx)))
        .text("SEQ_PLA_USUARIO", v.UsuarioLogado)
        .text("NOME_USUARIO", v.UsuarioDigitado)
        .text("SESSION_ID", v.SessaoID)
        .text("IP", session.client.address)
        .text("LAST_TIME", horaLocal(session.lastRequestWallClock()))
        .text("USER_AGENT", cortaTexto(session.client.userAgent, kLarguraUserAgent))
        .param("USER_DATA", db::SqlValue::integer(session.page()));
    tx.execute(insert);

    // One row (the new one) or none: a first login, nothing to close.
    db::Query linhas("SELECT * FROM SESSION_CONTROL SC WHERE SC.SEQ_PLA_USUARIO = :USUARIO");
    linhas.text("USUARIO", v.UsuarioLogado);
    linhas.setSql(db::dialect::limitRows(linhas.sql(), 2));
    if (tx.open(linhas).size() <= 1) return {};

    // The user's open session registered first. IDs come from one sequence in
    // every process; LAST_TIME is each machine's own clock, so it cannot order
    // logins made on two machines.
    db::Query maisAntiga(db::dialect::limitRows(
        "SELECT * FROM SESSION_CONTROL SC WHERE SC.SEQ_PLA_USUARIO = :USUARIO AND ACTIVE = 1 ORDER BY ID", 1));
    maisAntiga.text("USUARIO", v.UsuarioLogado);
    const db::ResultSet antiga = tx.open(maisAntiga);
    if (antiga.empty()) return {};
    const std::string sessaoAntiga = antiga.front()["SESSION_ID"].str();
    if (sessaoAntiga == v.SessaoID) return {};
    try {
        fechaRegistros(tx, daSessao(sessaoAntiga));
    } catch (const db::DbError& e) {
        relanca("Erro ao dar update na sessao: '{}'", e);
    }
    return sessaoAntiga;
}

void ControleSessao::derrubaSessao(const std::string& sessaoId) {
    if (!sessoes_.derruba(sessaoId)) db::notify(db_, kCanalEncerramento, sessaoId);
}

void ControleSessao::ouveEncerramentos() {
    canal_ = std::make_unique<db::Listener>(
        db_.settings(), kCanalEncerramento, [this](const std::string& sessaoId) { sessoes_.derruba(sessaoId); },
        [this] { encerraSessoesFechadas(); });
    canal_->start();
}

void ControleSessao::encerraSessoesFechadas() {
    const std::vector<std::string> vivas = sessoes_.vivas();
    if (vivas.empty()) return;
    db::Query fechadas("SELECT SESSION_ID FROM SESSION_CONTROL SC WHERE SC.ACTIVE = 0 AND SC.SESSION_ID IN "
                       "(SELECT unnest(string_to_array(:IDS, ',')))");
    std::string ids;
    for (const std::string& id : vivas) ids += (ids.empty() ? "" : ",") + id;
    for (const db::Row row : db_.open(fechadas.text("IDS", ids))) sessoes_.derruba(row["SESSION_ID"].str());
}

void ControleSessao::encerraSessao(const std::string& sessaoId) {
    try {
        fechaRegistros(db_, daSessao(sessaoId));
    } catch (const db::DbError& e) {
        if (db::dialect::isConnectionFailure(e.sqlstate())) {
            std::lock_guard lock(pendentesMutex_);
            encerramentosPendentes_.insert(sessaoId);
        }
        relanca("Erro ao deletar sessão: '{}'", e);
    }
}

long long ControleSessao::retentaEncerramentos() {
    std::set<std::string> pendentes;
    {
        std::lock_guard lock(pendentesMutex_);
        pendentes.swap(encerramentosPendentes_);
    }
    long long fechadas = 0;
    for (auto it = pendentes.begin(); it != pendentes.end(); it = pendentes.erase(it)) {
        try {
            fechadas += fechaRegistros(db_, daSessao(*it));
        } catch (const db::DbError&) {
            // Still away: these wait for the next sweep.
            std::lock_guard lock(pendentesMutex_);
            encerramentosPendentes_.merge(pendentes);
            throw;
        }
    }
    return fechadas;
}

void ControleSessao::encerraSessoesDaInstancia() {
    try {
        fechaRegistros(db_, daInstancia(instancia_.numero()));
    } catch (const db::DbError& e) {
        relanca("Erro ao deletar sessão: '{}'", e);
    }
}

long long ControleSessao::encerraSessoesOrfas() {
    const long long propria = instancia_.numero();
    db::Query abertas("SELECT DISTINCT NVL(SC.INSTANCIA, 0) AS INSTANCIA FROM SESSION_CONTROL SC "
                      "WHERE SC.ACTIVE = 1 AND NVL(SC.INSTANCIA, 0) <> :PROPRIA");
    long long fechadas = 0;
    for (const db::Row row : db_.open(abertas.param("PROPRIA", db::SqlValue::integer(propria)))) {
        const long long outra = row["INSTANCIA"].asInt();
        // Free only when no process holds it; taking it keeps that process
        // from being counted alive while its rows are closed.
        const db::ClusterLock trava(db_, InstanciaServidor::nomeTrava(outra));
        if (!trava.held()) continue;
        fechadas += fechaRegistros(db_, daInstancia(outra));
    }
    return fechadas;
}

void ControleSessao::encerraOutrasSessoes(const std::string& sessaoIdProprio) {
    db::Query abertas("SELECT * FROM SESSION_CONTROL SC WHERE ACTIVE = 1 AND SC.SESSION_ID <> :SESSION_ID");
    const db::ResultSet outras = db_.open(abertas.text("SESSION_ID", sessaoIdProprio));
    for (const db::Row row : outras) {
        try {
            // The server's clock, not the database's, as this routine always did.
            db::Query fecha("UPDATE SESSION_CONTROL SET LOGOUT_TIME = :AGORA, ACTIVE = 0 WHERE ID = :ID");
            fecha.text("AGORA", horaLocal(std::chrono::system_clock::now()))
                .param("ID", db::SqlValue::integer(row["ID"].asInt()));
            db_.execute(fecha);
        } catch (const db::DbError& e) {
            relanca("Erro ao editar tabela de sessao: '{}'", e);
        }
        derrubaSessao(row["SESSION_ID"].str());
    }
}

void ControleSessao::excluiRegistroSessao(long long id) {
    try {
        db::Query exclui("DELETE FROM SESSION_CONTROL WHERE ID = :ID");
        db_.execute(exclui.param("ID", db::SqlValue::integer(id)));
    } catch (const db::DbError& e) {
        relanca("Erro ao deletar registro: '{}'", e);
    }
}

void ControleSessao::gravaLogSessao(const std::string& message) {
    try {
        writeLogFile(logFilePath(logFolder_, "Log_sessao_", std::chrono::system_clock::now()), {message});
    } catch (const std::exception& e) {
        spdlog::error("{} ({})", message, e.what());
    }
}

}  // namespace vbi
