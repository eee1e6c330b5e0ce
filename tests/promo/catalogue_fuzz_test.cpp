// The catalogue reader on a few hundred damaged and random documents (seeded, so every run reads
// the same ones): it never crashes, and what it lets through always passed the filters.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "promo/PromoCatalogue.h"

namespace {

// Feeds the reader three kinds of input: a good catalogue with random edits, plain random bytes,
// and well-nested trees of known and unknown elements. Each result goes through checkRead, which
// accepts a refusal and otherwise checks rules that must hold whatever the document said. One
// generator is passed by reference through all the helpers, so an added or moved draw changes
// every document after it.
const PromoFilter kGame{"android", "car-bike", "65"};

// Holds an image with ID 65, the one kGame excludes, beside others, so the filter has something to
// remove.
const std::string kSeed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><games><ads><ad TYPE=\"android\" ACTIVE=\"true\">"
    "<cat NAME=\"car-bike\"><image ID=\"1\" URL=\"http://h/1.png\" LINK=\"http://l/1\"/>"
    "<image ID=\"65\" URL=\"http://h/own.png\" LINK=\"http://l/own\"/></cat></ad></ads>"
    "<miniads><ad TYPE=\"android\" ACTIVE=\"true\" DELAY=\"5\"><cat NAME=\"car-bike\">"
    "<image ID=\"2\" URL=\"http://h/2.png\" LINK=\"http://l/2\"/></cat></ad></miniads></games>";

const char* const kPieces[] = {"<ads>", "</ads>", "<ad TYPE=\"android\" ACTIVE=\"true\">", "</ad>",
                               "<cat NAME=\"car-bike\">", "</cat>", "<image ID=\"65\" URL=\"u\"/>",
                               "<image URL=\"&amp;&#x41;&#0;\"/>", "<miniads>", "</miniads>", " DELAY=\"1e99\"",
                               "<![CDATA[x]]>", "<!-- c -->", "<!DOCTYPE g [<!ENTITY e \"ee\">]>", "&e;", "&#xFFFFFF;",
                               "\xff\xfe", "\xc3\x28", "<?pi x?>", "<", ">", "\"", "=", "/", "\0",
                               "</games>more", " ID=\"1\" ID=\"2\"", "&nope;", "&", "\x01"};

// Works on its own copy, so the seed stays intact. Edits pile up, and a later one may damage what
// an earlier one inserted.
std::string mutate(std::string doc, std::mt19937& rng) {
    const int edits = std::uniform_int_distribution<int>(1, 8)(rng);
    for (int e = 0; e < edits; ++e) {
        // The empty case is handled apart because size() - 1 would wrap to a huge value. An
        // earlier cut at position 0 can leave the text empty.
        const size_t at = doc.empty() ? 0 : std::uniform_int_distribution<size_t>(0, doc.size() - 1)(rng);
        switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
            case 0:  // flip a byte
                if (!doc.empty()) doc[at] = static_cast<char>(rng());
                break;
            case 1:  // cut
                doc.resize(at);
                break;
            case 2: {  // insert a piece of markup
                const char* piece = kPieces[std::uniform_int_distribution<size_t>(0, std::size(kPieces) - 1)(rng)];
                // The piece that is a lone zero byte has a strlen of 0; the length of 1 makes sure
                // that byte is really inserted.
                doc.insert(at, piece, std::strlen(piece) ? std::strlen(piece) : 1);
                break;
            }
            case 3:  // duplicate a span
                // substr makes a copy first, so the text is not inserted from itself while it
                // moves, and a span running past the end is cut short.
                doc.insert(at, doc.substr(at, std::uniform_int_distribution<size_t>(0, 200)(rng)));
                break;
            default:  // delete a span
                // On an empty text the position is 0, which erase accepts.
                doc.erase(at, std::uniform_int_distribution<size_t>(0, 40)(rng));
        }
    }
    return doc;
}

std::string randomBytes(std::mt19937& rng) {
    std::string s(std::uniform_int_distribution<size_t>(0, 600)(rng), '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Nested random elements with the catalogue's names, attributes and junk.
std::string randomTree(std::mt19937& rng, int depth = 0) {
    // XML names are case-sensitive, so "Ads" and "IMAGE" are not the names the reader looks for.
    static const char* names[] = {"ads", "ad", "cat", "image", "miniads", "x", "Ads", "IMAGE"};
    static const char* attrs[] = {"TYPE=\"android\"", "ACTIVE=\"true\"", "NAME=\"car-bike\"", "ID=\"65\"",
                                  "URL=\"http://h/x\"", "LINK=\"l\"", "DELAY=\"-3.7\"", "TYPE=\"ios\"", "ID=\"\""};
    const char* name = names[std::uniform_int_distribution<size_t>(0, std::size(names) - 1)(rng)];
    std::string out = std::string("<") + name;
    // Attributes are drawn independently, so one element may carry the same name twice, which is
    // not well-formed XML.
    for (int a = std::uniform_int_distribution<int>(0, 3)(rng); a > 0; --a)
        out += std::string(" ") + attrs[std::uniform_int_distribution<size_t>(0, std::size(attrs) - 1)(rng)];
    out += ">";
    // Elements at depth 5 get no children, which bounds the recursion to six levels.
    if (depth < 5)
        for (int c = std::uniform_int_distribution<int>(0, 4)(rng); c > 0; --c) out += randomTree(rng, depth + 1);
    return out + "</" + name + ">";
}

void checkRead(const std::string& doc) {
    const auto read = readPromoCatalogue(doc, kGame);
    if (!read) return;
    // An image without an ID may stay: it reads as empty here, which differs from 65.
    for (const auto* list : {&read->images, &read->imagesMiniAd})
        for (const PromoImage& img : *list) EXPECT_NE(img.ID.value_or(""), "65");
    // A list reported as not set must hold no images, so a caller can trust the flag alone.
    if (!read->panelListSet) {
        EXPECT_TRUE(read->images.empty());
    }
    if (!read->miniListSet) {
        EXPECT_TRUE(read->imagesMiniAd.empty());
    }
    if (read->miniListSet) {
        // This holds one way only: the mini ads may be active without a list having been set.
        EXPECT_TRUE(read->miniAdsActive);
    }
}

TEST(CatalogueFuzz, DamagedAndRandomDocumentsAreReadSafely) {
    std::mt19937 rng(20261227);
    int read = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string doc = mutate(kSeed, rng);
        checkRead(doc);
        // Reads the document a second time just to count it; has_value adds 1 for each one
        // accepted.
        read += readPromoCatalogue(doc, kGame).has_value();
    }
    for (int i = 0; i < 100; ++i) checkRead(randomBytes(rng));
    // The outer element gives the two trees the single root that XML requires.
    for (int i = 0; i < 150; ++i) checkRead("<games>" + randomTree(rng) + randomTree(rng) + "</games>");
    // Without this the test could pass with every edited document refused, since checkRead returns
    // early for those.
    EXPECT_GT(read, 0);  // some damaged documents are still XML, and go through the filters
}

}  // namespace
