#pragma once
// Header texts of an outgoing message: non-ASCII words encoded for the wire,
// line breaks removed so a value cannot add headers of its own.
#include <string>
#include <string_view>

namespace vbi::notifications {

// The value as is when plain ASCII, otherwise as RFC 2047 UTF-8 encoded words.
std::string cabecalhoCodificado(std::string_view value);

// `"Display Name" <address>` (the name encoded when needed); only the address
// when the name is empty.
std::string enderecoComNome(std::string_view nome, std::string_view endereco);

// "<address>", as the SMTP envelope and the headers write it.
std::string enderecoEnvelope(std::string_view endereco);

// The date header value for now, in RFC 5322 form.
std::string dataCabecalho();

// CR and LF replaced by spaces.
std::string semQuebras(std::string_view value);

}  // namespace vbi::notifications
