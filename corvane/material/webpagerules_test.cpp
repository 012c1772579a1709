// Which web page addresses the add dialog takes, and what it stores.

#include "webpagerules.h"

#include <gtest/gtest.h>

TEST(WebPageRules, AddressesAreTakenAsTypedOrRefused)
{
    // Each address with whether save takes it: "example.c" has a one-letter top level, "localhost"
    // a single label, and both spaced addresses hold whitespace.
    const struct {
        const char *address;
        bool accepted;
    } cases[] = {
        {"example.com", true},
        {"live.Example.COM", true},
        {"localhost", false},
        {"example.c", false},
        {"example.com:8080/live/room?id=3", true},
        {"example.com/live room", false},
        {"exa mple.com", false},
        {"https://example.com", true},
        {"ftp://example.com", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        // The name is fixed and not blank, so only the address decides the outcome.
        const WebPageDecision d =
            WebPageRules::save(QStringLiteral("直播"), QString::fromUtf8(c.address),
                               QStringLiteral("web0000001"));
        EXPECT_EQ(d.accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(d.record.path, QString::fromUtf8(c.address)); // no scheme added
            EXPECT_EQ(d.record.id, QStringLiteral("web0000001"));
            EXPECT_EQ(d.record.name, QStringLiteral("直播"));
        } else {
            // With a valid name, any refusal carries the address error.
            EXPECT_EQ(d.error, QStringLiteral("请输入正确的网页地址!"));
        }
    }
}

TEST(WebPageRules, NameIsAskedForFirst)
{
    // A blank name trims to empty; the address is bad as well, yet the name error is the one
    // reported, because save checks the name first.
    for (const char *name : {"", "   "}) {
        const WebPageDecision d = WebPageRules::save(QString::fromUtf8(name),
                                                     QStringLiteral("bad address"),
                                                     QStringLiteral("web1"));
        EXPECT_FALSE(d.accepted);
        EXPECT_EQ(d.error, QStringLiteral("请输入网页名称!"));
    }
}
