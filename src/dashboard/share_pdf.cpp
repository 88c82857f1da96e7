/*
 * Draws the shared dashboard as one A4 landscape PDF page with libharu. The page has a header with
 * the product name and print time, the title and filter summary, the captured image scaled into a
 * fixed box, and a footer. Text arrives as UTF-8 and is converted to Windows-1252 bytes for the
 * WinAnsiEncoding Helvetica fonts. The registraErro callback collects libharu errors into an Erros
 * object, and confere turns them into exceptions after each group of calls. A unique_ptr frees the
 * document on every path.
 */
#include "dashboard/share_pdf.hpp"

#include <hpdf.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "dashboard/png_check.hpp"

namespace vbi::dashboard {
namespace {

// The layout is given in screen units (1/96 inch); the PDF counts points (1/72 inch).
constexpr float pontos(double unidades) { return static_cast<float>(unidades * 72.0 / 96.0); }
// 3 × 72 / 25.4 ≈ 8.50 points.
constexpr float kMargem = 3.0f * 72.0f / 25.4f;  // 3 mm
constexpr float kCabecalho = pontos(79.37);
constexpr float kRodape = pontos(22.68);
// The box is 824.88 × 350.59 points. With two margins of 8.50, its width fills the 841.89-point
// width of a landscape A4 page.
constexpr float kLarguraImagem = pontos(1099.84);
constexpr float kAlturaImagem = pontos(467.45);
constexpr float kBloco = pontos(531.70);
constexpr float kCinza = 0.45f;

// libharu reports through a callback; the first error is kept and raised after the call.
struct Erros {
    HPDF_STATUS codigo = HPDF_OK;
    HPDF_STATUS detalhe = 0;
};

void registraErro(HPDF_STATUS codigo, HPDF_STATUS detalhe, void* dados) {
    auto* erros = static_cast<Erros*>(dados);
    // Later errors are ignored, so the code reported is the first one raised during the call.
    if (erros->codigo == HPDF_OK) {
        erros->codigo = codigo;
        erros->detalhe = detalhe;
    }
}

void confere(const Erros& erros, const char* passo) {
    if (erros.codigo == HPDF_OK) return;
    char texto[96];
    // snprintf cuts a longer message to fit the 96-byte buffer instead of overflowing it.
    std::snprintf(texto, sizeof texto, "%s (libharu 0x%04X/%u)", passo, static_cast<unsigned>(erros.codigo),
                  static_cast<unsigned>(erros.detalhe));
    throw std::runtime_error(texto);
}

// Characters of the code page above 0x7F that are not at their Unicode place.
constexpr std::pair<char32_t, unsigned char> kEspeciais[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
    {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
    {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
    {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

unsigned char byteWindows(char32_t c) {
    // Code points below 0x80, and from 0xA0 to 0xFF, have the same byte in the code page. Those in
    // kEspeciais map through the table, and anything else, such as emoji, becomes '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (const auto& [unicode, byte] : kEspeciais)
        if (unicode == c) return byte;
    return '?';
}

}  // namespace

std::optional<TipoImagem> tipoImagem(std::string_view bytes) {
    // Only the leading signature is checked; each test also needs at least one byte past it.
    if (bytes.size() > 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return TipoImagem::Jpeg;
    if (bytes.size() > 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1A\n") return TipoImagem::Png;
    return std::nullopt;
}

std::string paraWindows1252(std::string_view utf8) {
    std::string saida;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // Example: "ç" is C3 A7. C3 gives one extra byte and payload C3 & 0x1F = 0x03; then (0x03
        // << 6) | (0xA7 & 0x3F) = 0xE7, written as byte 0xE7.
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // An invalid lead byte, a stray continuation byte, or a sequence cut off at the end gives
        // one '?' and moves one byte, so the following bytes are read again on their own.
        if (extra < 0 || i + extra >= utf8.size()) {
            saida += '?';
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
        bool valido = true;
        for (int k = 1; k <= extra; ++k) {
            const auto seguinte = static_cast<unsigned char>(utf8[i + k]);
            if ((seguinte & 0xC0) != 0x80) valido = false;
            c = (c << 6) | (seguinte & 0x3F);
        }
        if (!valido) {
            saida += '?';
            ++i;
            continue;
        }
        saida += static_cast<char>(byteWindows(c));
        i += extra + 1;
    }
    return saida;
}

void gravaPdfCompartilhado(const PaginaCompartilhada& pagina, const std::filesystem::path& arquivo) {
    // The type is checked again here, and a PNG goes through erroDoPng, before libharu reads the
    // bytes.
    const std::optional<TipoImagem> tipo = tipoImagem(pagina.imagem);
    if (!tipo) throw std::runtime_error("a imagem capturada não é JPEG nem PNG");
    if (*tipo == TipoImagem::Png)
        if (const std::optional<std::string> erro = erroDoPng(pagina.imagem))
            throw std::runtime_error("a imagem capturada não pôde ser lida: " + *erro);
    Erros erros;
    // HPDF_Free runs on every exit, including the throws from confere.
    const std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, decltype(&HPDF_Free)> doc(HPDF_New(registraErro, &erros), &HPDF_Free);
    if (!doc) throw std::runtime_error("não foi possível iniciar o PDF");
    HPDF_Doc pdf = doc.get();
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, "VeltrimaxBI");
    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_LANDSCAPE);
    const float largura = HPDF_Page_GetWidth(page);
    const float altura = HPDF_Page_GetHeight(page);
    // WinAnsiEncoding: the Portuguese accents are in it, the standard fonts draw them.
    HPDF_Font normal = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
    HPDF_Font negrito = HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding");
    HPDF_Image imagem = *tipo == TipoImagem::Jpeg
                            ? HPDF_LoadJpegImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE*>(pagina.imagem.data()),
                                                        static_cast<HPDF_UINT>(pagina.imagem.size()))
                            : HPDF_LoadPngImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE*>(pagina.imagem.data()),
                                                       static_cast<HPDF_UINT>(pagina.imagem.size()));
    // Load failures arrive only through the callback, so they are checked right after loading.
    confere(erros, "a imagem capturada não pôde ser lida");

    // The whole page is filled first, so the text and image are drawn over the background.
    HPDF_Page_SetRGBFill(page, 244 / 255.0f, 246 / 255.0f, 249 / 255.0f);
    HPDF_Page_Rectangle(page, 0, 0, largura, altura);
    HPDF_Page_Fill(page);

    const float esquerda = kMargem, direita = largura - kMargem, topo = altura - kMargem;
    const auto texto = [&](HPDF_Font fonte, double pixels, float x, float linhaTopo, const std::string& utf8, bool aDireita) {
        const float tamanho = pontos(pixels);
        const std::string bytes = paraWindows1252(utf8);
        HPDF_Page_SetFontAndSize(page, fonte, tamanho);
        const float w = HPDF_Page_TextWidth(page, bytes.c_str());
        HPDF_Page_BeginText(page);
        // The baseline is one font size below linhaTopo (13 units give 9.75 points). Right-aligned
        // text ends at x, measured with the converted bytes.
        HPDF_Page_TextOut(page, aDireita ? x - w : x, linhaTopo - tamanho, bytes.c_str());
        HPDF_Page_EndText(page);
    };
    HPDF_Page_SetGrayFill(page, kCinza);
    texto(negrito, 13, esquerda, topo, "VeltrimaxBI", false);
    texto(normal, 13, direita, topo, pagina.impressoEm, true);

    // bloco ≈ 595.28 − 8.50 − 59.53 = 527.25 points.
    const float bloco = topo - kCabecalho;
    texto(normal, 19, esquerda, bloco - pontos(6.34), pagina.titulo, false);
    texto(normal, 16, esquerda, bloco - pontos(36.02), pagina.filtro, false);
    // The picture sits at the bottom of its block, scaled into its box with its proportions kept.
    const float iw = static_cast<float>(HPDF_Image_GetWidth(imagem)), ih = static_cast<float>(HPDF_Image_GetHeight(imagem));
    // Example: a 1920×1080 capture gives min(824.88/1920, 350.59/1080) ≈ 0.3246. It is drawn at
    // 623.3 × 350.6, centred with ≈ 100.8 points on each side.
    const float escala = std::min(kLarguraImagem / iw, kAlturaImagem / ih);
    const float w = iw * escala, h = ih * escala;
    // PDF places an image by its lower-left corner, so y = bloco − kBloco ≈ 128.5 points is the
    // image's bottom, and it rises by h from there.
    HPDF_Page_DrawImage(page, imagem, esquerda + (kLarguraImagem - w) / 2, bloco - kBloco, w, h);

    // The baseline lands at 8.50 + 17.01 − 9.75 ≈ 15.76 points above the page's bottom edge.
    texto(negrito, 13, esquerda, kMargem + kRodape, "Desenvolvido por Veltrimax - Inteligência em agronegócio.", false);
    confere(erros, "o PDF não pôde ser desenhado");
    HPDF_SaveToFile(pdf, arquivo.c_str());
    // Write errors also come only through the callback, so this check is what tells the caller the
    // file was not written.
    confere(erros, "o PDF não pôde ser gravado");
}

}  // namespace vbi::dashboard
