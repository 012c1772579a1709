/*
 * Exercises ConfigStore on real files in a fresh temporary folder. Every test builds a store on
 * root/lumora, with root/program as the seed folder. It then checks either the INI files, through
 * a separate QSettings, or a second store opened on the same folder. The cases cover first start,
 * seeding, which file each account key lands in, and how accounts stay bound to the service they
 * signed in at while the host changes. They also cover forgetting accounts by plain and escaped
 * names, screen lists, generated ids, and settings files that are not regular files of a sane
 * size.
 */
#include "configstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "testsupport/qtprinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <sys/stat.h>

namespace {

// Reads a whole file as UTF-8. The open result is ignored, so a missing file reads as an empty
// string.
QString readText(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Permission bits of a path; for example, a regular file with st_mode 0100600 gives 0600. The stat
// result is ignored and st starts zeroed, so a missing path gives 0 and fails any mode
// expectation.
unsigned mode(const QString &path)
{
    struct stat st {};
    stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// Each test gets its own QTemporaryDir, which is removed with the fixture, so no file survives
// between tests. The program folder exists only where a test creates it.
class ConfigStoreTest : public ::testing::Test {
protected:
    QString store() const { return root.filePath(QStringLiteral("lumora")); }
    QString program() const { return root.filePath(QStringLiteral("program")); }
    QString userIni() const { return store() + QStringLiteral("/user.ini"); }
    QString runIni() const { return store() + QStringLiteral("/run_config.ini"); }

    QTemporaryDir root;
};

} // namespace

// With no seed, the first start uses defaultHost and writes it into run_config.ini at once, as the
// separate QSettings read shows.
TEST_F(ConfigStoreTest, FirstStartCreatesPrivateFilesWithTheDefaultHost)
{
    ConfigStore config(store(), program());
    EXPECT_EQ(config.host(), QLatin1String(ConfigStore::defaultHost));
    EXPECT_EQ(QSettings(runIni(), QSettings::IniFormat).value(QStringLiteral("host")).toString(),
              QLatin1String(ConfigStore::defaultHost));
    // With no seed and no earlier file, the ungrouped values and the account list start empty.
    EXPECT_TRUE(config.value(QStringLiteral("bgType")).isEmpty());
    EXPECT_TRUE(config.accounts().isEmpty());

    // The store folder is owner-only (0700) right after construction.
    EXPECT_EQ(mode(store()), 0700u);
    // user.ini is checked only after a token has been written to it, so the file surely exists; it
    // must be owner read/write only (0600).
    config.setActive(QStringLiteral("13800000000"));
    config.setCurrentAccount(QStringLiteral("13800000000"));
    config.setAccountValue(QStringLiteral("token"), QStringLiteral("secret"));
    EXPECT_EQ(mode(userIni()), 0600u);
}

TEST_F(ConfigStoreTest, SeedIsCopiedOnlyWhileThereIsNoUserFile)
{
    QDir().mkpath(program());
    // The seed is written before any store exists; the temporary QSettings writes it out when it
    // is destroyed at the end of the statement.
    QSettings(program() + QStringLiteral("/run_config.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("host"), QStringLiteral("http://127.0.0.1:9"));
    {
        // Scoped so that the first store is destroyed before the second one opens the same files.
        ConfigStore config(store(), program());
        EXPECT_EQ(config.host(), QStringLiteral("http://127.0.0.1:9"));
        config.setValue(QStringLiteral("host"), QStringLiteral("http://127.0.0.1:10"));
    }
    // The seed still says :9, so reading :10 here proves the seed was not copied a second time
    // over the user's file.
    ConfigStore again(store(), program());
    EXPECT_EQ(again.host(), QStringLiteral("http://127.0.0.1:10"));
}

// Both files group values under the account name ("shop1/token"); only the routing by key differs.
TEST_F(ConfigStoreTest, AccountKeysGoToUserIniAndOthersToRunConfig)
{
    ConfigStore config(store(), program());
    config.setCurrentAccount(QStringLiteral("shop1"));
    config.setAccountValue(QStringLiteral("token"), QStringLiteral("t-1"));
    config.setAccountValue(QStringLiteral("shop_id"), QStringLiteral("42"));
    config.setAccountValue(QStringLiteral("ndi"), QStringLiteral("1"));

    QSettings user(userIni(), QSettings::IniFormat);
    QSettings run(runIni(), QSettings::IniFormat);
    EXPECT_EQ(user.value(QStringLiteral("shop1/token")).toString(), QStringLiteral("t-1"));
    EXPECT_FALSE(run.contains(QStringLiteral("shop1/token")));
    EXPECT_EQ(run.value(QStringLiteral("shop1/ndi")).toString(), QStringLiteral("1"));
    EXPECT_FALSE(user.contains(QStringLiteral("shop1/ndi")));

    AccountInfo info;
    config.loadAccountInfo(info);
    EXPECT_EQ(info.token, QStringLiteral("t-1"));
    EXPECT_EQ(info.shop_id, QStringLiteral("42"));
    EXPECT_EQ(info.ndi, QStringLiteral("1"));
    // Values never stored come back empty, except shop_logo, which falls back to the built-in
    // resource image.
    EXPECT_TRUE(info.spout.isEmpty());
    EXPECT_TRUE(info.shop_name.isEmpty());
    EXPECT_EQ(info.shop_logo, QStringLiteral(":/res/img/user-icon.png"));
}

// The host goes from a, to a with a final "/", to b, then back to a. "old" has no service key, and
// "new" is bound to b from the start.
TEST_F(ConfigStoreTest, AccountsKeepTheServiceTheySignedInAt)
{
    const QString a = QStringLiteral("http://127.0.0.1:9");
    const QString b = QStringLiteral("http://127.0.0.1:10");
    ConfigStore config(store(), program());
    config.setValue(QStringLiteral("host"), a);
    config.setCurrentAccount(QStringLiteral("old")); // stored without its service
    config.setAccountValue(QStringLiteral("token"), QStringLiteral("t-old"));
    config.setAccountValue(QStringLiteral("url"), a + QStringLiteral("/page"));
    config.setCurrentAccount(QStringLiteral("new"));
    config.setAccountValue(QStringLiteral("token"), QStringLiteral("t-new"));
    // Writing the service key by hand binds "new" to b while the host is still a.
    config.setAccountValue(QStringLiteral("service"), b);

    // The same address with a final "/" is the same service.
    config.setValue(QStringLiteral("host"), a + QLatin1Char('/'));
    // a/ counts as the same service as a, so "old" is not bound yet and its token still reads.
    config.setCurrentAccount(QStringLiteral("old"));
    EXPECT_EQ(config.accountToken(), QStringLiteral("t-old"));
    EXPECT_FALSE(QSettings(userIni(), QSettings::IniFormat).contains(QStringLiteral("old/service")));

    // Leaving a for b stamps each unbound account with the host it leaves. "old" gets a/, the
    // exact text of the host at that moment, not a.
    config.setValue(QStringLiteral("host"), b);
    EXPECT_EQ(QSettings(userIni(), QSettings::IniFormat).value(QStringLiteral("old/service")).toString(),
              a + QLatin1Char('/'));
    // The current account is still "old", now bound to a/, so under b its token and page address
    // are withheld.
    AccountInfo info;
    config.loadAccountInfo(info);
    EXPECT_TRUE(info.token.isEmpty());
    EXPECT_TRUE(info.url.isEmpty());
    // "new" was bound to b, the current host, so its token reads.
    config.setCurrentAccount(QStringLiteral("new"));
    EXPECT_EQ(config.accountToken(), QStringLiteral("t-new"));

    // Back at a, "new" is on another service and its token is hidden. "old" (bound to a/) matches
    // a again and gets its token and page back.
    config.setValue(QStringLiteral("host"), a);
    EXPECT_TRUE(config.accountToken().isEmpty());
    config.setCurrentAccount(QStringLiteral("old"));
    config.loadAccountInfo(info);
    EXPECT_EQ(info.token, QStringLiteral("t-old"));
    EXPECT_EQ(info.url, a + QStringLiteral("/page"));
}

// Three accounts a, b and c, each with a token and a stored password; b is active.
TEST_F(ConfigStoreTest, RemoveAccountDropsItsGroupAndClearsActiveOnlyForIt)
{
    ConfigStore config(store(), program());
    for (const char *name : {"a", "b", "c"}) {
        config.setCurrentAccount(QLatin1String(name));
        config.setAccountValue(QStringLiteral("token"), QLatin1String(name));
        config.setAccountValue(QStringLiteral("user_chk"), QStringLiteral("cGFzcw=="));
    }
    config.setActive(QStringLiteral("b"));

    config.removeAccount(QStringLiteral("c")); // last group
    EXPECT_EQ(config.accounts(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // c's group was last, so after removal the file must end exactly with b's group and one
    // newline, with no blank lines left behind. The message prints the file on failure.
    EXPECT_TRUE(readText(userIni()).endsWith(QStringLiteral("[b]\ntoken=b\nuser_chk=\"cGFzcw==\"\n")))
        << readText(userIni()).toStdString();
    // Active names b, so removing c leaves it set.
    EXPECT_EQ(config.active(), QStringLiteral("b"));

    config.removeAccount(QStringLiteral("b")); // the active one
    EXPECT_EQ(config.accounts(), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(config.active().isEmpty());
    EXPECT_EQ(config.accountValueOf(QStringLiteral("a"), QStringLiteral("token")),
              QStringLiteral("a"));
    // a has no service key and the host never changed, so its password is still handed back.
    EXPECT_EQ(config.passwordOf(QStringLiteral("a")), QStringLiteral("cGFzcw=="));
    EXPECT_EQ(mode(userIni()), 0600u);
}

// Names are stored escaped ("@", blanks and Chinese characters become
// %-sequences in the group header); forgetting must find them all the same,
// take their token and password out of the file and leave the rest alone.
TEST_F(ConfigStoreTest, RemoveAccountFindsEscapedNamesAndLeavesTheOthers)
{
    const QStringList names{QStringLiteral("plain"), QStringLiteral("shop@example.com"),
                            QStringLiteral("front desk"), QStringLiteral("一号店"),
                            QStringLiteral("门店 2@总部"), QStringLiteral("last")};
    // known says whether the name is in names; an unknown name must leave the file byte for byte
    // the same.
    struct Case {
        QString name;
        bool known;
    };
    const Case cases[] = {
        {QStringLiteral("nobody"), false},           // unknown: nothing changes
        {QStringLiteral("PLAIN"), false},            // names are case-sensitive
        {QStringLiteral("shop@example.com"), true},
        {QStringLiteral("front desk"), true},
        {QStringLiteral("一号店"), true},
        {QStringLiteral("门店 2@总部"), true},       // the active one
        {QStringLiteral("last"), true},              // the last group of the file
    };

    ConfigStore config(store(), program());
    // Account i gets token "token-i" and a password text ending in i. The indices 0..5 are single
    // digits, so a contains() check for one index cannot match another.
    for (int i = 0; i < names.size(); ++i) {
        config.setCurrentAccount(names[i]);
        config.setAccountValue(QStringLiteral("token"), QStringLiteral("token-%1").arg(i));
        config.setAccountValue(QStringLiteral("user_chk"), QStringLiteral("cGFzcy0%1").arg(i));
    }
    config.setActive(QStringLiteral("门店 2@总部"));

    QStringList remaining = names;
    // The cases run in order on one store, so each removal sees the file left by the previous
    // ones; remaining tracks what should still be stored.
    for (const Case &c : cases) {
        const QString before = readText(userIni());
        config.removeAccount(c.name);
        const QString after = readText(userIni());
        if (!c.known) {
            EXPECT_EQ(after, before) << c.name.toStdString();
            continue;
        }
        // The index of the removed name rebuilds its token and password text. Both must be gone
        // from the raw file, whether the header was escaped or not.
        const int index = names.indexOf(c.name);
        remaining.removeAll(c.name);
        EXPECT_FALSE(after.contains(QStringLiteral("token-%1").arg(index))) << after.toStdString();
        EXPECT_FALSE(after.contains(QStringLiteral("cGFzcy0%1").arg(index))) << after.toStdString();
        // Both lists are sorted so that the check does not depend on the order in which accounts()
        // reports groups.
        QStringList accounts = config.accounts();
        accounts.sort();
        QStringList expected = remaining;
        expected.sort();
        EXPECT_EQ(accounts, expected) << c.name.toStdString();
        // The others keep their token and password.
        for (const QString &other : remaining) {
            const int o = names.indexOf(other);
            EXPECT_EQ(config.accountValueOf(other, QStringLiteral("token")),
                      QStringLiteral("token-%1").arg(o));
            EXPECT_EQ(config.passwordOf(other), QStringLiteral("cGFzcy0%1").arg(o));
        }
    }
    // The active name was among those removed, so active is cleared. Only "plain" remains, since
    // neither "nobody" nor "PLAIN" matched it.
    EXPECT_TRUE(config.active().isEmpty());
    EXPECT_EQ(QSettings(userIni(), QSettings::IniFormat).childGroups(),
              QStringList{QStringLiteral("plain")});
    EXPECT_EQ(mode(userIni()), 0600u);
}

// The stored strings hold ';'-terminated records of comma-separated fields.
TEST_F(ConfigStoreTest, ScreenListsComeFromTheStoredValues)
{
    ConfigStore config(store(), program());
    config.setValue(QStringLiteral("PhysicalScreen"),
                    QStringLiteral("B,:0.1,1920,0,1280,720,100,;A,:0.0,0,0,1920,1080,80,F1;"));
    config.setValue(QStringLiteral("VirtualScreen"), QStringLiteral("V1,10,20,640,360,80,Ctrl+1;"));
    // Physical screens are keyed by their second field, and QMap orders its keys. So ":0.0", from
    // record A written second, comes first.
    EXPECT_EQ(config.physicalScreens().keys(),
              (QStringList{QStringLiteral(":0.0"), QStringLiteral(":0.1")}));
    // The fourth field of the single virtual record, 640, is expected as its width.
    ASSERT_EQ(config.virtualScreens().size(), 1);
    EXPECT_EQ(config.virtualScreens()[0].width, 640);
}

// generateId makes no uniqueness check, so the test only expects most of 50 ids to differ.
TEST(GenerateId, PrefixDashAndDigits)
{
    std::set<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString id = generateId(QStringLiteral("local"), 10);
        // "local", then "-", then 10 digits makes 16 characters. Everything from position 6 on
        // must parse as a number; 10 digits fit a long long.
        ASSERT_EQ(id.size(), 16);
        EXPECT_TRUE(id.startsWith(QStringLiteral("local-")));
        bool digits = false;
        id.mid(6).toLongLong(&digits);
        EXPECT_TRUE(digits) << id.toStdString();
        seen.insert(id);
    }
    // Requiring at least 46 distinct ids out of 50 tolerates rare collisions among 10-digit draws.
    EXPECT_GT(seen.size(), 45u);
    // "category-" plus 5 digits is 8 + 1 + 5 = 14 characters.
    EXPECT_EQ(generateId(QStringLiteral("category"), 5).size(), 14);
}

// A settings file that cannot be one the program wrote (a named pipe, a link
// to a device that never ends, a folder, a file far larger than any it
// writes, left by another program or by hand) is set aside: the store opens
// at once, starts afresh, and its writes reach a file again.
TEST_F(ConfigStoreTest, SettingsFileThatCannotBeOursIsSetAside)
{
    // Each maker puts a non-ordinary file at a path and reports success. Every one runs once as
    // run_config.ini and once as user.ini, eight runs in all.
    const struct {
        const char *what;
        std::function<bool(const QString &)> make;
    } cases[] = {
        {"named pipe",
         [](const QString &path) {
             // mkfifo returns 0 on success.
             return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
         }},
        {"link to /dev/zero",
         [](const QString &path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
        {"folder", [](const QString &path) { return QDir().mkpath(path); }},
        {"huge file",
         [](const QString &path) {
             QFile file(path);
             // A plausible INI start with bgType=0, followed by 20 MiB (20 << 20 = 20,971,520
             // bytes) of one value. If the store read it, bgType would come back "0" rather than
             // empty.
             return file.open(QIODevice::WriteOnly) &&
                    file.write("[General]\nbgType=0\njunk=") > 0 &&
                    file.write(QByteArray(20 << 20, 'x')) == (20 << 20);
         }},
    };
    for (const auto &c : cases) {
        for (const bool user : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (user ? " as user.ini" : " as run_config.ini"));
            // Each run starts from an empty store folder that holds only the made path.
            QDir(store()).removeRecursively();
            QDir().mkpath(store());
            const QString path = user ? userIni() : runIni();
            ASSERT_TRUE(c.make(path));
            {
                ConfigStore config(store(), program());
                // Opening must return at once with nothing read: no bgType and the default host,
                // even where the bad file is run_config.ini.
                EXPECT_TRUE(config.value(QStringLiteral("bgType")).isEmpty());
                EXPECT_EQ(config.host(), QLatin1String(ConfigStore::defaultHost));
                config.setValue(QStringLiteral("bgType"), QStringLiteral("1"));
                config.setCurrentAccount(QStringLiteral("13800000000"));
                config.setAccountValue(QStringLiteral("token"), QStringLiteral("t"));
            }
            // After the store closes, the path holds an ordinary small file again, not the pipe,
            // the link or the folder. So the writes went to a new file rather than through the old
            // one.
            const QFileInfo written(path);
            EXPECT_TRUE(written.isFile() && !written.isSymLink());
            EXPECT_LT(written.size(), 4096);
            // A second store reads back both the ungrouped value and the account token from the
            // new files.
            ConfigStore again(store(), program());
            EXPECT_EQ(again.value(QStringLiteral("bgType")), QStringLiteral("1"));
            again.setCurrentAccount(QStringLiteral("13800000000"));
            EXPECT_EQ(again.accountValue(QStringLiteral("token")), QStringLiteral("t"));
        }
    }
}
