#include "transfer/zip_file.hpp"

#include <array>
#include <cstdint>
#include <set>

namespace vbi::transfer {

namespace {

std::uint32_t crc32(const std::string& dados) {
    static const auto tabela = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : dados) c = tabela[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void u16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void u32(std::string& out, std::uint32_t v) {
    u16(out, v & 0xFFFF);
    u16(out, v >> 16);
}

std::string nomeUnico(const std::string& nome, std::set<std::string>& usados) {
    std::string candidato = nome;
    const auto ponto = nome.rfind('.');
    const std::string base = ponto == std::string::npos ? nome : nome.substr(0, ponto);
    const std::string extensao = ponto == std::string::npos ? "" : nome.substr(ponto);
    for (int n = 2; !usados.insert(candidato).second; ++n) candidato = base + " (" + std::to_string(n) + ")" + extensao;
    return candidato;
}

}  // namespace

std::string arquivoZip(const std::vector<EntradaZip>& entradas) {
    constexpr std::uint32_t kUtf8 = 0x0800;  // general-purpose flag: names in UTF-8
    std::string corpo, diretorio;
    std::set<std::string> usados;
    for (const auto& e : entradas) {
        const std::string nome = nomeUnico(e.nome, usados);
        const std::uint32_t crc = crc32(e.conteudo);
        const auto tamanho = static_cast<std::uint32_t>(e.conteudo.size());
        const auto deslocamento = static_cast<std::uint32_t>(corpo.size());
        u32(corpo, 0x04034B50);
        u16(corpo, 20);
        u16(corpo, kUtf8);
        u16(corpo, 0);  // stored
        u16(corpo, 0);
        u16(corpo, 0x21);  // 1980-01-01
        u32(corpo, crc);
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
