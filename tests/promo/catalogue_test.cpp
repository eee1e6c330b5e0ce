// Reading the promotion catalogue: the filters and their exact matching, the last passing
// category, DELAY, documents that are not XML, and entities declared in the document.
#include <gtest/gtest.h>

#include "promo/PromoCatalogue.h"

namespace {

// The three fields stand for the entry's TYPE, the category's NAME and the game's own image ID, in
// that order. An image with this last ID is left out, as the ownId case shows.
const PromoFilter kGame{"android", "car-bike", "65"};

// The builders join text as it stands and escape nothing, so attributes must come in ready-made
// XML form: image("URL=\"u\"") gives <image URL="u"/>.
std::string image(const std::string& attrs) { return "<image " + attrs + "/>"; }
std::string cat(const std::string& name, const std::string& images) {
    return "<cat NAME=\"" + name + "\">" + images + "</cat>";
}
std::string ad(const std::string& attrs, const std::string& cats) { return "<ad " + attrs + ">" + cats + "</ad>"; }
// Both lists are written even when empty, so a test of one kind of advert also runs past an empty
// element of the other kind.
std::string doc(const std::string& ads, const std::string& miniads = "") {
    return "<?xml version=\"1.0\"?><games><ads>" + ads + "</ads><miniads>" + miniads + "</miniads></games>";
}
// An entry needs both attributes to pass. The filter cases below spoil or drop one of them at a
// time and keep the other right.
const std::string kPass = "TYPE=\"android\" ACTIVE=\"true\"";

std::vector<std::string> urls(const std::vector<PromoImage>& images) {
    std::vector<std::string> out;
    for (const PromoImage& i : images) out.push_back(i.URL.value_or("<none>"));
    return out;
}

struct FilterCase {
    const char* what;
    std::string entryAttrs;
    std::string catName;
    std::string imageAttrs;
    // Kept apart from the image count because a category can pass and still give no image: ownId
    // expects true with 0.
    bool listSet;     // a category passed
    size_t images;    // images that passed
};

class Filters : public ::testing::TestWithParam<FilterCase> {};

// Each case has one entry, one category and one image, so a count of 0 or 1 tells exactly whether
// that image passed.
TEST_P(Filters, MatchExactly) {
    const FilterCase& c = GetParam();
    const auto read = readPromoCatalogue(doc(ad(c.entryAttrs, cat(c.catName, image(c.imageAttrs)))), kGame);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->panelListSet, c.listSet);
    EXPECT_EQ(read->images.size(), c.images);
}

// IDs are compared as text, not as numbers: "065" and "65 " differ from "65", so their images
// stay. TYPE, ACTIVE and NAME must match to the letter, so "True", "1" and "true " all fail.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Filters,
    ::testing::Values(
        FilterCase{"passes", kPass, "car-bike", "ID=\"7\" URL=\"u\" LINK=\"l\"", true, 1},
        FilterCase{"typeCase", "TYPE=\"Android\" ACTIVE=\"true\"", "car-bike", "ID=\"7\" URL=\"u\"", false, 0},
        FilterCase{"typeIos", "TYPE=\"ios\" ACTIVE=\"true\"", "car-bike", "URL=\"u\"", false, 0},
        FilterCase{"typeMissing", "ACTIVE=\"true\"", "car-bike", "URL=\"u\"", false, 0},
        FilterCase{"activeCase", "TYPE=\"android\" ACTIVE=\"True\"", "car-bike", "URL=\"u\"", false, 0},
        FilterCase{"activeOne", "TYPE=\"android\" ACTIVE=\"1\"", "car-bike", "URL=\"u\"", false, 0},
        FilterCase{"activeSpace", "TYPE=\"android\" ACTIVE=\"true \"", "car-bike", "URL=\"u\"", false, 0},
        FilterCase{"activeMissing", "TYPE=\"android\"", "car-bike", "URL=\"u\"", false, 0},
        FilterCase{"nameCase", kPass, "Car-Bike", "URL=\"u\"", false, 0},
        FilterCase{"nameOther", kPass, "strategy", "URL=\"u\"", false, 0},
        FilterCase{"ownId", kPass, "car-bike", "ID=\"65\" URL=\"u\"", true, 0},
        FilterCase{"leadingZero", kPass, "car-bike", "ID=\"065\" URL=\"u\"", true, 1},
        FilterCase{"trailingSpace", kPass, "car-bike", "ID=\"65 \" URL=\"u\"", true, 1},
        FilterCase{"noId", kPass, "car-bike", "URL=\"u\"", true, 1},
        FilterCase{"noUrlStaysListed", kPass, "car-bike", "ID=\"9\"", true, 1}),
    [](const auto& info) { return std::string(info.param.what); });

// The ID is the one compared value that ignores letter case: "AB" is left out for the filter "ab",
// while "Android" for "android" fails in the cases above.
TEST(Catalogue, OwnIdMatchesInAnyLetterCase) {
    const auto read = readPromoCatalogue(doc(ad(kPass, cat("car-bike", image("ID=\"AB\" URL=\"u\"")))),
                                         PromoFilter{"android", "car-bike", "ab"});
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->images.empty());
}

TEST(Catalogue, TheLastPassingCategoryHoldsTheList) {
    // Three images here against two in the second category: lists that were joined instead of
    // replaced would show five.
    const std::string first = cat("car-bike", image("URL=\"a1\"") + image("URL=\"a2\"") + image("URL=\"a3\""));
    const std::string other = cat("strategy", image("URL=\"s1\""));
    const std::string second = cat("car-bike", image("URL=\"b1\"") + image("URL=\"b2\""));
    // within one entry
    auto read = readPromoCatalogue(doc(ad(kPass, first + second + other)), kGame);
    // The "strategy" category comes last and fails the name filter, so it must neither replace nor
    // clear the list that the second category left.
    ASSERT_TRUE(read);
    EXPECT_EQ(urls(read->images), (std::vector<std::string>{"b1", "b2"}));
    // across entries and across several "ads" elements
    const std::string text = "<r><ads>" + ad(kPass, first) + "</ads><x/><ads>" + ad(kPass, second) +
                             ad("TYPE=\"ios\" ACTIVE=\"true\"", first) + "</ads></r>";
    // The last entry is of type "ios" and carries the first category again. Were its type not
    // checked before its categories, the list would go back to a1, a2, a3.
    read = readPromoCatalogue(text, kGame);
    ASSERT_TRUE(read);
    EXPECT_EQ(urls(read->images), (std::vector<std::string>{"b1", "b2"}));
    // a later passing category whose images are all left out still replaces the list
    read = readPromoCatalogue(doc(ad(kPass, first + cat("car-bike", image("ID=\"65\" URL=\"own\"")))), kGame);
    ASSERT_TRUE(read);
    // The flag stays true with an empty list, which tells "a category passed but gave nothing"
    // from "no category passed".
    EXPECT_TRUE(read->panelListSet);
    EXPECT_TRUE(read->images.empty());
}

TEST(Catalogue, ImagesKeepTheirAttributesAndOrder) {
    const auto read = readPromoCatalogue(
        doc(ad(kPass, cat("car-bike", image("ID=\"1\" URL=\"http://h/1.png\" LINK=\"http://l/1\"") +
                                          "<other URL=\"x\"/>" + image("URL=\"http://h/2.png\" EXTRA=\"e\"")))),
        kGame);
    ASSERT_TRUE(read);
    // The <other> element between the two images is skipped and does not end the list; the unknown
    // EXTRA attribute does no harm.
    ASSERT_EQ(read->images.size(), 2u);
    EXPECT_EQ(read->images[0].ID, "1");
    EXPECT_EQ(read->images[0].LINK, "http://l/1");
    EXPECT_EQ(read->images[1].URL, "http://h/2.png");
    // A missing attribute gives an empty optional, not an empty string, so callers can tell the
    // two apart.
    EXPECT_FALSE(read->images[1].ID);
    EXPECT_FALSE(read->images[1].LINK);
}

TEST(Catalogue, MiniAdsPassWithOrWithoutACategory) {
    const std::string mini = cat("car-bike", image("URL=\"m1\"") + image("URL=\"m2\""));
    auto read = readPromoCatalogue(doc("", ad(kPass + " DELAY=\"5\"", mini)), kGame);
    ASSERT_TRUE(read);
    // The entry stands under miniads only, so the panel's own flag must stay false.
    EXPECT_FALSE(read->panelListSet);
    EXPECT_TRUE(read->miniAdsActive);
    EXPECT_TRUE(read->miniListSet);
    EXPECT_EQ(read->delayMiniAds, 5);
    EXPECT_EQ(urls(read->imagesMiniAd), (std::vector<std::string>{"m1", "m2"}));

    // A passing entry without a passing category: active, no list. Its DELAY is the one in force.
    read = readPromoCatalogue(
        doc("", ad(kPass + " DELAY=\"5\"", mini) + ad(kPass + " DELAY=\"9\"", cat("strategy", image("URL=\"s\"")))),
        kGame);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->miniAdsActive);
    EXPECT_EQ(read->delayMiniAds, 9);
    // The second entry passes and brings its delay of 9, but its "strategy" category fails, so the
    // list from the first entry stays.
    EXPECT_EQ(urls(read->imagesMiniAd), (std::vector<std::string>{"m1", "m2"}));

    read = readPromoCatalogue(doc("", ad(kPass + " DELAY=\"3\"", "")), kGame);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->miniAdsActive);
    // With no category at all the entry still switches the small adverts on; only the list flag
    // tells that there is nothing to load.
    EXPECT_FALSE(read->miniListSet);
    EXPECT_EQ(read->delayMiniAds, 3);

    // The panel's and the small adverts' lists do not mix.
    read = readPromoCatalogue(doc(ad(kPass, cat("car-bike", image("URL=\"p\""))), ad("TYPE=\"android\"", mini)), kGame);
    ASSERT_TRUE(read);
    EXPECT_EQ(urls(read->images), std::vector<std::string>{"p"});
    // The small advert entry has no ACTIVE attribute, so it fails although its category would
    // match.
    EXPECT_FALSE(read->miniAdsActive);
}

TEST(Catalogue, DelayIsAWholeNumberOrZero) {
    const std::pair<std::optional<std::string>, int32_t> cases[] = {
        {std::nullopt, 0}, {"", 0},      {"5", 5},       {"5.9", 5},       {"-2.5", -2},       {" 7 ", 7},
        {"+4", 4},         {"0x10", 16}, {"1e3", 1000},  {"abc", 0},       {"5s", 0},          {"NaN", 0},
        {"Infinity", 0},   {".5", 0},    {"1e400", 2147483647}, {"-1e400", -2147483648}, {"99999999999", 2147483647},
    };
    // Fractions are cut towards zero, so "-2.5" gives -2 and not -3. The whole text must be a
    // number, blanks around it aside: "5s" gives 0, not 5. Numbers too large for 32 bits stop at
    // the nearest limit, as "1e400" does at 2147483647, while the word "Infinity" gives 0.
    for (const auto& [text, want] : cases) EXPECT_EQ(promoDelay(text), want) << text.value_or("<missing>");
}

TEST(Catalogue, WhatIsNotAnXmlDocumentIsDropped) {
    // Each text breaks one rule of a well-formed document: no element at all, a tag closed wrongly
    // or never, a second root, a declaration without a root, or an open quote.
    for (const char* text : {"", "   ", "not xml", "<games><ads></games>", "<a></b>", "<games/><second/>",
                             "<?xml version=\"1.0\"?>", "<games attr=\"unclosed></games>"}) {
        EXPECT_FALSE(readPromoCatalogue(text, kGame)) << text;
    }
    const auto empty = readPromoCatalogue("<anything/>", kGame);
    // The root's name does not matter. A well-formed document without adverts gives a result with
    // nothing set, which differs from no result.
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->panelListSet);
    EXPECT_FALSE(empty->miniAdsActive);
}

TEST(Catalogue, EntitiesTheDocumentDeclaresAreExpanded) {
    const std::string text =
        "<?xml version=\"1.0\"?><!DOCTYPE games [<!ENTITY host \"http://h\">"
        "<!ENTITY second \"<image ID='2' URL='&host;/2.png'/>\"><!ATTLIST image LINK CDATA \"http://l/&#x41;\">]>"
        "<games><ads>" + ad(kPass, cat("car-bike", image("URL=\"&host;/1.png\"") + "&second;")) + "</ads></games>";
    const auto read = readPromoCatalogue(text, kGame);
    ASSERT_TRUE(read);
    EXPECT_EQ(urls(read->images), (std::vector<std::string>{"http://h/1.png", "http://h/2.png"}));
    ASSERT_EQ(read->images.size(), 2u);
    EXPECT_EQ(read->images[1].ID, "2");
    EXPECT_EQ(read->images[0].LINK, "http://l/A");  // a default the DTD gives
}

TEST(Catalogue, EntitiesThatExpandBeyondReasonAreRefused) {
    // Levels of ten references each: from a few hundred bytes, 2 MB of text (five levels) or
    // 20 GB (nine levels).
    for (int levels : {5, 9}) {
        std::string dtd = "<!ENTITY e0 \"laughlaughlaughlaugh\">";
        for (int level = 1; level <= levels; ++level) {
            dtd += "<!ENTITY e" + std::to_string(level) + " \"";
            for (int i = 0; i < 10; ++i) dtd += "&e" + std::to_string(level - 1) + ";";
            dtd += "\">";
        }
        const std::string text = "<!DOCTYPE games [" + dtd + "]><games><ads>" +
                                 ad(kPass, cat("car-bike", image("URL=\"u\""))) + "</ads><x>&e" +
                                 std::to_string(levels) + ";</x></games>";
        EXPECT_FALSE(readPromoCatalogue(text, kGame)) << levels << " levels";
    }
}

}  // namespace
