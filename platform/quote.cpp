/*
 * Makes outside text fit a one-line message, either escaped as a JSON string or with its control
 * characters blanked.
 */
#include "platform/quote.h"

#include <nlohmann/json.hpp>

namespace plat {

std::string quoteForMessage(std::string_view text, size_t maxBytes) {
    // With maxBytes 2, the 3 bytes of "aé" would be cut inside the é, so keep steps back to 1.
    size_t keep = std::min(text.size(), maxBytes);
    // Cut before a UTF-8 continuation byte rather than inside a character.
    while (keep < text.size() && keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xc0) == 0x80) --keep;
    // Replacing malformed UTF-8 keeps dump() from throwing on arbitrary bytes.
    std::string quoted = nlohmann::json(std::string(text.substr(0, keep)))
                             .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    if (keep < text.size()) quoted += "... (" + std::to_string(text.size()) + " bytes)";
    return quoted;
}

std::string quotePath(const std::filesystem::path& file) { return quoteForMessage(file.string(), 4096); }

std::string oneLine(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace plat
