#include "database/updater.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

#include "base/log_files.hpp"
#include "database/cluster_lock.hpp"
#include "database/dialect_ddl.hpp"
#include "database/error.hpp"
#include "database/schema_steps.hpp"

namespace vbi::db {
namespace {

// Oracle reports an existing object as ORA-00955 (name already used), ORA-01430
// (column already exists) or, for DDL run recursively, ORA-00604. The numbers
// count anywhere in the primary message, whatever the engine; never in its
// detail, which quotes the values of the rows involved ("Key (ID)=(1430)").
constexpr std::array<std::string_view, 3> kAlreadyAppliedCodes = {"955", "604", "1430"};

bool objectAlreadyExists(const DbError& error) {
    if (dialect::isAlreadyExists(error.sqlstate())) return true;
    const std::string_view message = error.primary();
    return std::any_of(kAlreadyAppliedCodes.begin(), kAlreadyAppliedCodes.end(),
                       [&](std::string_view code) { return message.find(code) != std::string_view::npos; });
}

// True when the statement ran and answered at least one row.
bool answersRows(Connection& conn, const std::string& sql) {
    try {
        return !conn.open(sql).empty();
    } catch (const DbError&) {
        return false;
    }
}

}  // namespace

Atualizador::Atualizador(Database& db, std::filesystem::path logFolder) : db_(db), logFolder_(std::move(logFolder)) {}

void Atualizador::atualizaBanco() {
    {
        const ClusterLock trava(db_, kNomeTrava, ClusterLock::Mode::Wait);
        Lease conn = db_.lease();
        criaControleAtualizacao(*conn);
        for (const SchemaStep& step : schemaSteps()) executaPasso(*conn, step.numero, step.descricao, step.instrucao);
    }
    gravaLogAtualizacao();
}

void Atualizador::criaControleAtualizacao(Connection& conn) {
    if (!answersRows(conn, dialect::compatibilityPresentQuery())) executaControle(conn, dialect::createCompatibility());
    // Draws one ID on every start: the cheapest proof that the sequence is there.
    if (!answersRows(conn, dialect::nextIdQuery())) executaControle(conn, dialect::createSequence("SEQUENCIA_ID"));
    // An existing but empty table is created again; its "already exists" error goes to the log.
    if (!answersRows(conn, " SELECT * FROM ATUALIZADOR_BI ")) executaControle(conn, atualizadorTableStatement());
}

void Atualizador::executaControle(Connection& conn, const std::string& statement) {
    try {
        conn.execute(statement);
    } catch (const DbError& e) {
        registraErroAtualizacao(e.what());
    }
}

void Atualizador::executaPasso(Connection& conn, int numero, const std::string& descricao,
                               const std::string& instrucao) {
    // Not caught: without the record no step can be judged, so the run stops here.
    Query recorded("SELECT * FROM ATUALIZADOR_BI WHERE ID = :ID");
    recorded.param("ID", SqlValue::integer(numero));
    if (!conn.open(recorded).empty()) return;

    try {
        try {
            conn.execute(instrucao);
            registraPasso(conn, numero, descricao, instrucao);
        } catch (const DbError& e) {
            if (!objectAlreadyExists(e)) {
                registraErroAtualizacao(e.what());
                return;
            }
            registraPasso(conn, numero, descricao, instrucao);
        }
    } catch (const std::exception&) {
        // The step stays unrecorded and is tried again at the next start.
    }
}

void Atualizador::registraPasso(Connection& conn, int numero, const std::string& descricao,
                                const std::string& instrucao) {
    Query insert("INSERT INTO ATUALIZADOR_BI (ID, DESCRICAO, INSTRUCAO) VALUES (:ID, :DESCRICAO, " +
                 dialect::textAsBytes(":INSTRUCAO") + ")");
    insert.param("ID", SqlValue::integer(numero)).text("DESCRICAO", descricao).text("INSTRUCAO", instrucao);
    conn.execute(insert);
}

void Atualizador::registraErroAtualizacao(const std::string& mensagem) {
    // One message a line: the database's detail lines are kept on the same line.
    std::string linha = mensagem;
    std::replace(linha.begin(), linha.end(), '\n', ' ');
    logAtualizacao_.push_back(std::move(linha));
}

void Atualizador::gravaLogAtualizacao() {
    if (logAtualizacao_.empty()) return;
    writeLogFile(logFilePath(logFolder_, "Log_atualizacao_", std::chrono::system_clock::now()), logAtualizacao_);
}

}  // namespace vbi::db
