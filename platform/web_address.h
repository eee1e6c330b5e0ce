// What counts as an http or https address, for the settings and for the browser opener alike.
//
//   scheme "://" host [":" port] [rest]
//
// The scheme is "http" or "https" in any letter case. The host is a name of letters, digits and
// "-._~" (and UTF-8 bytes, for international names), or an IPv6 address in brackets; no user
// name before it, no percent-escape in it. The port is 1 to 65535. The rest starts at the first
// "/", "?" or "#" and is taken as written. Nowhere a space, a control character or a backslash.
//
//   parseWebAddress("HTTPS://maker.example:8080/a?b")  -> https, maker.example, 8080, "/a?b"
//   parseWebAddress("https://:8080")                   -> nullopt, "it has no host"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct WebAddress {
    std::string scheme;  // "http" or "https"
    std::string host;    // as written; an IPv6 address with its brackets
    int port = 0;        // 0: none given
    std::string rest;    // "" or from the first "/", "?" or "#", as written

    // The address with the scheme in lower case: "https://maker.example:8080/a?b".
    std::string text() const;
};

// nullopt when the text is no http or https address; *problem then says why ("it has no host").
std::optional<WebAddress> parseWebAddress(std::string_view text, std::string* problem = nullptr);

bool isWebAddress(std::string_view text);
// Scheme, host and an optional port, nothing after them: "https://maker.example".
bool isWebOrigin(std::string_view text);

}  // namespace plat
