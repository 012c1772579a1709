// The kind of a material told by the end of its name.

#include "materialtype.h"

#include <gtest/gtest.h>

TEST(MaterialType, KindFollowsTheTextAfterTheLastDot)
{
    // The cases cover suffixes in mixed case, dots inside folder names, a known suffix that is not
    // last, a dotless name, an empty name and a final dot.
    const struct {
        const char *name;
        MaterialType type;
    } cases[] = {
        {"clip.mp4", MaterialType::Video},
        {"/home/u/media/Clip.WEBM", MaterialType::Video},
        {"show.Flv", MaterialType::Video},
        {"photo.jpeg", MaterialType::Picture},
        {"photo.JPG", MaterialType::Picture},
        {"a.b.c/logo.png", MaterialType::Picture},
        {"notes.txt", MaterialType::Unknown},
        {"clip.mp4.part", MaterialType::Unknown},
        {"https://example.org/page.html", MaterialType::Unknown},
        {"mp4", MaterialType::Unknown},
        {"", MaterialType::Unknown},
        {"trailing.", MaterialType::Unknown},
    };
    // Each failure prints its name, so the failing case can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(materialTypeOf(QString::fromUtf8(c.name)), c.type) << c.name;
}
