#pragma once
// Brings the schema up to date: an ordered list of numbered steps, each run
// once per database and recorded in ATUALIZADOR_BI. Runs once per server start,
// before any request is served, under a lock every process sharing the
// database sees: processes starting together take turns, and the later ones
// find the steps recorded.
#include <filesystem>
#include <string>
#include <vector>

#include "database/database.hpp"

namespace vbi::db {

class Atualizador {
public:
    // `logFolder` receives "Log_atualizacao_<date time>.txt" when steps failed;
    // it is not created here.
    Atualizador(Database& db, std::filesystem::path logFolder);

    // criaControleAtualizacao, every step in ascending order, gravaLogAtualizacao.
    // Failing steps only reach the log; throws when ATUALIZADOR_BI cannot be read
    // (no later step runs and nothing is logged) or the log cannot be written.
    void atualizaBanco();
    // True when the last run left a step or a control statement failed.
    bool houveErros() const { return !logAtualizacao_.empty(); }

    // The lock that keeps two processes from updating at once.
    static constexpr const char* kNomeTrava = "VeltrimaxBI.atualizador";

private:
    // The Oracle functions, the ID sequence and ATUALIZADOR_BI, each created when missing.
    void criaControleAtualizacao(Connection& conn);
    // Runs the statement unless the step is recorded; records it when it succeeds
    // or its object already exists; otherwise collects the error for the log.
    void executaPasso(Connection& conn, int numero, const std::string& descricao, const std::string& instrucao);
    void registraPasso(Connection& conn, int numero, const std::string& descricao, const std::string& instrucao);
    void registraErroAtualizacao(const std::string& mensagem);
    // Writes the collected errors, one a line; nothing when there are none.
    void gravaLogAtualizacao();
    // Runs a statement; a database error is collected for the log.
    void executaControle(Connection& conn, const std::string& statement);

    Database& db_;
    std::filesystem::path logFolder_;
    std::vector<std::string> logAtualizacao_;
};

}  // namespace vbi::db
