/*
 * Splits a text into scheme, host, port and rest, refusing it at the first rule it breaks. The
 * parser cuts out the authority, the part between "://" and the path, then hands its pieces to
 * small checkers that report failure as an empty string, false or 0. The yes-or-no questions run
 * the same parser, so they cannot disagree with it. No state is kept between calls.
 */
#include "platform/web_address.h"

#include <arpa/inet.h>

#include <algorithm>

namespace plat {

namespace {

bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A letter-case-blind match of "http" or "https"; the lower-case name, or "" for neither.
std::string schemeOf(std::string_view s) {
    std::string lower;
    for (unsigned char c : s) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "http" || lower == "https" ? lower : std::string();
}

bool isHostName(std::string_view host) {
    // An empty host passes this loop, so the parser tests for that itself.
    for (unsigned char c : host)
        if (!isAsciiAlnum(c) && c != '-' && c != '.' && c != '_' && c != '~' && c < 0x80) return false;
    return true;
}

bool isIpv6(std::string_view inner) {
    in6_addr address{};
    // inet_pton needs a terminated string, hence the copy; the parser has already refused NUL
    // bytes, so the copy cannot end early.
    return ::inet_pton(AF_INET6, std::string(inner).c_str(), &address) == 1;
}

// "1" to "65535"; 0 for anything else.
int portOf(std::string_view s) {
    // Five digits at most keep the sum within 99999, so it cannot overflow. Leading zeros count:
    // "00080" gives 80, "000080" gives 0.
    if (s.empty() || s.size() > 5) return 0;
    int port = 0;
    for (unsigned char c : s) {
        if (c < '0' || c > '9') return 0;
        port = port * 10 + (c - '0');
    }
    return port <= 65535 ? port : 0;
}

}  // namespace

std::string WebAddress::text() const {
    std::string out = scheme + "://" + host;
    if (port) out.append(":").append(std::to_string(port));
    return out.append(rest);
}

std::optional<WebAddress> parseWebAddress(std::string_view text, std::string* problem) {
    auto no = [problem](const char* why) -> std::optional<WebAddress> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    WebAddress a;
    const size_t colonSlashes = text.find("://");
    if (colonSlashes != std::string_view::npos) a.scheme = schemeOf(text.substr(0, colonSlashes));
    if (a.scheme.empty()) return no("it does not start with http:// or https://");
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f || c == '\\') return no("it holds a space, a control character or a backslash");

    const size_t hostStart = colonSlashes + 3;
    // Without a path, query or fragment the search gives npos, which min turns into the end of the
    // text.
    const size_t authorityEnd = std::min(text.find_first_of("/?#", hostStart), text.size());
    const std::string_view authority = text.substr(hostStart, authorityEnd - hostStart);
    a.rest = std::string(text.substr(authorityEnd));
    // Only the authority is searched, so an "@" in the path or query is allowed.
    if (authority.find('@') != std::string_view::npos) return no("it names a user before the host");

    std::string_view afterHost;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos || !isIpv6(authority.substr(1, close - 1)))
            return no("its host is no IPv6 address in brackets");
        a.host = std::string(authority.substr(0, close + 1));
        // "[::1]:80" leaves ":80" here.
        afterHost = authority.substr(close + 1);
        if (!afterHost.empty() && afterHost[0] != ':') return no("it has something between the host and the path");
    } else {
        const size_t colon = authority.find(':');
        a.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) afterHost = authority.substr(colon);
        if (a.host.find('%') != std::string::npos) return no("its host holds a percent-escape");
        if (!isHostName(a.host)) return no("its host holds a character that no host name has");
    }
    if (a.host.empty()) return no("it has no host");
    if (!afterHost.empty()) {
        a.port = portOf(afterHost.substr(1));
        if (a.port == 0) return no("its port is not a number from 1 to 65535");
    }
    return a;
}

bool isWebAddress(std::string_view text) { return parseWebAddress(text).has_value(); }

bool isWebOrigin(std::string_view text) {
    const auto a = parseWebAddress(text);
    return a && a->rest.empty();
}

}  // namespace plat
