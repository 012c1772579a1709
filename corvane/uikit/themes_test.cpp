// Themes: the stored id, the palettes, the style sheets and the resources.

#include "palette.h"
#include "resources.h"
#include "stylesheets.h"
#include "stylesheettemplate.h"
#include "themestore.h"

#include "store/configstore.h"

#include "testsupport/qtprinters.h"
#include "testsupport/temphome.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads a resource as UTF-8; a missing file fails the calling test but still returns empty text,
// so the test goes on and reports its other checks.
QString resourceText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The same placeholders, in the same order, that fillTemplate replaces; after filling, none of
// them may remain in a sheet.
const char *const placeholders[] = {"#1C0012", "#3D0028", "#5E2750", "#E95420", "#B8431A",
                                    "#2C001E", "#0D3C02", "#2F3851", "#AEA79F"};

// Each test gets a fresh temporary folder holding its own settings file, so the stored theme
// starts out missing.
class ThemeTest : public ::testing::Test {
protected:
    // Resources are registered before any test reads a ":/res/" path.
    void SetUp() override { uikit::initResources(); }
    QTemporaryDir dir;
    // dir is declared before config, so the folder exists by the time the store is built from its
    // paths.
    ConfigStore config{dir.filePath(QStringLiteral("lumora")), dir.path()};
};

} // namespace

// A store built on empty settings writes the default id back before anything else reads it.
TEST_F(ThemeTest, MissingThemeIsStoredAsNeonCyanAndFillsTheTemplate)
{
    ThemeStore theme(config);
    EXPECT_EQ(theme.themeId(), QStringLiteral("lmneoncyan"));
    EXPECT_EQ(config.value(QStringLiteral("theme")), QStringLiteral("lmneoncyan"));

    const QString sheet = stylesheets::applicationStyleSheet(theme.themeId(), theme.palette());
    const QString templ = resourceText(QStringLiteral(":/res/qss/main.css"));
    ASSERT_TRUE(templ.contains(QLatin1String("#E95420")));
    // Each accent placeholder is filled with #06b6d4, so the two counts match one to one; the
    // check only holds while the template itself never contains #06b6d4.
    EXPECT_EQ(sheet.count(QLatin1String("#06b6d4")), templ.count(QLatin1String("#E95420")));
    for (const char *placeholder : placeholders)
        EXPECT_FALSE(sheet.contains(QLatin1String(placeholder))) << placeholder;
    // The filled window colour shows up as a background.
    EXPECT_TRUE(sheet.contains(QLatin1String("background-color: #0a0a0a"))); // window
}

// An unknown id stays stored as given, while its palette falls back to the default one.
TEST_F(ThemeTest, UnknownThemeUsesTheDefaultPaletteOnTheTemplate)
{
    config.setValue(QStringLiteral("theme"), QStringLiteral("nosuchtheme"));
    ThemeStore theme(config);
    EXPECT_EQ(theme.themeId(), QStringLiteral("nosuchtheme"));
    const QString sheet = stylesheets::applicationStyleSheet(theme.themeId(), theme.palette());

    // The default palette gives the template its own colours back but three.
    QString expected = resourceText(QStringLiteral(":/res/qss/main.css"));
    // Only these three placeholders differ from the default palette's colours; every other
    // placeholder maps to itself.
    expected.replace(QLatin1String("#1C0012"), QLatin1String("#212121"))
        .replace(QLatin1String("#0D3C02"), QLatin1String("#ffffff"))
        .replace(QLatin1String("#AEA79F"), QLatin1String("#999999"));
    // Compared in lower case, since the palette may spell a colour in a different case from the
    // template.
    EXPECT_EQ(sheet.toLower(), expected.toLower());
    // The exact text must also equal theme_default.css, so that resource has to change whenever
    // main.css does.
    EXPECT_EQ(sheet, resourceText(QStringLiteral(":/res/qss/theme_default.css")));
}

// A theme with its own sheet gets that sheet as it is, not the filled template.
TEST_F(ThemeTest, ThemeWithItsOwnResourceIsInstalledUnchanged)
{
    config.setValue(QStringLiteral("theme"), QStringLiteral("lmblack"));
    ThemeStore theme(config);
    const QString own = resourceText(QStringLiteral(":/res/qss/theme_lmblack.css"));
    EXPECT_EQ(stylesheets::applicationStyleSheet(theme.themeId(), theme.palette()), own);
    EXPECT_TRUE(own.contains(QLatin1String("#serverFileComboBox")));

    // Text after a NUL byte is not part of a sheet.
    EXPECT_EQ(stylesheets::untilNul(QByteArray("a{}\0b{}", 7)), QStringLiteral("a{}"));
}

// setTheme writes the id to the settings at once and replaces the palette in the same call.
TEST_F(ThemeTest, SetThemeStoresTheIdAndLoadsItsPalette)
{
    ThemeStore theme(config);
    theme.setTheme(QStringLiteral("lmblue"));
    EXPECT_EQ(config.value(QStringLiteral("theme")), QStringLiteral("lmblue"));
    EXPECT_EQ(theme.color(Role::Accent).name(), QStringLiteral("#afff25"));
    const QColor overlay = theme.color(Role::Overlay);
    // The overlay keeps its alpha of 200, unlike the opaque colours.
    EXPECT_EQ(overlay.alpha(), 200);
    // rgb() sets alpha to opaque on both sides, so this compares only the red, green and blue of
    // the lmpurple overlay.
    EXPECT_EQ(Palette::forTheme(QStringLiteral("lmpurple")).color(Role::Overlay).rgb(),
              QColor(30, 27, 75).rgb());
}

// The id is written through ConfigStore::instance() before applyApplicationStyleSheet reads it, so
// the installed sheet must be that theme's own resource.
TEST(ApplicationStyleSheet, StoredThemeIsInstalled)
{
    TempHome home;
    ConfigStore::instance().setValue(QStringLiteral("theme"), QStringLiteral("lmpurple"));
    uikit::initResources();
    stylesheets::applyApplicationStyleSheet(*qApp);
    EXPECT_EQ(qApp->styleSheet(), resourceText(QStringLiteral(":/res/qss/theme_lmpurple.css")));
}

// Every picture and sheet the program names exists and can be read.
TEST(Resources, EveryNamedPathResolves)
{
    // Each listed picture must decode, not merely exist.
    uikit::initResources();
    const char *const pictures[] = {
        "img/logo.ico", "img/text-pass.png", "img/text-user.png", "img/user-icon.png",
        "img2/add.png", "img2/add1.png", "img2/arrow-down.png", "img2/arrow-on.png",
        "img2/back.png", "img2/back02.png", "img2/bottom.png", "img2/checkbox_checked.png",
        "img2/checkbox_close.png", "img2/checkbox_normal.png", "img2/checkbox_open.png",
        "img2/circle_list.png", "img2/circle_one.png", "img2/circle_random.png",
        "img2/clean.png", "img2/close.png", "img2/copy.png", "img2/del.png",
        "img2/document.png", "img2/down_arrow.png", "img2/edit.png", "img2/file.png",
        "img2/file_sel.png", "img2/forward.png", "img2/forward02.png", "img2/help.png",
        "img2/info.png", "img2/item_close.png", "img2/item_open.png", "img2/logo.png",
        "img2/max.png", "img2/mini.png", "img2/nonefile.png", "img2/normal.png",
        "img2/operation.png", "img2/pause.png", "img2/phone.png", "img2/picture.png",
        "img2/picture_sel.png", "img2/play.png", "img2/projection.png", "img2/qrcode.png",
        "img2/radio_close.png", "img2/radio_open.png", "img2/refresh.png",
        "img2/screen_close.png", "img2/screen_open.png", "img2/search.png",
        "img2/setting.png", "img2/switch.png", "img2/tobottom.png", "img2/toup.png",
        "img2/up.png", "img2/voice_close.png", "img2/voice_open.png", "img2/warning.png",
    };
    for (const char *picture : pictures) {
        const QString path = QStringLiteral(":/res/") + QLatin1String(picture);
        EXPECT_FALSE(QImage(path).isNull()) << picture;
    }
    // The icon file must yield a 32 by 32 pixmap, which QImage alone would not show.
    EXPECT_FALSE(QIcon(QStringLiteral(":/res/img/logo.ico")).pixmap(32, 32).isNull());
    for (const char *sheet : {"main", "theme_lmblack", "theme_lmpurple", "theme_lmblue",
                              "theme_lmfirblack", "theme_default"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/res/qss/%1.css").arg(QLatin1String(sheet))))
            << sheet;
    // The sheets point only at pictures that exist.
    const QString templ = resourceText(QStringLiteral(":/res/qss/main.css"));
    // Walks every url( in the template and checks the picture between the four characters of
    // "url(" and the next closing bracket.
    int from = 0;
    while ((from = templ.indexOf(QLatin1String("url("), from)) >= 0) {
        const int end = templ.indexOf(QLatin1Char(')'), from);
        const QString path = templ.mid(from + 4, end - from - 4);
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        // Resuming at the closing bracket makes the next search start past this url.
        from = end;
    }
}
