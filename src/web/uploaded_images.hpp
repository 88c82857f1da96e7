#pragma once
// Pictures analysts upload for cards and table ranges. They are kept in the
// installation's data folder, beside CONFIG.INI ("dados/images"), which
// survives rebuilds and reinstalls, unlike the build's "files" folder; both
// are served under "/files/images/<name>", the data folder first.
#include <filesystem>
#include <optional>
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

// The content type of a raster picture (PNG, JPEG, GIF, WebP) whose bytes
// begin as its extension says; nothing for any other file.
std::optional<std::string> tipoDaImagem(const std::string& nome, std::string_view bytes);

// Keeps the picture under its cleaned name and answers that name. A name
// already there keeps its file: the upload is not written. UserError, with the
// text the analyst reads, for a file that is no accepted picture, too large,
// or badly named.
std::string gravaImagemEnviada(const std::filesystem::path& pasta, std::string_view nome, std::string_view bytes);

// Answers an uploaded picture by its name (404 when there is none, or the
// name is not one an upload could have been kept under).
bool serveImagemEnviada(const std::filesystem::path& pasta, const std::string& nome, httplib::Response& res);

}  // namespace vbi::web
