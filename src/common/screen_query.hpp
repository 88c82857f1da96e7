#pragma once
// The query a catalogue screen is bound to: the rows of its list statement over
// one table, the current row, and the values of a row being inserted or edited.
// The list is read from the pool; a write runs on the executor it is given, so
// that it can share one transaction with the writes of the rows around it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "database/database.hpp"

namespace vbi {

enum class EstadoRegistro { Navegando, Inserindo, Editando };

class QueryTela {
public:
    // `colunas`: the columns an insert or edit writes besides ID.
    QueryTela(db::Database& db, std::string tabela, std::vector<std::string> colunas, std::string sqlLista);

    db::Database& database() { return db_; }
    const std::vector<std::string>& colunas() const { return colunas_; }
    // The list statement, to set its parameters before `abre`.
    db::Query& lista() { return lista_; }
    // Reads the list again; the current row is the row written last when one
    // was written since, else it stays on the same ID when that is still
    // listed, else it is the first row.
    void abre();
    const db::ResultSet& linhas() const { return linhas_; }
    bool vazia() const { return linhas_.empty(); }
    // The current row's ID; none when the list is empty.
    std::optional<long long> idAtual() const;
    // Makes the row with that ID current; false when it is not listed.
    bool posiciona(long long id);

    EstadoRegistro estado() const { return estado_; }
    // A column of the row being inserted or edited, or else of the current row.
    std::string valor(const std::string& coluna) const;
    // Sets a column of the row being inserted or edited.
    void define(const std::string& coluna, std::string valor);

    void insere();    // a new empty row
    void edita();     // the current row; nothing when there is none
    // Writes the row (INSERT with its ID column, or UPDATE by ID) and goes back
    // to browsing; the list shows it once read again. Throws db::DbError and
    // leaves the row pending.
    void grava(db::Executor& onde);
    // Drops the pending row: browsing again, nothing written.
    void cancela();
    // Deletes the current row by its ID. Throws db::DbError.
    void excluiAtual(db::Executor& onde);
    // Deletes the row with that ID, listed or not. Throws db::DbError.
    void exclui(db::Executor& onde, long long id);

private:
    db::Database& db_;
    std::string tabela_;
    std::vector<std::string> colunas_;
    db::Query lista_;
    db::ResultSet linhas_;
    int atual_ = -1;
    EstadoRegistro estado_ = EstadoRegistro::Navegando;
    std::map<std::string, std::string> pendente_;
    std::optional<long long> gravado_;  // the row to show as current at the next reading
};

}  // namespace vbi
