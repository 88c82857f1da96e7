/*
 * Holds one catalogue query's statement, its latest rows, and a display format and sort order for
 * each column of those rows. abre reads through the database's shared reads and passes the result
 * to instala; rows read from a copy arrive through instala directly. instala replaces the rows and
 * then rebuilds formatos_ and ordenacoes_ from the new columns. formato and ordenacao are
 * therefore indexed by column of the current result.
 */
#include "widgets/indicator_query.hpp"

#include <algorithm>

#include "database/error.hpp"

namespace vbi::widgets {

QueryIndicador::QueryIndicador(std::string nome, std::string idConsulta, std::string sql, FormatosConsulta formatos)
    : nome_(std::move(nome)), idConsulta_(std::move(idConsulta)), sqlOriginal_(sql), query_(std::move(sql)), campos_(std::move(formatos)) {}

bool QueryIndicador::temParametro(const std::string& nome) const {
    // The parameter names are fetched on each call, and the match is on the exact name.
    const std::vector<std::string> nomes = query_.paramNames();
    return std::find(nomes.begin(), nomes.end(), nome) != nomes.end();
}

void QueryIndicador::abre(db::Database& db, int segundos, const db::PoliticaLeitura& politica) {
    db::Leitura leitura;
    try {
        leitura = db::leiturasDe(db).le(query_, segundos, politica);
    } catch (const db::DbError&) {
        // A failed read still counts as a send. The error is rethrown before instala, so the
        // previous rows, formats and sort orders stay.
        contaEnvio();
        throw;
    }
    // Rows from the cache or from another run come with enviada false and are not counted.
    if (leitura.enviada) contaEnvio();
    instala(leitura);
}

void QueryIndicador::instala(const db::Leitura& leitura) {
    linhas_ = leitura.linhas;
    lidaEm_ = leitura.lidaEm;
    aberta_ = true;
    // Formats and sort orders read linhas_, so they are rebuilt only after the new rows are in
    // place.
    aplicaFormatoCampos(*this);
    criaIndicesOrdenacao(*this);
}

std::string QueryIndicador::exibido(int linha, int coluna) const {
    return valorExibido(linhas_->row(linha)[coluna], formato(coluna));
}

void aplicaFormatoCampos(QueryIndicador& query) {
    query.formatos_.clear();
    // There is one entry per result column, in column order, with Nenhum for a column that has no
    // field of exactly its name.
    for (const db::Column& coluna : query.linhas_->columns()) {
        const auto campo = query.campos_.find(coluna.name);
        query.formatos_.push_back(campo == query.campos_.end() ? FormatoCampo::Nenhum : campo->second);
    }
}

void criaIndicesOrdenacao(QueryIndicador& query) {
    query.ordenacoes_.clear();
    for (const db::Column& coluna : query.linhas_->columns()) {
        // Integer and Decimal sort as numbers and DateTime as dates; any other kind sorts as text.
        switch (coluna.kind) {
            case db::ColumnKind::Integer:
            case db::ColumnKind::Decimal: query.ordenacoes_.push_back(Ordenacao::Numero); break;
            case db::ColumnKind::DateTime: query.ordenacoes_.push_back(Ordenacao::Data); break;
            default: query.ordenacoes_.push_back(Ordenacao::Texto);
        }
    }
}

QueryIndicador* localizaQueryConsulta(const std::vector<std::unique_ptr<QueryIndicador>>& queries,
                                      const std::string& idConsulta) {
    // The comparison is on the whole ID string, and the first matching query is returned.
    for (const auto& query : queries)
        if (query->idConsulta() == idConsulta) return query.get();
    return nullptr;
}

}  // namespace vbi::widgets
