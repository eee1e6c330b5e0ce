/*
 * Parses the catalogue with pugixml, turns down text without exactly one root element, and walks
 * the "ads" and "miniads" sections with the same device and category filters. Matches are taken in
 * document order and later ones overwrite earlier ones. The strings are copied into the result, so
 * nothing in it depends on the parsed document.
 */
#include "promo/PromoCatalogue.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Keeps a missing attribute apart from an empty one: LINK="" gives an empty string, no LINK gives
// nullopt.
std::optional<std::string> attr(const pugi::xml_node& n, const char* name) {
    const pugi::xml_attribute a = n.attribute(name);
    if (!a) return std::nullopt;
    return std::string(a.value());
}

bool equals(const pugi::xml_node& n, const char* name, const std::string& want) {
    const pugi::xml_attribute a = n.attribute(name);
    return a && want == a.value();
}

// Changes ASCII letters only and leaves other bytes alone, so UTF-8 text stays intact and the
// locale has no say.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The passing images of one category.
std::vector<PromoImage> passingImages(const pugi::xml_node& cat, const std::string& ownId) {
    std::vector<PromoImage> out;
    for (pugi::xml_node image = cat.child("image"); image; image = image.next_sibling("image")) {
        PromoImage img{attr(image, "ID"), attr(image, "URL"), attr(image, "LINK")};
        // ownId must already be in lower case, as only the image's side is lowered here. An image
        // without an ID is kept.
        if (img.ID && lower(*img.ID) == ownId) continue;
        out.push_back(std::move(img));
    }
    return out;
}

// Both attributes must be present and match exactly; ACTIVE="TRUE" does not pass.
bool entryPasses(const pugi::xml_node& ad, const PromoFilter& f) {
    return equals(ad, "TYPE", f.device) && equals(ad, "ACTIVE", "true");
}

}  // namespace

int32_t promoDelay(const std::optional<std::string>& text) {
    if (!text) return 0;
    std::string_view s = *text;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    if (s.empty()) return 0;
    double value = 0;
    bool negative = false;
    // The sign is taken off first because from_chars accepts no leading plus. "-2.7" is read as
    // 2.7, negated, and cut to -2.
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        uint64_t v = 0;
        auto [end, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), v, 16);
        // Leftover characters reject the whole text: "0x1F" gives 31, "0x1G" gives 0.
        if (end != s.data() + s.size()) return 0;
        // Too many hexadecimal digits count as infinity, which the clamp below turns into
        // 2147483647.
        value = ec == std::errc::result_out_of_range ? std::numeric_limits<double>::infinity() : static_cast<double>(v);
    } else {
        // Demanding a digit or point here keeps out "inf", "nan" and a second sign, as in "--5".
        if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.')) return 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        if (end != s.data() + s.size()) return 0;
        // from_chars leaves value untouched when out of range, so strtod tells the two cases
        // apart: "1e999" ends at the upper limit, "1e-999" at 0.
        if (ec == std::errc::result_out_of_range) value = std::strtod(std::string(s).c_str(), nullptr);  // 0 or ±huge
    }
    if (negative) value = -value;
    if (std::isnan(value)) return 0;
    value = std::trunc(value);
    // The clamp must come before the cast, because converting a double outside the int32_t range
    // is undefined.
    value = std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                       static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(value);
}

std::optional<PromoCatalogue> readPromoCatalogue(std::string_view xml, const PromoFilter& filter) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) return std::nullopt;
    // One document element, and beside it nothing but declarations, comments and instructions.
    pugi::xml_node root;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) {
            // pugixml accepts "<a/><b/>" without an error, so a second root has to be caught here.
            if (root) return std::nullopt;
            root = n;
        } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            return std::nullopt;
        }
    }
    if (!root) return std::nullopt;

    const std::string ownId = lower(filter.trackId);
    PromoCatalogue c;
    for (pugi::xml_node ads = root.child("ads"); ads; ads = ads.next_sibling("ads"))
        for (pugi::xml_node ad = ads.child("ad"); ad; ad = ad.next_sibling("ad")) {
            if (!entryPasses(ad, filter)) continue;
            for (pugi::xml_node cat = ad.child("cat"); cat; cat = cat.next_sibling("cat")) {
                if (!equals(cat, "NAME", filter.category)) continue;
                // Two passing categories with three images and then none leave the flag true and
                // the list empty.
                c.panelListSet = true;
                c.images = passingImages(cat, ownId);  // a later category replaces the list
            }
        }
    for (pugi::xml_node mini = root.child("miniads"); mini; mini = mini.next_sibling("miniads"))
        for (pugi::xml_node ad = mini.child("ad"); ad; ad = ad.next_sibling("ad")) {
            if (!entryPasses(ad, filter)) continue;
            c.miniAdsActive = true;
            // Each passing entry overwrites the delay: DELAY="5" followed by an entry without
            // DELAY gives 0.
            c.delayMiniAds = promoDelay(attr(ad, "DELAY"));
            for (pugi::xml_node cat = ad.child("cat"); cat; cat = cat.next_sibling("cat")) {
                if (!equals(cat, "NAME", filter.category)) continue;
                c.miniListSet = true;
                c.imagesMiniAd = passingImages(cat, ownId);
            }
        }
    return c;
}
