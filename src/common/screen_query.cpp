/*
 * Keeps the rows of one table's list statement, which of them is current, and the column values of
 * a row being inserted or edited. `abre` reads the list and places the current row. `insere` or
 * `edita` fills `pendente_` and leaves browsing, and `define` changes it. `grava` turns `colunas_`
 * into an INSERT or UPDATE, binds the pending values and records the written ID, so the next
 * `abre` lands on that row. `valor` reads the pending row while not browsing and the listed row
 * otherwise.
 */
#include "common/screen_query.hpp"

#include <fmt/format.h>
#include <utility>

#include "base/text_case.hpp"

namespace vbi {

QueryTela::QueryTela(db::Database& db, std::string tabela, std::vector<std::string> colunas, std::string sqlLista)
    : db_(db), tabela_(std::move(tabela)), colunas_(std::move(colunas)), lista_(std::move(sqlLista)) {}

void QueryTela::abre() {
    // `std::exchange` clears `gravado_`, so a written row is chosen at one reading only. Otherwise
    // the ID current before rereading is kept.
    const std::optional<long long> antes = gravado_ ? std::exchange(gravado_, std::nullopt) : idAtual();
    linhas_ = db_.open(lista_);
    // -1 means no current row. `idAtual` and `valor` then return nothing.
    atual_ = linhas_.empty() ? -1 : 0;
    // When `posiciona` finds no such ID, the current row stays at the first row set just above.
    if (antes) posiciona(*antes);
}

std::optional<long long> QueryTela::idAtual() const {
    if (atual_ < 0 || atual_ >= linhas_.size()) return std::nullopt;
    return linhas_.row(atual_)["ID"].asInt();
}

bool QueryTela::posiciona(long long id) {
    // A linear scan that stops at the first row whose ID matches. `atual_` is left unchanged when
    // none does.
    for (const db::Row row : linhas_) {
        if (row["ID"].asInt() == id) {
            atual_ = row.index();
            return true;
        }
    }
    return false;
}

std::string QueryTela::valor(const std::string& coluna) const {
    const std::string nome = maiusculas(coluna);
    // While inserting or editing, only `pendente_` is read. A column never copied or defined gives
    // an empty string, not the listed row's value.
    if (estado_ != EstadoRegistro::Navegando) {
        const auto it = pendente_.find(nome);
        return it == pendente_.end() ? std::string() : it->second;
    }
    if (atual_ < 0 || linhas_.columnIndex(nome) < 0) return {};
    return linhas_.row(atual_)[nome].str();
}

void QueryTela::define(const std::string& coluna, std::string valor) {
    // Outside an insert or edit there is nothing pending to change, so the value is dropped.
    if (estado_ == EstadoRegistro::Navegando) return;
    pendente_[maiusculas(coluna)] = std::move(valor);
}

void QueryTela::insere() {
    // An insert starts with no ID. `grava` binds `valor("ID")` and converts it with `std::stoll`,
    // so the ID must be set through `define` first.
    pendente_.clear();
    estado_ = EstadoRegistro::Inserindo;
}

void QueryTela::edita() {
    if (!idAtual()) return;
    pendente_.clear();
    const db::Row row = linhas_.row(atual_);
    // Copying ID lets the UPDATE's `WHERE ID = :ID` match the row being edited.
    pendente_["ID"] = row["ID"].str();
    for (const std::string& coluna : colunas_)
        if (linhas_.columnIndex(coluna) >= 0) pendente_[coluna] = row[coluna].str();
    estado_ = EstadoRegistro::Editando;
}

void QueryTela::grava(db::Executor& onde) {
    if (estado_ == EstadoRegistro::Navegando) return;
    std::string sql;
    if (estado_ == EstadoRegistro::Inserindo) {
        // With `colunas_` {"NOME", "ATIVO"} on table T this gives `INSERT INTO T (ID, NOME, ATIVO)
        // VALUES (:ID, :NOME, :ATIVO)`.
        std::string nomes = "ID", valores = ":ID";
        for (const std::string& c : colunas_) {
            nomes += ", " + c;
            valores += ", :" + c;
        }
        sql = fmt::format("INSERT INTO {} ({}) VALUES ({})", tabela_, nomes, valores);
    } else {
        std::string atribuicoes;
        // For the same columns this gives `UPDATE T SET NOME = :NOME, ATIVO = :ATIVO WHERE ID =
        // :ID`.
        for (const std::string& c : colunas_) atribuicoes += (atribuicoes.empty() ? "" : ", ") + c + " = :" + c;
        sql = fmt::format("UPDATE {} SET {} WHERE ID = :ID", tabela_, atribuicoes);
    }
    db::Query q(sql);
    q.text("ID", valor("ID"));
    for (const std::string& c : colunas_) q.text(c, valor(c));
    // If `execute` throws, the steps below are skipped, so the state and `pendente_` remain for
    // another try or `cancela`.
    onde.execute(q);
    gravado_ = std::stoll(valor("ID"));
    estado_ = EstadoRegistro::Navegando;
    pendente_.clear();
}

void QueryTela::cancela() {
    estado_ = EstadoRegistro::Navegando;
    pendente_.clear();
}

void QueryTela::excluiAtual(db::Executor& onde) {
    if (const std::optional<long long> id = idAtual()) exclui(onde, *id);
}

void QueryTela::exclui(db::Executor& onde, long long id) {
    db::Query q(fmt::format("DELETE FROM {} WHERE ID = :ID", tabela_));
    q.param("ID", db::SqlValue::integer(id));
    onde.execute(q);
}

}  // namespace vbi
