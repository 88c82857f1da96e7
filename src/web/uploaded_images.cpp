/*
 * Keeps analysts' uploaded pictures in a folder under names built from the cleaned file name and a
 * SHA-256 digest, and serves them back. gravaImagemEnviada cleans the name, checks the byte size,
 * matches the extension to a raster type whose leading bytes must agree, and checks the declared
 * pixels. It then offers names with 8, then 16, then all digest digits to gravaSeLivre until one
 * is free or already holds these bytes. serveImagemEnviada reads only names that cleaning leaves
 * unchanged and that have a known extension, and sends them with that type's content type.
 */
#include "web/uploaded_images.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <httplib.h>
#include <iterator>
#include <openssl/evp.h>
#include <random>
#include <unistd.h>

#include "base/text.hpp"
#include "base/text_case.hpp"
#include "common/image_size.hpp"
#include "web/errors.hpp"

namespace vbi::web {
namespace {

// Cleaned names longer than this many bytes are refused: nomeImagemLimpo returns empty for them.
constexpr size_t kNomeMaximo = 200;
// Characters of the analyst's name kept in the stored one: with the digest and
// the extension it stays within kNomeMaximo bytes.
constexpr size_t kBaseMaxima = 32;

// An accepted extension (upper case, with its dot), the content type it is served with, and a test
// of the file's leading bytes.
struct TipoRaster {
    std::string_view extensao;
    std::string_view conteudo;
    bool (*confere)(std::string_view bytes);
};

bool comeca(std::string_view bytes, std::string_view prefixo) { return bytes.starts_with(prefixo); }

// ".JPG" and ".JPEG" share one test; the WebP test checks for 12 bytes first, so substr(8, 4)
// stays in range.
constexpr std::array<TipoRaster, 5> kTipos = {{
    {".PNG", "image/png", [](std::string_view b) { return comeca(b, "\x89PNG\r\n\x1a\n"); }},
    {".JPG", "image/jpeg", [](std::string_view b) { return comeca(b, "\xFF\xD8\xFF"); }},
    {".JPEG", "image/jpeg", [](std::string_view b) { return comeca(b, "\xFF\xD8\xFF"); }},
    {".GIF", "image/gif", [](std::string_view b) { return comeca(b, "GIF87a") || comeca(b, "GIF89a"); }},
    {".WEBP", "image/webp", [](std::string_view b) { return b.size() >= 12 && comeca(b, "RIFF") && b.substr(8, 4) == "WEBP"; }},
}};

// Compares in upper case, so "Foto.png" matches ".PNG"; the name must be longer than the
// extension, so ".png" alone has no type.
const TipoRaster* tipoDoNome(const std::string& nome) {
    const std::string maiusculo = maiusculas(nome);
    for (const TipoRaster& tipo : kTipos)
        if (maiusculo.size() > tipo.extensao.size() && maiusculo.ends_with(tipo.extensao)) return &tipo;
    return nullptr;
}

// Reads the whole file; a file that cannot be opened yields an empty string.
std::string textoDoArquivo(const std::filesystem::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two lower-case hex digits per digest byte, high nibble first: a byte 0x3c gives "3c", and
// SHA-256's 32 bytes give 64 digits.
std::string resumoHex(std::string_view bytes) {
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    EVP_Digest(bytes.data(), bytes.size(), resumo, &tamanho, EVP_sha256(), nullptr);
    static constexpr char kDigitos[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < tamanho; ++i) {
        hex += kDigitos[resumo[i] >> 4];
        hex += kDigitos[resumo[i] & 0xF];
    }
    return hex;
}

// Writes the picture under `guardado` unless another file is there; true when
// the name now holds these very bytes (written now or by an earlier upload).
// Written aside and linked in under its name, which fails when the name
// appeared meanwhile: a file is never seen half written nor replaced.
bool gravaSeLivre(const std::filesystem::path& pasta, const std::string& guardado, std::string_view bytes) {
    const std::filesystem::path destino = pasta / guardado;
    // A different picture already under this name makes this false, and the caller tries a longer
    // digest.
    if (std::filesystem::exists(destino)) return textoDoArquivo(destino) == bytes;
    std::random_device aleatorio;
    // The temporary name starts with a dot, which nomeImagemLimpo strips, so serveImagemEnviada
    // never reads it.
    const std::filesystem::path provisorio = pasta / (".envio-" + std::to_string(aleatorio()) + std::to_string(aleatorio()));
    {
        std::ofstream out(provisorio, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::filesystem::remove(provisorio);
            throw UserError("Não foi possível gravar a imagem.");
        }
    }
    const int ligou = ::link(provisorio.c_str(), destino.c_str());
    // errno is kept before remove can change it.
    const int erro = errno;
    std::filesystem::remove(provisorio);
    if (ligou == 0) return true;
    if (erro != EEXIST) throw UserError("Não foi possível gravar a imagem.");
    return textoDoArquivo(destino) == bytes;
}

}  // namespace

std::filesystem::path pastaImagensEnviadas(const ServerConfig& config) { return config.dataFolder / "dados" / "images"; }

std::string nomeImagemLimpo(std::string_view nome) {
    // Only the last path component counts: "C:\fotos\a.png" becomes "a.png".
    if (const size_t barra = nome.find_last_of("/\\"); barra != std::string_view::npos) nome.remove_prefix(barra + 1);
    std::string limpo;
    for (const char c : nome)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) limpo += c;
    // Leading dots go too: no hidden file, no "." or "..".
    const size_t inicio = limpo.find_first_not_of(" .");
    if (inicio == std::string::npos) return {};
    // Trailing spaces go as well: " ..foto.png  " becomes "foto.png".
    limpo = limpo.substr(inicio, limpo.find_last_not_of(' ') - inicio + 1);
    return limpo.size() > kNomeMaximo ? std::string() : limpo;
}

std::string gravaImagemEnviada(const std::filesystem::path& pasta, std::string_view nome, std::string_view bytes, long long pixelsMaximos) {
    const std::string limpo = nomeImagemLimpo(nome);
    if (limpo.empty()) throw UserError("Nome de arquivo inválido.");
    if (bytes.size() > kTamanhoMaximoImagem) throw UserError("A imagem passa de 4 MB.");
    const TipoRaster* tipo = tipoDoNome(limpo);
    if (!tipo || !tipo->confere(bytes)) throw UserError("Envie uma imagem PNG, JPEG, GIF ou WebP.");
    if (const std::optional<std::string> recusa = recusaTamanhoImagem(bytes, pixelsMaximos)) throw UserError(*recusa);
    std::filesystem::create_directories(pasta);
    // "Logo.PNG" gives base "Logo" and extension ".png", stored as "Logo-" followed by 8 digest
    // digits and ".png".
    const std::string base = cortaTexto(limpo.substr(0, limpo.size() - tipo->extensao.size()), kBaseMaxima);
    std::string extensao(tipo->extensao);
    std::transform(extensao.begin(), extensao.end(), extensao.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string resumo = resumoHex(bytes);
    // A longer part of the digest only when another picture holds the short one.
    for (const size_t digitos : {size_t{8}, size_t{16}, resumo.size()}) {
        const std::string guardado = base + "-" + resumo.substr(0, digitos) + extensao;
        if (gravaSeLivre(pasta, guardado, bytes)) return guardado;
    }
    // Reached only when even the full-digest name holds other bytes.
    throw UserError("Não foi possível gravar a imagem.");
}

bool serveImagemEnviada(const std::filesystem::path& pasta, const std::string& nome, httplib::Response& res) {
    // A name that cleaning would change (a slash, a control character, a leading dot) is refused,
    // so only plain names inside the folder are read.
    if (nome.empty() || nomeImagemLimpo(nome) != nome) return false;
    const TipoRaster* tipo = tipoDoNome(nome);
    const std::filesystem::path arquivo = pasta / nome;
    std::error_code erro;
    if (!tipo || !std::filesystem::is_regular_file(arquivo, erro)) return false;
    res.set_content(textoDoArquivo(arquivo), std::string(tipo->conteudo));
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-cache");
    return true;
}

}  // namespace vbi::web
