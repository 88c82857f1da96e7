/*
 * Writes rows that were already fetched to a BIFF2 .xls file, one length-prefixed record at a
 * time. Grid only stores pointers to the rows and the columns. WriteFile checks the size limits,
 * then escreve emits the records in a fixed order: BOF, two fonts, column widths, number formats,
 * dimensions, header row, data rows, EOF. Each record goes through registro, which checks the
 * stream after writing. An exception from escreve becomes erro(), and the partial file is removed.
 */
#include "dashboard/excel_biff2.hpp"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "base/windows_1252.hpp"

namespace vbi::dashboard {

namespace {

// These are the record type codes that registro writes as the first 16 bits of each record.
enum : uint16_t { kDimensions = 0, kNumber = 3, kLabel = 4, kBof = 9, kEof = 10, kFormat = 30, kColWidth = 36, kFont = 49 };

// The attributes' middle byte: font in the two high bits, format in the six low.
constexpr uint8_t kCabecalho = 0x40;  // font 1 (bold), format 0
constexpr uint8_t kFonte2 = 0x80;

// A format's index is its position in this list, and formatoXls relies on it: Inteiro uses 1
// ("0"), Decimal 2, DataHora 3, Data 4 and Hora 5.
constexpr const char* kFormatos[] = {"Geral", "0", "#.##0,0000", "dd/mm/aaaa hh:mm:ss", "dd/mm/aaaa", "hh:mm:ss"};

void u8(std::string& s, unsigned v) { s += static_cast<char>(v & 0xff); }
// The bytes are little-endian, so 0x1234 is written as 0x34, then 0x12.
void u16(std::string& s, unsigned v) {
    u8(s, v);
    u8(s, v >> 8);
}
void f64(std::string& s, double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) u8(s, static_cast<unsigned>(bits >> (8 * i)));
}
// One length byte and at most 255 bytes of the code page.
void texto(std::string& s, std::string_view utf8) {
    std::string bytes = paraWindows1252(utf8);
    // The cut counts code-page bytes after conversion, because the length must fit in one byte.
    if (bytes.size() > 255) bytes.resize(255);
    u8(s, static_cast<unsigned>(bytes.size()));
    s += bytes;
}
// Writes the row and the column as 16 bits each, then three attribute bytes; only the middle byte
// carries the font and format.
std::string inicioCelula(unsigned linha, int coluna, uint8_t atributo) {
    std::string d;
    u16(d, linha);
    u16(d, static_cast<unsigned>(coluna));
    u8(d, 0);
    u8(d, atributo);
    u8(d, 0);
    return d;
}

uint8_t formatoXls(TipoCelula tipo) {
    switch (tipo) {
        // For example, Decimal gives 0x80 + 2 = 0x82: the kFonte2 font bits and format 2,
        // "#.##0,0000".
        case TipoCelula::Inteiro: return kFonte2 + 1;
        case TipoCelula::Decimal: return kFonte2 + 2;
        case TipoCelula::DataHora: return kFonte2 + 3;
        case TipoCelula::Data: return kFonte2 + 4;
        case TipoCelula::Hora: return kFonte2 + 5;
        default: return 0;
    }
}

}  // namespace

// "dados.csv" becomes "dados.xls", and a name with no extension gets ".xls" appended.
TDataSetToExcel::TDataSetToExcel(const std::filesystem::path& fileName) : FFileName(fileName) {
    FFileName.replace_extension(".xls");
}

void TDataSetToExcel::Grid(const db::ResultSet& linhas, const std::vector<ColunaExportada>& colunas) {
    linhas_ = &linhas;
    colunas_ = &colunas;
}

void TDataSetToExcel::registro(uint16_t tipo, const std::string& dados) {
    std::string cabecalho;
    u16(cabecalho, tipo);
    u16(cabecalho, static_cast<unsigned>(dados.size()));
    FDataFile.write(cabecalho.data(), static_cast<std::streamsize>(cabecalho.size()));
    FDataFile.write(dados.data(), static_cast<std::streamsize>(dados.size()));
    if (!FDataFile) throw std::runtime_error("Erro ao gravar o arquivo " + FFileName.string());
}

void TDataSetToExcel::celula(int coluna, const db::Field& valor, const ColunaExportada& c) {
    switch (c.tipo) {
        // A memo column writes no record, so its cell stays empty.
        case TipoCelula::Memo: return;
        case TipoCelula::SemRegra:
            throw std::runtime_error("Tipo [" + c.nomeTipo + "] do campo [" + c.titulo + "] não foi tratado.");
        case TipoCelula::Rotulo: {
            std::string d = inicioCelula(FRow, coluna, 0);
            texto(d, valor.view());
            registro(kLabel, d);
            return;
        }
        case TipoCelula::Inteiro: case TipoCelula::Decimal: {
            std::string d = inicioCelula(FRow, coluna, formatoXls(c.tipo));
            f64(d, valor.asDouble());
            registro(kNumber, d);
            return;
        }
        case TipoCelula::Data: case TipoCelula::Hora: case TipoCelula::DataHora: {
            const std::optional<double> dias = diasPlanilha(valor, c.tipo);
            if (!dias) {
                // A NULL date leaves the cell empty. Any other value that does not convert aborts
                // the whole file.
                if (valor.isNull()) return;
                throw std::runtime_error("Erro Converter Date: '" + valor.str() + "' não é uma data");
            }
            std::string d = inicioCelula(FRow, coluna, formatoXls(c.tipo));
            f64(d, *dias);
            registro(kNumber, d);
            return;
        }
    }
}

void TDataSetToExcel::escreve() {
    const std::vector<ColunaExportada>& colunas = *colunas_;
    FFieldCount = static_cast<int>(colunas.size());
    FDataFile.open(FFileName, std::ios::binary | std::ios::trunc);
    if (!FDataFile) throw std::runtime_error("Erro ao criar o arquivo " + FFileName.string());

    std::string bof;
    u16(bof, 0);
    u16(bof, 16);
    registro(kBof, bof);
    // Font records are indexed in the order they are written, so the second one (options 1) is the
    // font 1 that kCabecalho names as bold.
    for (unsigned opcoes : {0u, 1u}) {
        std::string fonte;
        u16(fonte, 200);
        u16(fonte, opcoes);
        texto(fonte, "Arial");
        registro(kFont, fonte);
    }
    for (int c = 0; c < FFieldCount; ++c) {
        std::string largura;
        u8(largura, static_cast<unsigned>(c));
        u8(largura, static_cast<unsigned>(c));
        // The width is scaled by 256, so a width of 12 is stored as 3072.
        u16(largura, static_cast<unsigned>(larguraColuna(colunas[c]) * 256));
        registro(kColWidth, largura);
    }
    for (const char* formato : kFormatos) {
        std::string f;
        texto(f, formato);
        registro(kFormat, f);
    }
    std::string dimensoes;
    u16(dimensoes, 0);
    // Rows run from 0 to the record count, because the header is row 0 and records start at row 1.
    // Columns run from 0 to the last column index.
    u16(dimensoes, static_cast<unsigned>(linhas_->size()));
    u16(dimensoes, 0);
    u16(dimensoes, static_cast<unsigned>(FFieldCount - 1));
    registro(kDimensions, dimensoes);

    for (int c = 0; c < FFieldCount; ++c) {
        std::string d = inicioCelula(0, c, kCabecalho);
        texto(d, colunas[c].titulo);
        registro(kLabel, d);
    }
    for (const db::Row linha : *linhas_) {
        // FRow is incremented before the cells are written, so the first record lands on row 1.
        // Under the 65535-row cap it ends at 65535 at most, which fits its 16 bits.
        ++FRow;
        for (int c = 0; c < FFieldCount; ++c) celula(c, linha[colunas[c].indice], colunas[c]);
    }
    registro(kEof, {});
    FDataFile.close();
    // Closing flushes the buffer, so a write error can first show up here.
    if (!FDataFile) throw std::runtime_error("Erro ao gravar o arquivo " + FFileName.string());
}

bool TDataSetToExcel::WriteFile() {
    if (!linhas_ || !colunas_) throw std::logic_error("There is no Grid is vinculated.");
    erro_.clear();
    // FRow is reset so that a second call starts again right under the header.
    FRow = 0;
    // The limits are checked before the file is opened, so no file is created or truncated on
    // refusal.
    if (linhas_->size() > kMaxLinhasXls || colunas_->size() > kMaxColunasXls) {
        erro_ = "O formato .xls comporta até 65.535 linhas e 256 colunas; estes dados têm " +
                std::to_string(linhas_->size()) + " linhas e " + std::to_string(colunas_->size()) +
                " colunas. Exporte para .xlsx.";
        return false;
    }
    try {
        escreve();
        return true;
    } catch (const std::exception& e) {
        erro_ = e.what();
    }
    // A partial file must never reach the user as if it were the data.
    FDataFile.close();
    std::error_code ignorado;
    std::filesystem::remove(FFileName, ignorado);
    return false;
}

}  // namespace vbi::dashboard
