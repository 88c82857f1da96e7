#pragma once
// The columns of a dashboard's filter rows that the analyst edits in the
// filter configuration, and what each accepts: a value the browser sends is
// taken only when the window could have offered it.
#include <string>
#include <vector>

#include "database/executor.hpp"
#include "database/sql_value.hpp"

namespace vbi::designers {

enum class TipoColuna {
    Texto,     // free text up to `tamanho` characters
    Consulta,  // a filter query (CADCONSULTA with FILTRO = 1), or none
    Lista,     // one of `opcoes`, or none
    Marca,     // a check box: "1" or "0", written at once
};

struct ColunaFiltro {
    std::string nome;
    TipoColuna tipo;
    size_t tamanho = 0;
    std::vector<std::string> opcoes;
};

const std::vector<ColunaFiltro>& colunasFiltro();

// The filter queries the "Consulta" column offers: ID and DESCRICAO.
struct ConsultaFiltro {
    std::string id, descricao;
};
std::vector<ConsultaFiltro> consultasDeFiltro(db::Executor& db);

// The value to write into `coluna`, checked against what that column offers;
// web::UserError when the column is not one the analyst edits or the value is
// not one it takes.
db::SqlValue valorDaColuna(db::Executor& db, const std::string& coluna, const std::string& valor);
// True for the check-box columns.
bool colunaDeMarca(const std::string& coluna);

}  // namespace vbi::designers
