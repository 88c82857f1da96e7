/*
 * Builds an in-memory ZIP archive of stored, uncompressed entries. Each entry's name is cleaned by
 * nomeSeguro and made distinct by nomeUnico, and its checksum comes from crc32. arquivoZip writes
 * a local header and the data of each entry into one buffer while collecting the matching
 * central-directory records in another. It then appends that directory and the end record. One
 * names set spans the whole loop, so names are unique across the entire archive.
 */
#include "transfer/zip_file.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <string_view>

#include "base/text_case.hpp"

namespace vbi::transfer {

namespace {

std::uint32_t crc32(const std::string& dados) {
    // The 256-entry lookup table is built once, on the first call, and reused afterwards; each
    // slot holds its byte value run through eight shift-and-xor steps.
    static const auto tabela = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register starts at all ones and is inverted at the end, so an empty string gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : dados) c = tabela[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Little-endian, low byte first, as the ZIP format stores its numbers; u32 writes two u16 halves,
// low half first.
void u16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void u32(std::string& out, std::uint32_t v) {
    u16(out, v & 0xFFFF);
    u16(out, v >> 16);
}

// Windows' reserved device names, which stay devices whatever the extension.
bool nomeDeDispositivo(const std::string& raiz) {
    static const std::set<std::string> kDispositivos = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                                        "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                                        "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    // Trailing blanks are cut before the lookup, so "con " counts as CON; the name goes through
    // maiusculas because the set is in upper case.
    return kDispositivos.contains(maiusculas(raiz.substr(0, raiz.find_last_not_of(' ') + 1)));
}

std::string nomeSeguro(const std::string& nome) {
    std::string seguro;
    for (const char c : nome) {
        const auto byte = static_cast<unsigned char>(c);
        seguro += byte < 0x20 || byte == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ? '_' : c;
    }
    // Leading dots make hidden files or climb ("..\x"); Windows drops trailing dots and blanks.
    const size_t inicio = seguro.find_first_not_of(". ");
    const size_t fim = seguro.find_last_not_of(". ");
    // Example: "../a:b." becomes ".._a_b." after the replacement above, then "_a_b" once the outer
    // dots are trimmed; a name made only of dots and blanks becomes empty.
    seguro = inicio == std::string::npos ? std::string() : seguro.substr(inicio, fim - inicio + 1);
    // Only the part before the first dot is checked, so "nul.txt" becomes "_nul.txt"; an empty
    // name becomes "_".
    if (seguro.empty() || nomeDeDispositivo(seguro.substr(0, seguro.find('.')))) seguro = "_" + seguro;
    return seguro;
}

std::string nomeUnico(const std::string& nome, std::set<std::string>& usados) {
    std::string candidato = nome;
    const auto ponto = nome.rfind('.');
    const std::string base = ponto == std::string::npos ? nome : nome.substr(0, ponto);
    const std::string extensao = ponto == std::string::npos ? "" : nome.substr(ponto);
    // Each taken name is kept through maiusculas, so "a.txt" followed by "A.TXT" yields "A
    // (2).TXT"; the split is at the last dot, so "rel.v1.csv" numbers as "rel.v1 (2).csv", and a
    // name with no dot gets the suffix at its end.
    for (int n = 2; !usados.insert(maiusculas(candidato)).second; ++n) candidato = base + " (" + std::to_string(n) + ")" + extensao;
    return candidato;
}

}  // namespace

std::string arquivoZip(const std::vector<EntradaZip>& entradas) {
    constexpr std::uint32_t kUtf8 = 0x0800;  // general-purpose flag: names in UTF-8
    std::string corpo, diretorio;
    std::set<std::string> usados;
    for (const auto& e : entradas) {
        const std::string nome = nomeUnico(nomeSeguro(e.nome), usados);
        const std::uint32_t crc = crc32(e.conteudo);
        const auto tamanho = static_cast<std::uint32_t>(e.conteudo.size());
        // Taken before the local header is written, because the central record below must point at
        // that header's start.
        const auto deslocamento = static_cast<std::uint32_t>(corpo.size());
        u32(corpo, 0x04034B50);
        u16(corpo, 20);
        u16(corpo, kUtf8);
        u16(corpo, 0);  // stored
        u16(corpo, 0);
        u16(corpo, 0x21);  // 1980-01-01
        u32(corpo, crc);
        // Compressed and uncompressed sizes are equal because nothing is compressed.
        u32(corpo, tamanho);
        u32(corpo, tamanho);
        u16(corpo, static_cast<std::uint32_t>(nome.size()));
        u16(corpo, 0);
        corpo += nome;
        corpo += e.conteudo;

        u32(diretorio, 0x02014B50);
        u16(diretorio, 20);
        u16(diretorio, 20);
        u16(diretorio, kUtf8);
        u16(diretorio, 0);
        u16(diretorio, 0);
        u16(diretorio, 0x21);
        u32(diretorio, crc);
        u32(diretorio, tamanho);
        u32(diretorio, tamanho);
        u16(diretorio, static_cast<std::uint32_t>(nome.size()));
        u16(diretorio, 0);
        u16(diretorio, 0);
        u16(diretorio, 0);
        u16(diretorio, 0);
        u32(diretorio, 0);
        u32(diretorio, deslocamento);
        diretorio += nome;
    }
    // The central directory follows the last entry's data; its offset and size go into the end
    // record.
    const auto inicioDiretorio = static_cast<std::uint32_t>(corpo.size());
    corpo += diretorio;
    u32(corpo, 0x06054B50);
    u16(corpo, 0);
    u16(corpo, 0);
    u16(corpo, static_cast<std::uint32_t>(entradas.size()));
    u16(corpo, static_cast<std::uint32_t>(entradas.size()));
    u32(corpo, static_cast<std::uint32_t>(diretorio.size()));
    u32(corpo, inicioDiretorio);
    u16(corpo, 0);
    return corpo;
}

}  // namespace vbi::transfer
