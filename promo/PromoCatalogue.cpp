#include "promo/PromoCatalogue.h"

// Debian's expat is built with DTD support; this makes expat.h declare its amplification limits.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Attributes as expat hands them over: name, value, name, value, …, null.
std::optional<std::string> attr(const XML_Char** atts, const char* name) {
    for (; *atts; atts += 2)
        if (std::strcmp(atts[0], name) == 0) return std::string(atts[1]);
    return std::nullopt;
}

bool equals(const XML_Char** atts, const char* name, const std::string& want) {
    const std::optional<std::string> a = attr(atts, name);
    return a && *a == want;
}

// Changes ASCII letters only and leaves other bytes alone, so UTF-8 text stays intact and the
// locale has no say.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Follows the document's elements as they open and close, and gathers what passes the filters.
// Only the places below are looked into; any other element is passed over with all it holds.
class Reader {
public:
    explicit Reader(const PromoFilter& filter) : filter_(filter), ownId_(lower(filter.trackId)) {}

    void open(std::string_view name, const XML_Char** atts) { open_.push_back(enter(name, atts)); }
    void close() { open_.pop_back(); }

    PromoCatalogue catalogue;

private:
    enum class Place { Root, Ads, MiniAds, PanelEntry, MiniEntry, PanelCat, MiniCat, Other };

    // Where the element opening inside the innermost open one stands, with what it adds.
    Place enter(std::string_view name, const XML_Char** atts) {
        if (open_.empty()) return Place::Root;
        PromoCatalogue& c = catalogue;
        switch (open_.back()) {
            case Place::Root:
                if (name == "ads") return Place::Ads;
                if (name == "miniads") return Place::MiniAds;
                break;
            case Place::Ads:
                if (name == "ad" && entryPasses(atts)) return Place::PanelEntry;
                break;
            case Place::MiniAds:
                if (name == "ad" && entryPasses(atts)) {
                    c.miniAdsActive = true;
                    c.delayMiniAds = promoDelay(attr(atts, "DELAY"));
                    return Place::MiniEntry;
                }
                break;
            case Place::PanelEntry:
                if (name == "cat" && equals(atts, "NAME", filter_.category)) {
                    c.panelListSet = true;
                    c.images.clear();  // a later category replaces the list
                    return Place::PanelCat;
                }
                break;
            case Place::MiniEntry:
                if (name == "cat" && equals(atts, "NAME", filter_.category)) {
                    c.miniListSet = true;
                    c.imagesMiniAd.clear();
                    return Place::MiniCat;
                }
                break;
            case Place::PanelCat:
                if (name == "image") keepImage(atts, c.images);
                break;
            case Place::MiniCat:
                if (name == "image") keepImage(atts, c.imagesMiniAd);
                break;
            case Place::Other:
                break;
        }
        return Place::Other;
    }

    bool entryPasses(const XML_Char** atts) const {
        return equals(atts, "TYPE", filter_.device) && equals(atts, "ACTIVE", "true");
    }

    void keepImage(const XML_Char** atts, std::vector<PromoImage>& list) const {
        PromoImage img{attr(atts, "ID"), attr(atts, "URL"), attr(atts, "LINK")};
        if (img.ID && lower(*img.ID) == ownId_) return;
        list.push_back(std::move(img));
    }

    const PromoFilter& filter_;
    const std::string ownId_;
    std::vector<Place> open_;
};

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
    // A conforming parser: any well-formedness error rejects the whole document. Entities the
    // document declares in its own DTD are expanded; no external entity or external DTD is ever
    // read (no handler asks for one). Past 1 MiB of text read and expanded, expansion may add no
    // more than three times the document's own bytes: expat's own limits (8 MiB, 100 times) let
    // a hostile 1 MiB reply hold the event thread for a second (bench_promo).
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
    if (!parser) return std::nullopt;
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser.get(), 1 << 20);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser.get(), 4.0f);
    Reader reader(filter);
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(
        parser.get(),
        [](void* r, const XML_Char* name, const XML_Char** atts) { static_cast<Reader*>(r)->open(name, atts); },
        [](void* r, const XML_Char*) { static_cast<Reader*>(r)->close(); });

    constexpr size_t kPiece = 1 << 20;  // XML_Parse takes an int length
    do {
        const size_t n = std::min(xml.size(), kPiece);
        if (XML_Parse(parser.get(), xml.data(), static_cast<int>(n), n == xml.size()) != XML_STATUS_OK)
            return std::nullopt;
        xml.remove_prefix(n);
    } while (!xml.empty());
    return std::move(reader.catalogue);
}
