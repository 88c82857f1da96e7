/*
 * Loads indicator definitions as name-to-text maps. Both readers run the same join of CADINDICADOR
 * with its CADCONSULTA, and definicao copies every column of a result row into
 * DefinicaoIndicador::colunas. leIndicadores keeps all rows by ID. leIndicador appends an ID
 * filter and keeps the first row.
 */
#include "widgets/indicator_definition.hpp"

#include "common/brazilian_format.hpp"

namespace vbi::widgets {
namespace {

// The text ends in a blank after a WHERE condition, so leIndicador can append "AND ..." directly.
constexpr const char* kSqlIndicadores = "SELECT CA.*, CC.QUERY FROM CADINDICADOR CA, CADCONSULTA CC WHERE CC.ID = CA.ID_CONSULTA ";

DefinicaoIndicador definicao(const db::ResultSet& linhas, const db::Row& row) {
    DefinicaoIndicador d;
    for (size_t c = 0; c < linhas.columns().size(); ++c) {
        // Columns are stored by name, so when the join returns two of the same name, the later one
        // overwrites the earlier; CC.QUERY comes last and decides QUERY.
        const db::Field campo = row[static_cast<int>(c)];
        const db::ColumnKind kind = campo.column().kind;
        // Flags and IDs as the editor wrote them ("1", "17"), not as decimals.
        d.colunas[linhas.columns()[c].name] =
            kind == db::ColumnKind::Decimal || kind == db::ColumnKind::Integer ? std::string(campo.view()) : textoCampo(campo);
    }
    return d;
}

}  // namespace

std::string DefinicaoIndicador::valor(std::string_view coluna) const {
    const auto it = colunas.find(coluna);
    return it == colunas.end() ? std::string() : it->second;
}

std::map<std::string, DefinicaoIndicador> leIndicadores(db::Executor& db) {
    const db::ResultSet linhas = db.open(db::Query(kSqlIndicadores));
    std::map<std::string, DefinicaoIndicador> todos;
    for (const db::Row row : linhas) {
        DefinicaoIndicador d = definicao(linhas, row);
        // When two rows share an ID, emplace keeps the first.
        todos.emplace(d.id(), std::move(d));
    }
    return todos;
}

std::optional<DefinicaoIndicador> leIndicador(db::Executor& db, const std::string& id) {
    db::Query query(std::string(kSqlIndicadores) + "AND CA.ID = :ID");
    query.text("ID", id);
    const db::ResultSet linhas = db.open(query);
    // An unknown ID gives an empty result and so no definition.
    if (linhas.empty()) return std::nullopt;
    return definicao(linhas, linhas.front());
}

}  // namespace vbi::widgets
