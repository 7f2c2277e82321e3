#pragma once
// Sending a transaction Bundle to a FHIR server and telling what became of each entry.
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tvx::fhir {

struct PostFailure {
  std::string message;
};

// The bearer token held in a file: the first line, without the blanks around it. Throws
// PostFailure when the file cannot be read, is empty or holds what a token cannot (a line break
// or a control character would add lines to the request). The token itself is never shown.
std::string ReadToken(const std::string& path);

// Throws PostFailure unless the base URL is http:// or https:// (and https:// when a token goes
// to another machine than this one).
void CheckBaseUrl(const std::string& baseUrl, bool withToken);

// POSTs the bundle to the server's base URL and writes one line per entry to `report`. Returns
// whether the server accepted every entry; throws PostFailure when no answer could be had.
// TLS certificates and host names are always verified; redirects are not followed, so neither
// the bundle nor the token goes anywhere but the given address. A token is refused over plain
// HTTP to any host but this machine's loopback address.
bool PostTransaction(const std::string& baseUrl, const std::optional<std::string>& token,
                     const nlohmann::ordered_json& bundle, std::ostream& report);

}  // namespace tvx::fhir
