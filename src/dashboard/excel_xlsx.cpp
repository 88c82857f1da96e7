/*
 * Writes already fetched rows to an .xlsx workbook through libxlsxwriter. escreveXlsx rejects
 * oversized input, opens the workbook in constant-memory mode and hands it to Escritor. Escritor's
 * constructor adds the worksheet and one plain and one bold number format for each cell kind that
 * has a format code. escreve then fills rows strictly top to bottom: title, header, the records
 * (flat or grouped with subtotals) and the grand total. Every library status passes through anota,
 * and escreveXlsx joins the first failure with the close status, deleting the file when either
 * failed.
 */
#include "dashboard/excel_xlsx.hpp"

#include <xlsxwriter.h>

#include <map>
#include <unordered_map>

#include "widgets/decimal_sum.hpp"

namespace vbi::dashboard {

namespace {

using Somas = std::vector<widgets::SomaDecimal>;

// Holds the worksheet, the formats keyed by cell kind, the next row to write (r_) and the first
// library error; r_ is set in escreve and advanced by linha and totalizacao.
class Escritor {
public:
    Escritor(lxw_workbook* livro, const db::ResultSet& linhas, const std::vector<ColunaExportada>& colunas,
             const TotaisPlanilha& totais)
        : livro_(livro), folha_(workbook_add_worksheet(livro, nullptr)), linhas_(linhas), colunas_(colunas), totais_(totais) {
        negrito_ = workbook_add_format(livro);
        format_set_bold(negrito_);
        for (const ColunaExportada& c : colunas) {
            const std::string codigo = formatoXlsx(c.tipo);
            // Text kinds have an empty code and get no format; a kind already seen is skipped, so
            // two Decimal columns share one format pair.
            if (codigo.empty() || formatos_.count(c.tipo)) continue;
            lxw_format* f = workbook_add_format(livro);
            format_set_num_format(f, codigo.c_str());
            formatos_[c.tipo] = f;
            lxw_format* total = workbook_add_format(livro);
            format_set_num_format(total, codigo.c_str());
            format_set_bold(total);
            formatosTotal_[c.tipo] = total;
        }
    }

    // Widths are set before any cell, then rows go in increasing order and are never revisited, as
    // the constant-memory mode needs since it flushes each finished row.
    void escreve(const std::string& titulo) {
        lxw_format* formatoTitulo = workbook_add_format(livro_);
        format_set_bold(formatoTitulo);
        format_set_font_size(formatoTitulo, 14);
        for (size_t c = 0; c < colunas_.size(); ++c)
            anota(worksheet_set_column(folha_, coluna(c), coluna(c), larguraColuna(colunas_[c]), nullptr));
        anota(worksheet_write_string(folha_, 0, 0, titulo.c_str(), formatoTitulo));
        for (size_t c = 0; c < colunas_.size(); ++c)
            anota(worksheet_write_string(folha_, 1, coluna(c), colunas_[c].titulo.c_str(), negrito_));
        r_ = 2;
        Somas geral(colunas_.size());
        if (totais_.colunaGrupo < 0) {
            for (int i = 0; i < linhas_.size(); ++i) linha(i, 0, geral, nullptr);
        } else {
            // Each group gets a bold row with its value in column A, then its records at outline
            // level 1, then its subtotal when asked.
            for (const auto& [valor, indices] : grupos()) {
                anota(worksheet_write_string(folha_, r_++, 0, valor.c_str(), negrito_));
                Somas doGrupo(colunas_.size());
                for (int i : indices) linha(i, 1, geral, &doGrupo);
                if (totais_.totalGrupo) totalizacao("Subtotal", doGrupo, static_cast<long long>(indices.size()), false);
            }
        }
        if (totais_.totalGeral) totalizacao("Total", geral, linhas_.size(), true);
    }

    lxw_error falha() const { return falha_; }

private:
    static lxw_col_t coluna(size_t c) { return static_cast<lxw_col_t>(c); }
    // Keeps only the first error and later calls still run, so with failures on the third and
    // fifth write falha_ reports the third.
    void anota(lxw_error e) {
        if (falha_ == LXW_NO_ERROR) falha_ = e;
    }
    // A column past the end of soma is not totaled, so an empty vector turns all totals off.
    bool soma(size_t c) const { return c < totais_.soma.size() && totais_.soma[c]; }

    // The groups in the order their first row comes, as the grid shows them.
    std::vector<std::pair<std::string, std::vector<int>>> grupos() const {
        std::vector<std::pair<std::string, std::vector<int>>> lista;
        std::unordered_map<std::string, size_t> posicao;
        for (int i = 0; i < linhas_.size(); ++i) {
            const std::string valor(linhas_.value(i, totais_.colunaGrupo));
            // try_emplace inserts only a new value, pointing it at the next list slot; values A,
            // B, A give [(A,{0,2}), (B,{1})].
            auto [it, novo] = posicao.try_emplace(valor, lista.size());
            if (novo) lista.push_back({valor, {}});
            lista[it->second].second.push_back(i);
        }
        return lista;
    }

    void linha(int i, uint8_t nivel, Somas& geral, Somas* doGrupo) {
        if (nivel > 0) {
            lxw_row_col_options opcoes{};
            opcoes.level = nivel;
            anota(worksheet_set_row_opt(folha_, r_, LXW_DEF_ROW_HEIGHT, nullptr, &opcoes));
        }
        const db::Row row = linhas_.row(i);
        for (size_t c = 0; c < colunas_.size(); ++c) {
            const ColunaExportada& col = colunas_[c];
            // indice addresses the fetched row, which may differ from the exported position c.
            const db::Field valor = row[col.indice];
            if (soma(c)) {
                geral[c].soma(valor.view());
                if (doGrupo) (*doGrupo)[c].soma(valor.view());
            }
            // A NULL leaves the cell blank, but it has already been passed to the sums above.
            if (valor.isNull()) continue;
            switch (col.tipo) {
                case TipoCelula::Inteiro: case TipoCelula::Decimal:
                    anota(worksheet_write_number(folha_, r_, coluna(c), valor.asDouble(), formatos_[col.tipo]));
                    break;
                case TipoCelula::Data: case TipoCelula::Hora: case TipoCelula::DataHora:
                    // Dates become spreadsheet serial days in their format; an unreadable value
                    // falls back to its raw text with no format.
                    if (const std::optional<double> dias = diasPlanilha(valor, col.tipo))
                        anota(worksheet_write_number(folha_, r_, coluna(c), *dias, formatos_[col.tipo]));
                    else
                        anota(worksheet_write_string(folha_, r_, coluna(c), valor.str().c_str(), nullptr));
                    break;
                case TipoCelula::SemRegra:
                    break;  // binary data has no cell form
                default:
                    anota(worksheet_write_string(folha_, r_, coluna(c), valor.str().c_str(), nullptr));
            }
        }
        ++r_;
    }

    // Group subtotals are sums; the grand total counts or averages when the column says so.
    void totalizacao(const char* rotulo, const Somas& somas, long long quantos, bool geral) {
        // The label goes in column A only when A holds no total, so the two never share one cell.
        if (!soma(0)) anota(worksheet_write_string(folha_, r_, 0, rotulo, negrito_));
        for (size_t c = 0; c < colunas_.size(); ++c) {
            if (!soma(c)) continue;
            // Subtotals get an empty type and always sum; only the grand total reads tipoTotal.
            const std::string tipo = geral && c < totais_.tipoTotal.size() ? totais_.tipoTotal[c] : "";
            double valor = 0;
            // operator[] yields nullptr for a text kind, which falls back to plain bold at the
            // write below.
            lxw_format* formato = formatosTotal_[colunas_[c].tipo];
            if (tipo == "CONTADOR") {
                valor = static_cast<double>(quantos);
                // A count is the number of records, NULLs included, shown in the integer format
                // when some column has it.
                formato = formatosTotal_.count(TipoCelula::Inteiro) ? formatosTotal_[TipoCelula::Inteiro] : negrito_;
            } else {
                // The exact decimal text from SomaDecimal becomes a double only here, when it is
                // written.
                valor = std::stod(tipo == "MEDIA" ? somas[c].media(quantos) : somas[c].texto());
            }
            anota(worksheet_write_number(folha_, r_, coluna(c), valor, formato ? formato : negrito_));
        }
        ++r_;
    }

    lxw_workbook* livro_;
    lxw_worksheet* folha_;
    const db::ResultSet& linhas_;
    const std::vector<ColunaExportada>& colunas_;
    const TotaisPlanilha& totais_;
    lxw_format* negrito_ = nullptr;
    std::map<TipoCelula, lxw_format*> formatos_, formatosTotal_;
    lxw_row_t r_ = 0;
    lxw_error falha_ = LXW_NO_ERROR;
};

}  // namespace

bool escreveXlsx(const std::filesystem::path& arquivo, const std::string& titulo, const db::ResultSet& linhas,
                 const std::vector<ColunaExportada>& colunas, std::string& erro, const TotaisPlanilha& totais) {
    if (linhas.size() > kMaxLinhasXlsx || colunas.size() > 16384) {
        erro = "Dados grandes demais para uma planilha: " + std::to_string(linhas.size()) + " linhas.";
        return false;
    }
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;  // rows go to disk as they are written
    lxw_workbook* livro = workbook_new_opt(arquivo.c_str(), &opcoes);
    if (!livro) {
        erro = "Erro ao criar o arquivo " + arquivo.string();
        return false;
    }
    Escritor escritor(livro, linhas, colunas, totais);
    escritor.escreve(titulo);
    lxw_error falha = escritor.falha();
    // Close always runs so the workbook is released, but a writing error takes precedence over its
    // status.
    const lxw_error fechamento = workbook_close(livro);
    if (falha == LXW_NO_ERROR) falha = fechamento;
    if (falha == LXW_NO_ERROR) return true;
    erro = std::string("Erro ao gravar a planilha: ") + lxw_strerror(falha);
    std::error_code ignorado;
    std::filesystem::remove(arquivo, ignorado);
    return false;
}

}  // namespace vbi::dashboard
