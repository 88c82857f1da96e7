#pragma once
// TTableBI: the indicator's query as a grid: one column per series item, rows
// grouped by a column when asked, group subtotals and grand totals, columns
// of long text, filter boxes that run the query again, and cells coloured and
// made bold by the indicator's ranges. The server writes every text the grid
// shows (values in their display format, totals, cell styles); the browser
// sorts by the raw values it is sent with them, without a new query.
#include <optional>

#include "widgets/widget.hpp"

namespace vbi::widgets {

class TTableBI : public Widget {
public:
    TTableBI(std::string elementId, DefinicaoIndicador definicao, ListaIndicador itens, ListaIndicador faixas,
             QueryIndicador* query);
    const char* tipo() const override { return "table"; }
    web::Library biblioteca() const override { return web::Library::TableWidget; }
    std::string dados() const override;

    // The column's CAMPO when it has a filter box: ATIVA_FILTRO_TABELA ticked,
    // and not the user's own parameter.
    std::optional<std::string> campoFiltravel(int coluna) const;
    // The fields of the columns with filter boxes.
    std::vector<std::string> camposFiltraveis() const;
    // A clicked cell: its column's CAMPO and the value the database holds (as
    // a chart's category is sent); none for a cell that was not sent.
    struct Celula {
        std::string campo;
        std::string valor;
    };
    std::optional<Celula> celula(int linha, int coluna) const;

    // What the grid shows, for a spreadsheet of it: its columns over the rows
    // (`indice` -1 for a column the query no longer returns), the grouping
    // column and which totals it shows.
    struct ColunaMostrada {
        int indice;
        std::string titulo;
        bool soma;               // summed in the group and grand totals
        std::string tipoTotal;   // "SOMA", "CONTADOR" or "MEDIA" for the grand total
    };
    struct Apresentacao {
        std::vector<ColunaMostrada> colunas;
        int colunaGrupo = -1;
        bool totalGrupo = false;
        bool totalGeral = false;
    };
    Apresentacao apresentacao() const;

protected:
    std::string miolo() const override;

private:
    struct Faixa {
        bool igual = false;              // "IGUAL", else "FAIXA"
        std::optional<double> ini, fim;
        bool negrito = false;
        std::string cor;                 // #RRGGBB or empty
        std::string tipoCampo;           // upper case
        std::string textoIgual;          // upper case
    };
    struct Coluna {
        const MembroLista* item;
        std::string campo;
        std::string tipoCampo;           // upper case
        bool soma = false;               // a numeric column with a total
        std::vector<Faixa> faixas;
    };

    std::string estilo(const Coluna& coluna, const db::Field& valor, const std::string& texto) const;
    std::vector<Coluna> colunas_;
    ListaIndicador faixas_;
};

}  // namespace vbi::widgets
