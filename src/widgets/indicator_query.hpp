#pragma once
// The query that feeds the widgets of a page: one per catalogue query the
// page shows, shared by every widget on it, so that one run refreshes them
// all with the same rows.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "database/database.hpp"
#include "database/shared_reads.hpp"
#include "widgets/field_formats.hpp"

namespace vbi::widgets {

// How the browser orders a column when its title is clicked, without asking
// the database again.
enum class Ordenacao { Texto, Numero, Data };

class QueryIndicador {
public:
    // `nome`: "query_" + ID_CONSULTA + "_" + the running number of the row
    // that created it; `formatos`: the fields of the catalogue query.
    QueryIndicador(std::string nome, std::string idConsulta, std::string sql, FormatosConsulta formatos);

    const std::string& nome() const { return nome_; }
    const std::string& idConsulta() const { return idConsulta_; }
    // The statement with its parameter values, to set them before `abre`.
    db::Query& query() { return query_; }
    const db::Query& query() const { return query_; }
    // The catalogue query's own text, before any filter rewrote it.
    const std::string& sqlOriginal() const { return sqlOriginal_; }
    bool temParametro(const std::string& nome) const;

    // Reads the rows (db::LeiturasCompartilhadas: from the cache or a run on
    // its way when `politica` and the moment allow), then gives the columns
    // their display formats and sort orders. Throws db::DbError and keeps the
    // rows it had.
    void abre(db::Database& db, int segundos, const db::PoliticaLeitura& politica = {});
    // A copy of the statement with its values, to run where the page is not
    // locked; its rows come back through `instala`.
    db::Query copia() const { return query_; }
    // How many times this query's statement was sent to the database: rows
    // from the cache or from someone else's run do not count; a failure does.
    int execucoes() const { return execucoes_; }
    void contaEnvio() { ++execucoes_; }
    // Rows read from a copy: they replace the query's own, with their columns'
    // formats and sort orders.
    void instala(const db::Leitura& leitura);
    bool aberta() const { return aberta_; }
    const db::ResultSet& linhas() const { return *linhas_; }
    // When the rows shown were read from the database.
    std::chrono::system_clock::time_point lidaEm() const { return lidaEm_; }

    // A value as the widgets show it (the display format of its field).
    std::string exibido(int linha, int coluna) const;
    FormatoCampo formato(int coluna) const { return formatos_[static_cast<size_t>(coluna)]; }
    Ordenacao ordenacao(int coluna) const { return ordenacoes_[static_cast<size_t>(coluna)]; }

private:
    std::string nome_;
    std::string idConsulta_;
    std::string sqlOriginal_;
    db::Query query_;
    FormatosConsulta campos_;
    std::shared_ptr<const db::ResultSet> linhas_ = std::make_shared<const db::ResultSet>();
    std::chrono::system_clock::time_point lidaEm_;
    bool aberta_ = false;
    int execucoes_ = 0;
    std::vector<FormatoCampo> formatos_;   // by column of the open result
    std::vector<Ordenacao> ordenacoes_;

    friend void aplicaFormatoCampos(QueryIndicador& query);
    friend void criaIndicesOrdenacao(QueryIndicador& query);
};

// The display formats of the open result's columns: a column takes the format
// of the field of exactly its name, when its kind fits the format.
void aplicaFormatoCampos(QueryIndicador& query);
// Every column's sort order for the browser: numbers by value, dates by date,
// the rest as text.
void criaIndicesOrdenacao(QueryIndicador& query);

// The page's query for that catalogue query, if one was made; the match is on
// the ID itself (query 1 never takes the query of 12).
QueryIndicador* localizaQueryConsulta(const std::vector<std::unique_ptr<QueryIndicador>>& queries,
                                      const std::string& idConsulta);

}  // namespace vbi::widgets
