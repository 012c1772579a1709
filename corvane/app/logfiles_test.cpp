/*
 * Pins down log file naming, key parsing, pruning and profiler dump naming with concrete names.
 * These include unpadded, suffixed and malformed names, and a directory that mixes dated, undated
 * and hidden files.
 */
#include "logfiles.h"

#include "testsupport/textfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(LogFiles, DatedNameFromLocalTime)
{
    std::tm t{};
    t.tm_year = 2024 - 1900;
    // tm_mon counts from 0, so 4 is printed as "05".
    t.tm_mon = 4;
    t.tm_mday = 6;
    t.tm_hour = 21;
    t.tm_min = 30;
    t.tm_sec = 0;
    EXPECT_EQ(logfiles::datedFileName(t, "txt"), "2024-05-06_21-30-00.txt");
}

TEST(LogFiles, DatedNameKey)
{
    struct Case {
        const char *name;
        std::optional<uint64_t> key;
    } cases[] = {
        {"2024-05-06_21-30-00.txt", 20240506213000ull},
        {"2024-05-06_21-30-00.csv.gz", 20240506213000ull},
        {"2024-5-6_1-2-3 crash.txt", 202456123ull},
        {"notes.txt", std::nullopt},
        {"2024-05-06.txt", std::nullopt},
        {"2024-05-06 21-30-00.txt", std::nullopt},
        {"x2024-05-06_21-30-00.txt", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logfiles::datedNameKey(c.name), c.key);
    }
}

TEST(LogFiles, PruneDeletesOnlyTheOldestDatedFile)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    std::vector<std::string> dated;
    for (int day = 1; day <= 12; ++day) {
        char name[64];
        snprintf(name, sizeof(name), "2024-03-%02d_08-00-00.txt", day);
        dated.push_back(name);
    }
    // Written newest first, so directory order is not age order.
    for (auto it = dated.rbegin(); it != dated.rend(); ++it)
        writeTextFile(path + "/" + *it, "log");
    writeTextFile(path + "/operator-notes.txt", "keep");
    writeTextFile(path + "/.2000-01-01_00-00-00.txt", "hidden");

    // There are 12 dated files and a limit of 10, but only the 03-01 file goes because each call
    // deletes one file. The hidden file carries an older date and still stays, since names
    // starting with '.' are skipped.
    logfiles::pruneOldest(path, 10);

    std::vector<std::string> expected(dated.begin() + 1, dated.end());
    // The expected listing puts the hidden name first and the undated note last, after the
    // remaining dated files.
    expected.insert(expected.begin(), ".2000-01-01_00-00-00.txt");
    expected.push_back("operator-notes.txt");
    EXPECT_EQ(listDirectory(path), expected);

    // At the limit nothing more goes.
    logfiles::pruneOldest(path, 11);
    // With 11 dated files and a limit of 11, the count is not above the limit, so nothing is
    // deleted.
    EXPECT_EQ(listDirectory(path).size(), expected.size());
}

TEST(LogFiles, ProfilerDumpName)
{
    EXPECT_EQ(logfiles::profilerDumpName("2024-05-06_21-30-00.txt"),
              "2024-05-06_21-30-00.csv.gz");
    EXPECT_EQ(logfiles::profilerDumpName("a.b.txt"), "a.b.csv.gz");
    EXPECT_EQ(logfiles::profilerDumpName(""), "");
    EXPECT_EQ(logfiles::profilerDumpName("noextension"), "");
    EXPECT_EQ(logfiles::profilerDumpName(".txt"), "");
}
