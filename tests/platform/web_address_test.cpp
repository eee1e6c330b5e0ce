// What counts as an http or https address: the one check behind the settings and the browser.
#include <gtest/gtest.h>

#include <string>

#include "platform/web_address.h"

namespace {

using plat::isWebAddress;
using plat::isWebOrigin;
using plat::parseWebAddress;

// Puts one table of texts through parseWebAddress, isWebAddress and isWebOrigin, so the three
// cannot drift apart, and then checks the parts of two parsed addresses. The parser returns an
// empty optional for a refusal and writes the reason to a string. An origin is the narrower
// notion: it is an address that ends after its host and port, so even a single trailing slash
// rules it out.
struct Form {
    std::string text;
    bool address, origin;
    const char* written;  // text() of an address, else part of the problem
};

TEST(WebAddress, WhatIsAnAddressAndWhatIsAnOrigin) {
    // Ports run from 1 to 65535, and a number too long for an int must be refused rather than wrap
    // into range. Percent-escapes are refused in the host but allowed after it; a backslash is
    // refused in both. Brackets need a full IPv6 address, so "cafe" fails although it is all hex
    // digits, and nine groups are one too many. The "b\xc3\xbc" literal is split because a hex
    // escape would take the following c as another digit.
    const Form forms[] = {
        {"https://brackwen.example/", true, false, "https://brackwen.example/"},
        {"http://brackwen.example", true, true, "http://brackwen.example"},
        {"http://127.0.0.1:8080", true, true, "http://127.0.0.1:8080"},
        {"http://[::1]:8765", true, true, "http://[::1]:8765"},
        {"https://brackwen.example/home", true, false, "https://brackwen.example/home"},
        {"https://brackwen.example?x=1", true, false, "https://brackwen.example?x=1"},
        {"https://brackwen.example#top", true, false, "https://brackwen.example#top"},
        {"https://store.example/search?q=pub:Maker%20Games", true, false, "https://store.example/search?q=pub:Maker%20Games"},
        {"https://www.brackwen.example:65535", true, true, "https://www.brackwen.example:65535"},
        {"https://b\xc3\xbc" "cher.example", true, true, "https://b\xc3\xbc" "cher.example"},
        // Schemes are blind to letter case; the address is written in lower case.
        {"HTTPS://maker.example", true, true, "https://maker.example"},
        {"hTTp://Maker.example/A", true, false, "http://Maker.example/A"},
        // No host.
        {"https://:8080", false, false, "no host"},
        {"https://", false, false, "no host"},
        {"https:///path", false, false, "no host"},
        {"https://?q", false, false, "no host"},
        // Nothing but scheme, host and port before the path.
        {"http://user:pw@host", false, false, "user"},
        {"http://@host", false, false, "user"},
        {"https://a.b:-1", false, false, "port"},
        {"https://a.b:0", false, false, "port"},
        {"https://a.b:65536", false, false, "port"},
        {"https://a.b:99999999999", false, false, "port"},
        {"https://a.b:", false, false, "port"},
        {"https://a.b:80:81", false, false, "port"},
        {"https://a.b:8x", false, false, "port"},
        {"https://a%2eb", false, false, "percent-escape"},
        {"https://a.b%00", false, false, "percent-escape"},
        {std::string("https://a\0.b", 12), false, false, "control character"},
        {"https://a.b\\@evil.example", false, false, "backslash"},
        {"https://a.b/x\\y", false, false, "backslash"},
        {"https://a!b", false, false, "host"},
        {"https://[zz]", false, false, "IPv6"},
        {"https://[cafe]", false, false, "IPv6"},
        {"https://[1.2.3.4]", false, false, "IPv6"},
        {"https://[1:2:3:4:5:6:7:8:9]", false, false, "IPv6"},
        {"https://[::ffff:1.2.3.4]", true, true, "https://[::ffff:1.2.3.4]"},
        {"https://[::1", false, false, "IPv6"},
        {"https://[::1]x", false, false, "between the host"},
        // Not http or https at all, or not one address.
        {"ftp://brackwen.example/", false, false, "http://"},
        {"javascript:alert('http://x')", false, false, "http://"},
        {"httpx://a", false, false, "http://"},
        {"brackwen.example", false, false, "http://"},
        {" http://a", false, false, "http://"},
        {"https://bad host/", false, false, "space"},
        {"http://a\nb", false, false, "control"},
        {"http://a\x7f", false, false, "control"},
        {"", false, false, "http://"},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.text);
        // Declared inside the loop so that a reason left by an earlier row cannot satisfy this
        // one.
        std::string problem;
        const auto a = parseWebAddress(f.text, &problem);
        EXPECT_EQ(a.has_value(), f.address) << problem;
        EXPECT_EQ(isWebAddress(f.text), f.address);
        EXPECT_EQ(isWebOrigin(f.text), f.origin);
        if (a) {
            EXPECT_EQ(a->text(), f.written);
        } else {
            EXPECT_NE(problem.find(f.written), std::string::npos) << problem;
        }
    }
}

TEST(WebAddress, PartsOfAnAddress) {
    const auto a = parseWebAddress("HTTPS://maker.example:8080/a?b#c");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->scheme, "https");
    EXPECT_EQ(a->host, "maker.example");
    EXPECT_EQ(a->port, 8080);
    // The rest begins at the first slash, question mark or hash after the host and port, and keeps
    // that character.
    EXPECT_EQ(a->rest, "/a?b#c");
    const auto b = parseWebAddress("http://[::1]");
    ASSERT_TRUE(b.has_value());
    // The brackets stay in the host, which keeps the colons of the IPv6 address apart from the one
    // before a port.
    EXPECT_EQ(b->host, "[::1]");
    // Zero means no port was written. It cannot be confused with a written one, because ":0" is
    // refused.
    EXPECT_EQ(b->port, 0);
    EXPECT_EQ(b->rest, "");
}

}  // namespace
