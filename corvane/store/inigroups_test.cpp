/*
 * Checks removeGroup on one text of three groups. Removing a middle group keeps its blank line and
 * the next header's newline; removing the last group leaves the rest trimmed with one newline;
 * unknown or differently cased names change nothing.
 */
#include "inigroups.h"

#include "testsupport/qtprinters.h"

#include <gtest/gtest.h>

TEST(IniGroups, RemovesAMiddleOrLastGroupAndLeavesOthersAlone)
{
    const QString text = QStringLiteral(
        "[General]\nactive=b\n\n[a]\ntoken=1\nuser_chk=cA==\n\n[b]\ntoken=2\n");
    EXPECT_EQ(inigroups::removeGroup(text, QStringLiteral("a")),
              QStringLiteral("[General]\nactive=b\n\n\n[b]\ntoken=2\n"));
    EXPECT_EQ(inigroups::removeGroup(text, QStringLiteral("b")),
              QStringLiteral("[General]\nactive=b\n\n[a]\ntoken=1\nuser_chk=cA==\n"));
    EXPECT_EQ(inigroups::removeGroup(text, QStringLiteral("c")), text);
    EXPECT_EQ(inigroups::removeGroup(text, QStringLiteral("A")), text); // case matters
}
