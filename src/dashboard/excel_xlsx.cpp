#include "dashboard/excel_xlsx.hpp"

#include <xlsxwriter.h>

#include <map>

namespace vbi::dashboard {

bool escreveXlsx(const std::filesystem::path& arquivo, const std::string& titulo, const db::ResultSet& linhas,
                 const std::vector<ColunaExportada>& colunas, std::string& erro) {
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
    lxw_worksheet* folha = workbook_add_worksheet(livro, nullptr);
    lxw_format* formatoTitulo = workbook_add_format(livro);
    format_set_bold(formatoTitulo);
    format_set_font_size(formatoTitulo, 14);
    lxw_format* formatoCabecalho = workbook_add_format(livro);
    format_set_bold(formatoCabecalho);
    std::map<TipoCelula, lxw_format*> formatos;
    for (const ColunaExportada& c : colunas) {
        const std::string codigo = formatoXlsx(c.tipo);
        if (codigo.empty() || formatos.count(c.tipo)) continue;
        lxw_format* f = workbook_add_format(livro);
        format_set_num_format(f, codigo.c_str());
        formatos[c.tipo] = f;
    }

    lxw_error falha = LXW_NO_ERROR;
    const auto anota = [&](lxw_error e) {
        if (falha == LXW_NO_ERROR) falha = e;
    };
    for (size_t c = 0; c < colunas.size(); ++c)
        anota(worksheet_set_column(folha, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                   larguraColuna(colunas[c]), nullptr));
    anota(worksheet_write_string(folha, 0, 0, titulo.c_str(), formatoTitulo));
    for (size_t c = 0; c < colunas.size(); ++c)
        anota(worksheet_write_string(folha, 1, static_cast<lxw_col_t>(c), colunas[c].titulo.c_str(), formatoCabecalho));
    lxw_row_t r = 2;
    for (const db::Row linha : linhas) {
        for (size_t c = 0; c < colunas.size(); ++c) {
            const ColunaExportada& coluna = colunas[c];
            const db::Field valor = linha[coluna.indice];
            const auto col = static_cast<lxw_col_t>(c);
            if (valor.isNull()) continue;
            switch (coluna.tipo) {
                case TipoCelula::Inteiro: case TipoCelula::Decimal:
                    anota(worksheet_write_number(folha, r, col, valor.asDouble(), formatos[coluna.tipo]));
                    break;
                case TipoCelula::Data: case TipoCelula::Hora: case TipoCelula::DataHora:
                    if (const std::optional<double> dias = diasPlanilha(valor, coluna.tipo))
                        anota(worksheet_write_number(folha, r, col, *dias, formatos[coluna.tipo]));
                    else
                        anota(worksheet_write_string(folha, r, col, valor.str().c_str(), nullptr));
                    break;
                case TipoCelula::SemRegra:
                    break;  // binary data has no cell form
                default:
                    anota(worksheet_write_string(folha, r, col, valor.str().c_str(), nullptr));
            }
        }
        ++r;
    }
    const lxw_error fechamento = workbook_close(livro);
    if (falha == LXW_NO_ERROR) falha = fechamento;
    if (falha == LXW_NO_ERROR) return true;
    erro = std::string("Erro ao gravar a planilha: ") + lxw_strerror(falha);
    std::error_code ignorado;
    std::filesystem::remove(arquivo, ignorado);
    return false;
}

}  // namespace vbi::dashboard
