/*
 * Reads an indicator's item list and its range list from the database and writes either one as
 * JSON text. lista binds the indicator ID to one of the two queries and makes one MembroLista per
 * row, named by its ID_ORDENACAO. For each member it copies the fixed column names of kCamposItem
 * or kCamposFaixa in array order, so every member carries the same fields in the same order.
 * textoLista then writes members and fields by position, which keeps repeated names.
 */
#include "widgets/indicator_lists.hpp"

#include <nlohmann/json.hpp>

#include "common/brazilian_format.hpp"

namespace vbi::widgets {
namespace {

// This array order is the field order textoLista writes for every item.
constexpr const char* kCamposItem[] = {"CAMPO",     "DESC_CAMPO",          "ATIVA_TOTALIZADOR", "TIPO_TOTALIZADOR",
                                       "TIPO_CAMPO", "ATIVA_MEMO",         "ID_INDICADOR",      "TXT_CARD",
                                       "ATIVA_FILTRO_TABELA", "SERIE",     "AGRUPADOR",         "CHART_SERIE_OPOSTA",
                                       "COR_SERIE", "TP_GRAFICO"};
constexpr const char* kCamposFaixa[] = {"CAMPO",    "TIPO",       "VALOR_INI", "VALOR_FIM", "NEGRITO",
                                        "COR_FAIXA", "TIPO_CAMPO", "TXT_IGUAL", "SERIE"};

// N is deduced from the array, so both field tables share one reader.
template <size_t N>
ListaIndicador lista(db::Executor& db, const std::string& sql, const std::string& idIndicador,
                     const char* const (&campos)[N]) {
    db::Query query(sql);
    query.text("ID", idIndicador);
    ListaIndicador out;
    for (const db::Row row : db.open(query)) {
        // ID_ORDENACAO is read from every row, so each query must return it; the range query
        // selects CI.ID_ORDENACAO explicitly.
        MembroLista membro{.nome = row["ID_ORDENACAO"].str(), .campos = {}};
        for (const char* campo : campos) {
            const db::Field valor = row[campo];
            // Only Decimal columns are rewritten by numeroSemFormato; Integer columns, like text,
            // keep str().
            const bool numero = valor.column().kind == db::ColumnKind::Decimal;
            membro.campos.emplace_back(campo, numero ? numeroSemFormato(valor.view()) : valor.str());
        }
        out.push_back(std::move(membro));
    }
    return out;
}

}  // namespace

ListaIndicador carregaItensIndicador(db::Executor& db, const std::string& idIndicador) {
    // The inner join with CONSULTACAMPO on CAMPO drops an item whose column is not a field of the
    // indicator's query.
    return lista(db,
                 "SELECT CI.*, CC.TIPO_CAMPO, CC.DESC_CAMPO FROM CADINDICADOR_ITENS CI, CONSULTACAMPO CC, CADINDICADOR C\n"
                 " WHERE CI.ID_INDICADOR = C.ID AND C.ID_CONSULTA = CC.ID_CONSULTA AND CI.CAMPO = CC.CAMPO\n"
                 " AND CI.ID_INDICADOR = :ID\n"
                 " ORDER BY CI.ID_ORDENACAO, CI.ID",
                 idIndicador, kCamposItem);
}

ListaIndicador carregaFaixasIndicador(db::Executor& db, const std::string& idIndicador) {
    // Ranges are joined to their items through IND.ID_IND_ITENS = CI.ID and ordered by VALOR_INI,
    // then IND.ID.
    return lista(db,
                 "SELECT CI.ID_INDICADOR, CI.CAMPO, IND.*, CC.TIPO_CAMPO, CI.ID_ORDENACAO, CI.SERIE, CI.AGRUPADOR\n"
                 "  FROM IND_ITENS_PARAM IND, CADINDICADOR_ITENS CI, CADINDICADOR CADI, CONSULTACAMPO CC\n"
                 " WHERE IND.ID_IND_ITENS = CI.ID AND CI.ID_INDICADOR = CADI.ID\n"
                 "   AND CADI.ID_CONSULTA = CC.ID_CONSULTA AND CI.CAMPO = CC.CAMPO\n"
                 "   AND CI.ID_INDICADOR = :ID\n"
                 " ORDER BY IND.VALOR_INI, IND.ID",
                 idIndicador, kCamposFaixa);
}

std::string textoLista(const ListaIndicador& lista) {
    std::string out = "{";
    for (const MembroLista& membro : lista) {
        // out starts as "{", so a size above 1 means a member is already written and needs a
        // comma.
        if (out.size() > 1) out += ',';
        // nlohmann::json dump quotes and escapes each name and value. The enclosing object is
        // assembled by hand so repeated names survive; each member is an array holding one object.
        out += nlohmann::json(membro.nome).dump() + ":[{";
        for (size_t i = 0; i < membro.campos.size(); ++i) {
            if (i > 0) out += ',';
            out += nlohmann::json(membro.campos[i].first).dump() + ':' + nlohmann::json(membro.campos[i].second).dump();
        }
        out += "}]";
    }
    return out + "}";
}

}  // namespace vbi::widgets
