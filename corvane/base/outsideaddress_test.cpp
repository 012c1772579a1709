// The rule for addresses from outside, and log text from outside.

#include "logtext.h"
#include "outsideaddress.h"

#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

namespace {

// One address and what webAddress must make of it.
struct AddressCase {
    const char *address;
    const char *loaded; // nullptr: refused
    // Compared only when the address is refused.
    const char *scheme; // as the refusal names it
};

const AddressCase addressCases[] = {
    {"file:///etc/passwd", nullptr, "file"},
    {"FILE:///etc/passwd", nullptr, "file"},
    {"file://localhost/home/op/.local/share/lumora/user.ini", nullptr, "file"},
    {"data:text/html,<script>alert(1)</script>", nullptr, "data"},
    {"javascript:alert(document.cookie)", nullptr, "javascript"},
    {"ftp://example.com/clip.mp4", nullptr, "ftp"},
    {"about:blank", nullptr, "about"},
    {"../serverFiles/exfil.html", nullptr, ""},
    {"/etc/passwd", nullptr, ""},
    {"exfil.html#x", nullptr, ""},
    {"", nullptr, ""},
    {"http:///etc/passwd", nullptr, "http"},
    {"http://example.com/a\nforged line", nullptr, "http"},
    {"http://127.0.0.1:8080/media/opening.mp4", "http://127.0.0.1:8080/media/opening.mp4", ""},
    {"https://example.com/live?a=1", "https://example.com/live?a=1", ""},
    {"HTTPS://Example.com/Live", "HTTPS://Example.com/Live", ""},
    {"HtTp://example.com", "HtTp://example.com", ""},
    {"https://example.com/p|x?q=100%&r=^a", "https://example.com/p|x?q=100%&r=^a", ""},
    {"example.com/live", "http://example.com/live", ""},
    {"live.example.com:8080", "http://live.example.com:8080", ""},
};

} // namespace

TEST(OutsideAddressTest, OnlyHttpAndHttpsAddressesAreLoaded)
{
    for (const AddressCase &c : addressCases) {
        // Names the address in any failure from this pass.
        SCOPED_TRACE(c.address);
        // A new capture for each address, so the lines counted belong to this case alone.
        LogCapture log;
        const QString address = QString::fromUtf8(c.address);
        const QString loaded = outsideaddress::webAddress(address, "test");
        // isWebAddress must give the same verdict as webAddress, without logging.
        EXPECT_EQ(outsideaddress::isWebAddress(address), c.loaded != nullptr);
        if (c.loaded) {
            EXPECT_EQ(loaded.toStdString(), c.loaded);
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        EXPECT_TRUE(loaded.isEmpty());
        // Fatal: a wrong count stops the test before front() is read.
        ASSERT_EQ(log.lines().size(), 1u);
        const std::string line = log.lines().front().text;
        EXPECT_NE(line.find("test: refused address with the scheme \"" + std::string(c.scheme) +
                            "\""),
                  std::string::npos)
            << line;
        // The newline case would split the line unless the address were escaped.
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one line, whatever the address holds";
    }
}

TEST(LogTextTest, ControlCharactersAreEscapedAndLongTextIsCutBetweenCharacters)
{
    // ESC becomes \x1b, while the following "[31m" stays as typed.
    EXPECT_EQ(logText(QStringLiteral("a\nb\rc\td\x1b[31m")).toStdString(),
              "a\\nb\\rc\\td\\x1b[31m");
    // U+2028 and U+202E take four hex digits and the C1 control U+0085 takes two; the letters
    // after the direction mark stay as they are.
    EXPECT_EQ(logText(QString::fromUtf8("x\u2028y\u0085z\u202ecba")).toStdString(),
              "x\\u2028y\\x85z\\u202ecba");
    // 83 Chinese characters (three bytes each) cut to 10: ten whole
    // characters and the ellipsis, valid UTF-8.
    const QString chinese = QString(83, QChar(0x5f00));
    const QByteArray cut = logText(chinese, 10);
    EXPECT_EQ(QString::fromUtf8(cut), QString(10, QChar(0x5f00)) + QChar(0x2026));
    // Exactly maxChars characters pass unchanged, with no ellipsis.
    EXPECT_EQ(logText(chinese, 83), chinese.toUtf8());
    // A character outside the basic plane stays whole.
    EXPECT_EQ(QString::fromUtf8(logText(QString::fromUtf8("\U0001F600\U0001F600"), 1)),
              QString::fromUtf8("\U0001F600\u2026"));
}
