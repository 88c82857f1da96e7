/*
 * Builds the stored path of an uploaded picture and turns a stored path into its served address.
 * It splits the path on either slash, drops empty, "." and ".." steps, and percent-encodes each
 * remaining step.
 */
#include "common/image_paths.hpp"

#include <cstdio>

#include "base/compiler_warnings.hpp"

namespace vbi {
namespace {

bool semCodificar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

std::string codificaPasso(const std::string& passo) {
    std::string saida;
    for (const unsigned char c : passo) {
        if (semCodificar(c)) {
            saida += static_cast<char>(c);
        } else {
            char hex[4];
            // Unreserved characters stay as they are; any other byte becomes "%" and two
            // upper-case hex digits, so a blank gives "%20".
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            saida += hex;
        }
    }
    return saida;
}

}  // namespace

std::string caminhoImagem(const std::string& nome) { return "files\\images\\" + nome; }

std::string urlImagem(const std::string& caminho) {
    if (caminho.empty()) return {};
    std::string url;
    std::string passo;
    auto fechaPasso = [&] {
        // "." and ".." are dropped: a stored path never climbs out of "files".
        VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
        if (!passo.empty() && passo != "." && passo != "..") url += "/" + codificaPasso(passo);
        VBI_GCC12_RESTRICT_END
        passo.clear();
    };
    for (const char c : caminho) {
        if (c == '\\' || c == '/') fechaPasso();
        else passo += c;
    }
    // Closes the last step, which no separator ends: "files\images\a b.png" gives
    // "/files/images/a%20b.png".
    fechaPasso();
    return url;
}

}  // namespace vbi
