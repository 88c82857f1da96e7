#pragma once
// Pictures analysts upload for cards and table ranges. They are kept in the
// installation's data folder, beside CONFIG.INI ("dados/images"), which
// survives rebuilds and reinstalls, unlike the build's "files" folder; both
// are served under "/files/images/<name>", the installation's pictures first,
// so that no upload ever stands in for one of them.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/config.hpp"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vbi::web {

constexpr size_t kTamanhoMaximoImagem = 4 * 1024 * 1024;

std::filesystem::path pastaImagensEnviadas(const ServerConfig& config);

// The file name an upload is kept under: what follows the last "/" or "\",
// without control characters, leading dots and surrounding blanks; empty when
// nothing is left or it is longer than 200 bytes.
std::string nomeImagemLimpo(std::string_view nome);

// Keeps the picture as "<name>-<hash>.<extension>" and answers that name: the
// cleaned name without its extension, the first 8 hexadecimal digits of the
// contents' SHA-256 (more when another picture already holds those), the
// extension in lower case. The same picture sent again gets the same name and
// file; two different pictures never share one. UserError, with the text the
// analyst reads, for a file that is no accepted picture, too large in bytes or
// in declared pixels (nothing decodes it here), or badly named.
std::string gravaImagemEnviada(const std::filesystem::path& pasta, std::string_view nome, std::string_view bytes, long long pixelsMaximos);

// Answers an uploaded picture by its name (404 when there is none, or the
// name is not one an upload could have been kept under).
bool serveImagemEnviada(const std::filesystem::path& pasta, const std::string& nome, httplib::Response& res);

}  // namespace vbi::web
