// The promotion catalogue: an XML document listing, per device type and category, the images of
// the promotion panel (under "ads") and of the small adverts (under "miniads").
//
//   <catalogue>
//     <ads><ad TYPE="android" ACTIVE="true"><cat NAME="car-bike">
//       <image ID="12" URL="http://…/a.png" LINK="http://…"/>
//     </cat></ad></ads>
//     <miniads><ad TYPE="android" ACTIVE="true" DELAY="5"><cat NAME="car-bike">…</cat></ad></miniads>
//   </catalogue>
//
// Names match with letter case as written; other elements and attributes are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One "image" element: each attribute with whether it was there.
struct PromoImage {
    std::optional<std::string> ID, URL, LINK;
};

// What the filters let through.
struct PromoFilter {
    std::string device;    // TYPE must equal it
    std::string category;  // NAME must equal it
    std::string trackId;   // an image whose ID equals it (any letter case) is left out
};

struct PromoCatalogue {
    // Panel: whether any category passed, and the passing images of the last one that did.
    bool panelListSet = false;
    std::vector<PromoImage> images;
    // Small adverts: whether any entry passed, the DELAY of the last one that did, whether any of
    // their categories passed, and the passing images of the last one.
    bool miniAdsActive = false;
    int32_t delayMiniAds = 0;
    bool miniListSet = false;
    std::vector<PromoImage> imagesMiniAd;
};

// Nullopt when the text is not a well-formed XML document, or its entities expand beyond reason.
// Entities declared in the document's own DTD are expanded; nothing outside the text is read.
std::optional<PromoCatalogue> readPromoCatalogue(std::string_view xml, const PromoFilter& filter);

// DELAY: the text read as a number, cut toward zero (and to the 32-bit range); 0 when missing or
// not a number. Surrounding white space is allowed; hexadecimal "0x…" is read too.
int32_t promoDelay(const std::optional<std::string>& text);
