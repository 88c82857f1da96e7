/*
 * Builds the text of one dashboard file from the database. exportaPainel reads the dashboard row
 * itself. Through one Coleta it then reads the widgets and filters, the indicators the widgets
 * show with their drill-down chains, those indicators' items and each item's ranges, the queries
 * of indicators and filters with their fields, and every category any of these names. Coleta reads
 * each table's fixed export columns as text rows and sets IDEXPORTA for the chosen mode.
 * TextoExportacao then writes the dashboard's own members followed by one named list per table.
 */
#include "transfer/export_dashboard.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "common/brazilian_format.hpp"
#include "transfer/export_columns.hpp"
#include "transfer/export_text.hpp"

namespace vbi::transfer {

namespace {

// Linear search by column name; a column the row lacks reads as empty text, which numero turns
// into 0.
std::string valor(const Linha& linha, std::string_view coluna) {
    for (const auto& [nome, v] : linha)
        if (nome == coluna) return v;
    return {};
}

// Unlike valor, this gives a reference for editing in place and throws logic_error when the column
// is absent, so every column edited here must be in the table's export list.
std::string& valorRef(Linha& linha, std::string_view coluna) {
    for (auto& [nome, v] : linha)
        if (nome == coluna) return v;
    throw std::logic_error("coluna ausente: " + std::string(coluna));
}

// Empty text counts as 0; any other text goes to std::stoll, which throws on text with no leading
// number.
long long numero(const std::string& texto) { return texto.empty() ? 0 : std::stoll(texto); }

class Coleta {
public:
    Coleta(db::Executor& db, bool exportaId) : db_(db), exportaId_(exportaId) {}

    // Rows of `tabela` matching `condicao` (on alias T, with its :ID bound to `id`), in ID order.
    std::vector<Linha> linhas(std::string_view tabela, const std::string& condicao, long long id) {
        // Values are taken by position, so the SELECT list and t.colunas come from the same
        // TabelaExportada and keep one order.
        const auto& t = tabelaExportada(tabela);
        // condicao must call the row T and may use :ID, the only bound parameter.
        db::Query q("SELECT " + listaColunas(t, "T") + " FROM " + std::string(tabela) + " T WHERE " + condicao +
                    " ORDER BY T.ID");
        q.param("ID", db::SqlValue::integer(id));
        std::vector<Linha> resultado;
        for (const auto row : db_.open(q)) {
            Linha linha;
            for (std::size_t i = 0; i < t.colunas.size(); ++i)
                linha.emplace_back(t.colunas[i], textoCampo(row[static_cast<int>(i)]));
            // Whatever the table stores in IDEXPORTA is replaced: with exportaId a row with ID
            // "57" gets IDEXPORTA "57", otherwise "0", which the importer reads as a request for a
            // copy.
            valorRef(linha, "IDEXPORTA") = exportaId_ ? valor(linha, "ID") : "0";
            resultado.push_back(std::move(linha));
        }
        return resultado;
    }

    std::optional<Linha> porId(std::string_view tabela, long long id) {
        auto rows = linhas(tabela, "T.ID = :ID", id);
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    }

private:
    db::Executor& db_;
    bool exportaId_;
};

// Indicators of the dashboard's widgets, each followed by the chain it drills
// down to. An indicator met again (on the dashboard and as another's target,
// or twice as a target) is written once, at its first place: the importer
// would otherwise copy it twice and give its items to one copy only.
std::vector<Linha> indicadores(db::Executor& db, Coleta& coleta, long long idDashboard) {
    // A real-time filter's widget points at a filter, not at an indicator.
    db::Query q("SELECT DISTINCT DI.ID_INDICADOR FROM DASHINDICADOR DI, CADINDICADOR CI"
                " WHERE DI.ID_INDICADOR = CI.ID AND COALESCE(DI.IND_FILTRO, 0) <> 1"
                " AND DI.ID_DASHBOARD = :ID ORDER BY DI.ID_INDICADOR");
    q.param("ID", db::SqlValue::integer(idDashboard));
    std::vector<Linha> resultado;
    std::set<long long> vistos;
    for (const auto row : db.open(q)) {
        long long id = row[0].asInt();
        // Follows one drill-down chain and stops at ID 0 (no target) or at an ID already written,
        // which also ends a cycle. Example: widgets show 5 and 7, and 5 drills down to 7; row 5
        // writes 5 then 7, and row 7 finds 7 seen and writes nothing.
        while (id != 0 && vistos.insert(id).second) {
            auto linha = coleta.porId("CADINDICADOR", id);
            // A target whose indicator row is gone ends the chain there.
            if (!linha) break;
            auto& drill = valorRef(*linha, "DRILLDOWN");
            if (drill.empty()) drill.assign(1, '0');
            id = numero(valor(*linha, "ID_IND_DRILLDOWN"));
            resultado.push_back(std::move(*linha));
        }
    }
    return resultado;
}

void acrescenta(std::vector<Linha>& destino, std::vector<Linha> origem) {
    for (auto& linha : origem) destino.push_back(std::move(linha));
}

// IDs come in ascending set order; an ID with no row is skipped without a message.
std::vector<Linha> porIds(Coleta& coleta, std::string_view tabela, const std::set<long long>& ids) {
    std::vector<Linha> resultado;
    for (long long id : ids)
        if (auto linha = coleta.porId(tabela, id)) resultado.push_back(std::move(*linha));
    return resultado;
}

// Only "/" is replaced: "Vendas/Norte" becomes "Vendas Norte.txt".
std::string nomeArquivo(std::string descricao) {
    std::replace(descricao.begin(), descricao.end(), '/', ' ');
    return descricao + ".txt";
}

}  // namespace

std::optional<ArquivoPainel> exportaPainel(db::Executor& db, long long idDashboard, bool exportaId) {
    db::Query q("SELECT ID, DESCRICAO, ID_CATEGORIA, TIMER FROM CADDASHBOARD WHERE ID = :ID");
    q.param("ID", db::SqlValue::integer(idDashboard));
    const auto painel = db.open(q);
    if (painel.empty()) throw std::runtime_error("Dashboard " + std::to_string(idDashboard) + " não encontrada");
    const auto raiz = painel.front();

    Coleta coleta(db, exportaId);
    // A place whose card is gone (its filter row or indicator deleted) is
    // left out: the dashboard shows nothing there, and a copy could not point at it.
    auto widgets = coleta.linhas("DASHINDICADOR",
                                 "T.ID_DASHBOARD = :ID AND CASE WHEN COALESCE(T.IND_FILTRO, 0) = 1"
                                 " THEN EXISTS (SELECT 1 FROM DASHFILTROS F WHERE F.ID = T.ID_INDICADOR AND F.ID_DASHBOARD = T.ID_DASHBOARD)"
                                 " ELSE EXISTS (SELECT 1 FROM CADINDICADOR C WHERE C.ID = T.ID_INDICADOR) END",
                                 idDashboard);
    // This is also nullopt when every widget pointed at a deleted card, since the condition above
    // leaves those out.
    if (widgets.empty()) return std::nullopt;
    auto filtros = coleta.linhas("DASHFILTROS", "T.ID_DASHBOARD = :ID", idDashboard);

    // This also holds drill-down targets that no widget shows, so their items, queries and
    // categories are exported too.
    auto inds = indicadores(db, coleta, idDashboard);
    std::vector<Linha> itens, faixas;
    for (const auto& ind : inds) acrescenta(itens, coleta.linhas("CADINDICADOR_ITENS", "T.ID_INDICADOR = :ID", numero(valor(ind, "ID"))));
    // Items follow indicator order and ranges follow item order, each in ID order within its
    // parent.
    for (const auto& item : itens) acrescenta(faixas, coleta.linhas("IND_ITENS_PARAM", "T.ID_IND_ITENS = :ID", numero(valor(item, "ID"))));

    std::set<long long> idsConsultas;
    for (const auto& ind : inds) idsConsultas.insert(numero(valor(ind, "ID_CONSULTA")));
    for (const auto& filtro : filtros)
        if (const auto id = numero(valor(filtro, "ID_CONSULTA")); id != 0) idsConsultas.insert(id);
    auto consultas = porIds(coleta, "CADCONSULTA", idsConsultas);

    std::vector<Linha> campos;
    for (long long id : idsConsultas) acrescenta(campos, coleta.linhas("CONSULTACAMPO", "T.ID_CONSULTA = :ID", id));
    // Fields are gathered query by query; sorting by their own ID puts the whole list in ID order.
    std::stable_sort(campos.begin(), campos.end(),
                     [](const Linha& a, const Linha& b) { return numero(valor(a, "ID")) < numero(valor(b, "ID")); });

    // The set starts with the dashboard's category and merges duplicates from indicators and
    // queries.
    std::set<long long> idsCategorias{raiz["ID_CATEGORIA"].asInt()};
    for (const auto& ind : inds) idsCategorias.insert(numero(valor(ind, "ID_CATEGORIA")));
    for (const auto& consulta : consultas) idsCategorias.insert(numero(valor(consulta, "ID_CATEGORIA")));
    auto categorias = porIds(coleta, "CADCATEGORIA", idsCategorias);

    const std::string id = textoCampo(raiz["ID"]);
    const std::string timer = textoCampo(raiz["TIMER"]);
    TextoExportacao texto;
    texto.membro("ID", id);
    texto.membro("DESCRICAO", raiz["DESCRICAO"].str());
    texto.membro("ID_CATEGORIA", textoCampo(raiz["ID_CATEGORIA"]));
    // An empty TIMER is written as "0".
    texto.membro("TIMER", timer.empty() ? "0" : timer);
    // The dashboard itself follows the same IDEXPORTA rule as the rows Coleta reads.
    texto.membro("IDEXPORTA", exportaId ? id : "0");
    texto.lista("CADCATEGORIA", categorias);
    texto.lista("CADCONSULTA", consultas);
    texto.lista("CONSULTACAMPO", campos);
    texto.lista("CADINDICADOR", inds);
    texto.lista("CADINDICADOR_ITENS", itens);
    texto.lista("IND_ITENS_PARAM", faixas);
    texto.lista("DASHINDICADOR", widgets);
    texto.lista("DASHFILTROS", filtros);
    return ArquivoPainel{raiz["DESCRICAO"].str(), nomeArquivo(raiz["DESCRICAO"].str()), texto.fecha()};
}

}  // namespace vbi::transfer
