/*
 * Checks that a byte buffer is a PNG that libpng can decode to its end, reading every row from
 * memory with errors caught. `erroDoPng` creates the libpng structures, `le` feeds them the bytes
 * from a Leitura, and `leTudo` reads under setjmp. `guardaErro` stores libpng's message in the
 * same Leitura and jumps back, so the caller gets that message instead of a crash.
 */
#include "dashboard/png_check.hpp"

#include <algorithm>
#include <csetjmp>
#include <png.h>
#include <vector>

namespace vbi::dashboard {
namespace {

struct Leitura {
    std::string_view bytes;
    size_t posicao = 0;
    std::string erro;
};

void le(png_structp png, png_bytep destino, png_size_t tamanho) {
    auto* leitura = static_cast<Leitura*>(png_get_io_ptr(png));
    // The check subtracts and so cannot overflow. Data that ends too soon raises png_error, which
    // goes through `guardaErro`.
    if (leitura->bytes.size() - leitura->posicao < tamanho) png_error(png, "a imagem termina antes do fim");
    std::copy_n(leitura->bytes.data() + leitura->posicao, tamanho, destino);
    leitura->posicao += tamanho;
}

void guardaErro(png_structp png, png_const_charp mensagem) {
    static_cast<Leitura*>(png_get_error_ptr(png))->erro = mensagem;
    // Jumps back to the setjmp in `leTudo`, which then returns false.
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors make the check fail.
void ignoraAviso(png_structp, png_const_charp) {}

// Everything that setjmp may return to twice lives outside this frame.
bool leTudo(png_structp png, png_infop info, std::vector<png_byte>& linha) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    // An interlaced image is read in several passes, each over every row. A plain image has one
    // pass.
    const int passos = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // One row buffer sized from the updated info is reused for every row.
    linha.resize(png_get_rowbytes(png, info));
    const png_uint_32 altura = png_get_image_height(png, info);
    for (int passo = 0; passo < passos; ++passo)
        for (png_uint_32 y = 0; y < altura; ++y) png_read_row(png, linha.data(), nullptr);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<std::string> erroDoPng(std::string_view bytes) {
    Leitura leitura{.bytes = bytes, .posicao = 0, .erro = {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &leitura, guardaErro, ignoraAviso);
    if (!png) return "não foi possível ler a imagem";
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> linha;
    bool lido = false;
    if (info) {
        png_set_read_fn(png, &leitura, le);
        lido = leTudo(png, info, linha);
    }
    // The structures are freed whether the read succeeded or not; `info` is passed only when it
    // was created.
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (lido) return std::nullopt;
    // A failure without a message, such as a missing info struct, gets the generic text.
    return leitura.erro.empty() ? std::string("não foi possível ler a imagem") : leitura.erro;
}

}  // namespace vbi::dashboard
