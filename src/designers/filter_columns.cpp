/*
 * Checks the values an editor types into the filter columns before they are written. colunasFiltro
 * lists each column that may be written, with its kind, its length limit for text and its accepted
 * options for lists; valorDaColuna checks a value against its column and returns the SQL value to
 * store. consultasDeFiltro lists the queries with FILTRO = 1, which also decides the values
 * ID_CONSULTA accepts.
 */
#include "designers/filter_columns.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "web/errors.hpp"

namespace vbi::designers {
namespace {

// Finds a column by name; null for any column not in the list.
const ColunaFiltro* coluna(const std::string& nome) {
    const std::vector<ColunaFiltro>& colunas = colunasFiltro();
    const auto it = std::ranges::find(colunas, nome, &ColunaFiltro::nome);
    return it == colunas.end() ? nullptr : &*it;
}

[[noreturn]] void recusa(const ColunaFiltro& c) { throw web::UserError("Valor inválido para a coluna " + c.nome + "."); }

}  // namespace

const std::vector<ColunaFiltro>& colunasFiltro() {
    // Built once on first use; the length is read only for Texto columns, and the options only for
    // Lista columns.
    static const std::vector<ColunaFiltro> colunas = {
        {"MACRO", TipoColuna::Texto, 20, {}},
        {"DESC_MACRO", TipoColuna::Texto, 50, {}},
        {"ID_CONSULTA", TipoColuna::Consulta, 0, {}},
        {"CODIGO", TipoColuna::Texto, 2000, {}},
        {"MULTISELECAO", TipoColuna::Marca, 0, {}},
        {"TIPO_FILTRO", TipoColuna::Lista, 0, {"DATA", "TEXTO", "NUMERO"}},
        {"VLR_PADRAO_DATA", TipoColuna::Lista, 0,
         {"Data Atual", "Primeiro dia do mes", "Ultimo dia do mes", "Primeiro dia do ano", "Ultimo dia do ano", "15 dias"}},
        {"VALOR_PADRAO", TipoColuna::Texto, 50, {}},
        {"VISIVEL", TipoColuna::Marca, 0, {}},
        {"REALTIME", TipoColuna::Marca, 0, {}},
        {"TIPO_REALTIME", TipoColuna::Lista, 0, {"Card"}},
    };
    return colunas;
}

std::vector<ConsultaFiltro> consultasDeFiltro(db::Executor& db) {
    std::vector<ConsultaFiltro> out;
    for (const db::Row row : db.open("SELECT * FROM CADCONSULTA\nWHERE FILTRO = 1\nORDER BY DESCRICAO"))
        out.push_back({row["ID"].str(), row["DESCRICAO"].str()});
    return out;
}

bool colunaDeMarca(const std::string& nome) {
    const ColunaFiltro* c = coluna(nome);
    return c && c->tipo == TipoColuna::Marca;
}

db::SqlValue valorDaColuna(db::Executor& db, const std::string& nome, const std::string& valor) {
    const ColunaFiltro* c = coluna(nome);
    if (!c) throw web::UserError("Coluna não editável: " + nome + ".");
    switch (c->tipo) {
        case TipoColuna::Texto:
            // A value cortaTexto would shorten is refused rather than stored cut.
            if (cortaTexto(valor, c->tamanho).size() < valor.size()) recusa(*c);
            return db::SqlValue::text(valor);
        case TipoColuna::Marca:
            // Only "0" and "1"; stored as integers.
            if (valor != "0" && valor != "1") recusa(*c);
            return db::SqlValue::integer(valor == "1" ? 1 : 0);
        case TipoColuna::Lista:
            // An empty value is accepted for every list and stored as empty text.
            if (!valor.empty() && std::ranges::find(c->opcoes, valor) == c->opcoes.end()) recusa(*c);
            return db::SqlValue::text(valor);
        case TipoColuna::Consulta:
            // No query stores NULL.
            if (valor.empty()) return db::SqlValue::null();
            for (const ConsultaFiltro& consulta : consultasDeFiltro(db))
                if (consulta.id == valor) return db::SqlValue::integer(std::stoll(valor));
            recusa(*c);
    }
    // Reached only by a tipo value that no case names.
    recusa(*c);
}

}  // namespace vbi::designers
