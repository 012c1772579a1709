// The settings dialog's video stream and system settings pages on real
// profile files, with the video reset done in the running engine.

#include "dialogs/hx2settingsdialog.h"
#include "dialogs/settings/systemsettingsrules.h"
#include "dialogs/settings/videostreamrules.h"

#include "engine/engineinit.h"
#include "platform/autostart.h"
#include "store/configstore.h"
#include "uikit/resources.h"

#include "testsupport/inifile.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtprinters.h"
#include "testsupport/temphome.h"
#include "testsupport/textfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <obs.h>

namespace {

// Fixture profile with a 640x360 canvas and FPSInt 25, which no frame-rate choice matches. The
// preset is balanced with bitrates 6000/160, and ShowProjection and AutoRun are false. Tests that
// need a fresh profile rewrite basic.ini from this text.
const char *const profileText = "[Video]\n"
                                "BaseCX=640\nBaseCY=360\nOutputCX=640\nOutputCY=360\n"
                                "FPSType=1\nFPSInt=25\nFPSNum=25\nFPSDen=1\n"
                                "QualityPreset=balanced\n"
                                "[SimpleOutput]\nVBitrate=6000\nABitrate=160\n"
                                "[General]\nShowProjection=false\nAutoRun=false\n";

class SettingsPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uikit::initResources();
        // basic.ini lives in profile/ under the temporary home, so that directory is made before
        // the profile is opened.
        QDir().mkpath(home.path() + QStringLiteral("/profile"));
        ASSERT_TRUE(basic.open(profileText));
        // BrowserHWAccel=true in the global file makes the hardware acceleration box start
        // checked.
        ASSERT_TRUE(global.open("[General]\nBrowserHWAccel=true\n"));
    }

    std::unique_ptr<Hx2SettingsDialog> openDialog()
    {
        PanelContext context;
        context.store = &ConfigStore::instance();
        // Every question the dialog would put in a message box goes through here. The request is
        // recorded for later checks and the member answer decides the button, so no user input is
        // needed.
        context.presenter = [this](const MessageRequest &request) {
            questions.append(request);
            return answer;
        };
        return std::make_unique<Hx2SettingsDialog>(basic.config(), global.config(), context);
    }

    template <typename T> T *find(QWidget *dialog, const char *name)
    {
        // EXPECT rather than ASSERT, so a widget missing by object name is reported with that name
        // instead of aborting the helper.
        T *widget = dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // What another reader of the profile sees on disk.
    std::string stored(const char *section, const char *key) const
    {
        // The profile is read from disk anew, so the checks see only what the dialog has written
        // out. A key that is absent reads as "".
        ConfigFile onDisk = basic.reread();
        const char *value = config_get_string(onDisk, section, key);
        return value ? value : "";
    }

    TempHome home;
    IniFile basic{home.path().toStdString() + "/profile/basic.ini"};
    IniFile global{home.path().toStdString() + "/global.ini"};
    QList<MessageRequest> questions;
    // The presenter returns this at the moment each question is asked; by default it is false.
    bool answer = false;
};

TEST_F(SettingsPagesTest, PagesFollowTheNavigationAndShowTheStoredValues)
{
    auto dialog = openDialog();
    auto *stack = find<QStackedWidget>(dialog.get(), "stackedWidget");
    // A new dialog starts on the local settings page, stack index 0, with its button checked.
    EXPECT_TRUE(find<QPushButton>(dialog.get(), "localSettingButton")->isChecked());
    EXPECT_EQ(stack->currentIndex(), 0);
    const char *const buttons[] = {"showSettingButton", "otherSettingButton", "feedbackButton",
                                   "localSettingButton"};
    // The expected stack index for each button in the list above. Clicking the local settings
    // button last proves that navigation also goes back to page 0.
    const int pages[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        auto *button = find<QPushButton>(dialog.get(), buttons[i]);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(button->isChecked()) << buttons[i];
        EXPECT_EQ(stack->currentIndex(), pages[i]) << buttons[i];
    }

    // This machine's facts and the feedback form are in place.
    for (const char *label : {"systemNameLabel", "graphicsCardLabel", "cpuLabel", "memLabel"})
        EXPECT_FALSE(find<QLabel>(dialog.get(), label)->text().isEmpty()) << label;
    EXPECT_NE(dialog->feedback(), nullptr);
    EXPECT_EQ(find<QPushButton>(dialog.get(), "submitFeedbackButton")->text(),
              QStringLiteral("提交反馈"));

    // FPSInt 25 is none of the choices.
    EXPECT_EQ(find<QComboBox>(dialog.get(), "videoFPSComboBox")->currentText(),
              QStringLiteral("自动"));
    EXPECT_EQ(find<QComboBox>(dialog.get(), "qualityPresetComboBox")->currentText(),
              QStringLiteral("画质均衡"));
    EXPECT_EQ(find<QLineEdit>(dialog.get(), "videoWidthEdit")->text(), QStringLiteral("640"));
    EXPECT_EQ(find<QLineEdit>(dialog.get(), "videoHeightEdit")->text(), QStringLiteral("360"));
    // Checked because the global file holds BrowserHWAccel=true.
    QCheckBox *hwAccel = dialog->hardwareAccelerationBox();
    EXPECT_EQ(hwAccel->objectName(), QStringLiteral("hwAccelCheckBox"));
    EXPECT_EQ(hwAccel->text(), QStringLiteral("硬件加速(GPU渲染)"));
    EXPECT_TRUE(hwAccel->isChecked());
    // Its row follows the preset's.
    auto *preset = find<QComboBox>(dialog.get(), "qualityPresetComboBox");
    // The dialog is shown so its layouts assign real positions. The mapped y values then place the
    // acceleration row below the preset row and above the width field.
    dialog->show();
    EXPECT_GT(hwAccel->mapTo(dialog.get(), QPoint()).y(), preset->mapTo(dialog.get(), QPoint()).y());
    EXPECT_LT(hwAccel->mapTo(dialog.get(), QPoint()).y(),
              find<QLineEdit>(dialog.get(), "videoWidthEdit")->mapTo(dialog.get(), QPoint()).y());
}

// A frame-rate choice is stored and, reset by the engine, is the rate
// libobs runs at; "自动" leaves everything as it was.
TEST_F(SettingsPagesTest, FrameRateChoicesReachTheProfileAndTheEngine)
{
    ObsTestEngine engine;
    ASSERT_TRUE(engine.started());
    auto dialog = openDialog();
    // Each reset request is answered with a real engine video reset, so obs_get_video_info
    // afterwards reports what the profile now holds.
    QObject::connect(dialog.get(), &Hx2SettingsDialog::videoResetRequested, [this] {
        EXPECT_EQ(engine::resetVideo(basic.config(), global.config()), OBS_VIDEO_SUCCESS);
    });
    QSignalSpy resets(dialog.get(), &Hx2SettingsDialog::videoResetRequested);
    auto *fps = find<QComboBox>(dialog.get(), "videoFPSComboBox");

    // Each rate differs from the one before it, so every choice is a real change. Every choice
    // stores FPSInt, FPSNum and FPSCommon as the rate, with FPSDen 1 and FPSType 1.
    for (const int rate : {60, 15, 120, 30}) {
        SCOPED_TRACE(rate);
        fps->setCurrentText(QString::number(rate));
        EXPECT_EQ(stored("Video", "FPSInt"), std::to_string(rate));
        EXPECT_EQ(stored("Video", "FPSNum"), std::to_string(rate));
        EXPECT_EQ(stored("Video", "FPSDen"), "1");
        EXPECT_EQ(stored("Video", "FPSCommon"), std::to_string(rate));
        EXPECT_EQ(stored("Video", "FPSType"), "1");
        // After the reset the engine runs at rate/1, and the 640x360 canvas is unchanged.
        obs_video_info ovi{};
        ASSERT_TRUE(obs_get_video_info(&ovi));
        EXPECT_EQ(ovi.fps_num, uint32_t(rate));
        EXPECT_EQ(ovi.fps_den, 1u);
        EXPECT_EQ(ovi.base_width, 640u);
        EXPECT_EQ(ovi.output_height, 360u);
    }
    // Exactly one reset request per frame-rate choice, four in total.
    EXPECT_EQ(resets.count(), 4);

    // Choosing "自动" emits no reset and writes nothing, so FPSInt keeps the last rate, 30.
    fps->setCurrentText(QStringLiteral("自动"));
    EXPECT_EQ(resets.count(), 4);
    EXPECT_EQ(stored("Video", "FPSInt"), "30");
}

TEST_F(SettingsPagesTest, PresetChoicesStoreTheirBitrates)
{
    auto dialog = openDialog();
    QSignalSpy resets(dialog.get(), &Hx2SettingsDialog::videoResetRequested);
    auto *preset = find<QComboBox>(dialog.get(), "qualityPresetComboBox");
    // Each preset text maps to a stored name and a video bitrate. The audio bitrate becomes 128 in
    // every case, replacing the profile's 160.
    const struct {
        const char *text, *preset, *bitrate;
    } cases[] = {{"质量优先", "quality", "8000"},
                 {"速度优先", "speed", "4500"},
                 {"画质均衡", "balanced", "6000"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preset);
        preset->setCurrentText(QString::fromUtf8(c.text));
        EXPECT_EQ(stored("Video", "QualityPreset"), c.preset);
        EXPECT_EQ(stored("SimpleOutput", "VBitrate"), c.bitrate);
        EXPECT_EQ(stored("SimpleOutput", "ABitrate"), "128");
    }
    // Preset changes never ask for a video reset.
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(SettingsPagesTest, AMissingPresetBecomesBalanced)
{
    // A profile without QualityPreset. Opening the dialog shows the balanced entry and writes
    // "balanced" back at once.
    ASSERT_TRUE(basic.open("[Video]\nOutputCX=640\nOutputCY=360\n"));
    auto dialog = openDialog();
    EXPECT_EQ(find<QComboBox>(dialog.get(), "qualityPresetComboBox")->currentText(),
              QStringLiteral("画质均衡"));
    EXPECT_EQ(stored("Video", "QualityPreset"), "balanced");
}

// Only a size both fields accept is stored, when editing ends and when
// the dialog closes; after a reset it is libobs's canvas.
TEST_F(SettingsPagesTest, CanvasSizeIsStoredOnlyWhenAcceptable)
{
    ObsTestEngine engine;
    ASSERT_TRUE(engine.started());
    // Accepted pairs are 1280x720, 200x5000 and 1920x1080. Width 150, width 9999, an empty width,
    // height 199 and the non-numeric "12a" are refused.
    const struct {
        const char *width, *height;
        bool stored;
    } cases[] = {
        {"1280", "720", true}, {"150", "720", false}, {"9999", "720", false},
        {"", "720", false},    {"800", "199", false}, {"200", "5000", true},
        {"1920", "1080", true}, {"12a", "720", false},
    };
    for (const auto &c : cases) {
        // Each size is tried twice, ended once by editingFinished and once by closing the dialog;
        // both paths must store or refuse alike.
        for (const bool byClosing : {false, true}) {
            SCOPED_TRACE(std::string(c.width) + "x" + c.height + (byClosing ? " closed" : " edited"));
            // The profile is rewritten on every pass, so a size accepted earlier cannot leak into
            // a later expectation.
            ASSERT_TRUE(basic.open(profileText));
            auto dialog = openDialog();
            dialog->show();
            find<QLineEdit>(dialog.get(), "videoWidthEdit")->setText(QString::fromUtf8(c.width));
            auto *heightEdit = find<QLineEdit>(dialog.get(), "videoHeightEdit");
            heightEdit->setText(QString::fromUtf8(c.height));
            if (byClosing)
                dialog->close();
            else
                Q_EMIT heightEdit->editingFinished();
            // A refused pair leaves both dimensions at the profile's 640x360, even when one field
            // alone would pass. For example, 800x199 keeps width 640.
            const std::string width = c.stored ? c.width : "640";
            const std::string height = c.stored ? c.height : "360";
            EXPECT_EQ(stored("Video", "OutputCX"), width);
            // Base and output sizes are always stored as the same pair.
            EXPECT_EQ(stored("Video", "BaseCX"), width);
            EXPECT_EQ(stored("Video", "OutputCY"), height);
            EXPECT_EQ(stored("Video", "BaseCY"), height);

            // This test connects no reset handler, so the reset is done here. libobs's base and
            // output sizes must then equal the stored values.
            ASSERT_EQ(engine::resetVideo(basic.config(), global.config()), OBS_VIDEO_SUCCESS);
            obs_video_info ovi{};
            ASSERT_TRUE(obs_get_video_info(&ovi));
            EXPECT_EQ(std::to_string(ovi.base_width), width);
            EXPECT_EQ(std::to_string(ovi.base_height), height);
            EXPECT_EQ(std::to_string(ovi.output_width), width);
            EXPECT_EQ(std::to_string(ovi.output_height), height);
        }
    }
}

// Changing the hardware acceleration asks to restart; "稍后" keeps the
// program running with the value stored, "重启" asks for the restart.
TEST_F(SettingsPagesTest, HardwareAccelerationChangeAsksToRestart)
{
    // Both answers are tried. The presenter reads answer when the question is asked, so setting it
    // before the dialog opens is enough.
    for (const bool restartNow : {false, true}) {
        SCOPED_TRACE(restartNow);
        questions.clear();
        answer = restartNow;
        auto dialog = openDialog();
        QSignalSpy restarts(dialog.get(), &Hx2SettingsDialog::restartRequested);
        dialog->show();
        const bool before = dialog->hardwareAccelerationBox()->isChecked();
        // The box is toggled from its starting value. The question is asked only when the dialog
        // closes, and exactly once.
        dialog->hardwareAccelerationBox()->setChecked(!before);
        dialog->close();

        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0].title, QStringLiteral("提示"));
        EXPECT_EQ(questions[0].text,
                  QStringLiteral("硬件加速的改动需要重启软件后才能生效，是否现在重启程序？"));
        EXPECT_EQ(questions[0].icon, QStringLiteral(":/res/img2/info.png"));
        EXPECT_EQ(questions[0].acceptText, QStringLiteral("重启"));
        EXPECT_EQ(questions[0].rejectText, QStringLiteral("稍后"));
        // restartRequested is emitted only when the accept button "重启" is chosen.
        EXPECT_EQ(restarts.count(), restartNow ? 1 : 0);
        ConfigFile onDisk = global.reread();
        // The new value reaches global.ini whichever answer was given.
        EXPECT_EQ(config_get_bool(onDisk, "General", "BrowserHWAccel"), !before);
    }

    // Closing without a change asks nothing.
    questions.clear();
    // answer is still true from the last pass, but an unchanged box must not ask at all.
    auto dialog = openDialog();
    dialog->show();
    dialog->close();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(SettingsPagesTest, MediaFolderIsAlwaysOneThatCanBeWritten)
{
    const QString writable = home.path() + QStringLiteral("/media");
    const QString notMadeYet = home.path() + QStringLiteral("/new/media");
    // Usable folders are an existing writable one and one not yet created under the writable home.
    // Unusable ones are empty, blank-only, and a path below a regular file.
    const struct {
        QString folder;
        bool usable;
    } cases[] = {{writable, true},
                 {notMadeYet, true},
                 {QString(), false},
                 {QStringLiteral("   "), false},
                 {QStringLiteral("/etc/hostname/media"), false}}; // below a file
    QDir().mkpath(writable);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(SystemSettingsRules::usableMediaFolder(c.folder), c.usable);
    }

    // An unusable stored folder is replaced by the default one.
    ASSERT_TRUE(basic.open("[General]\nMediaPath=/etc/hostname/media\n"));
    auto dialog = openDialog();
    dialog->show();
    const QString fallback = home.path() + QStringLiteral("/.local/share/lumora/serverFiles");
    EXPECT_EQ(find<QLineEdit>(dialog.get(), "mediaPathLineEdit")->text(), fallback);
    EXPECT_EQ(stored("General", "MediaPath"), fallback.toStdString());

    // The chooser's folder is taken when it can be written, refused else.
    QStringList offered = {QStringLiteral("/etc/hostname/media"), writable, QString()};
    dialog->setDirectoryChooser([&](QWidget *, const QString &title, const QString &) {
        EXPECT_EQ(title, QStringLiteral("选择目录"));
        return offered.takeFirst();
    });
    auto *change = find<QPushButton>(dialog.get(), "selectDirButton");
    QTest::mouseClick(change, Qt::LeftButton);
    EXPECT_EQ(find<QLineEdit>(dialog.get(), "mediaPathLineEdit")->text(), fallback);
    // Refusing the unusable folder asks one question through the presenter and leaves the field at
    // the fallback.
    EXPECT_EQ(questions.size(), 1);
    QTest::mouseClick(change, Qt::LeftButton);
    EXPECT_EQ(find<QLineEdit>(dialog.get(), "mediaPathLineEdit")->text(), writable);
    QTest::mouseClick(change, Qt::LeftButton); // cancelled
    // An empty choice leaves the field as it was.
    EXPECT_EQ(find<QLineEdit>(dialog.get(), "mediaPathLineEdit")->text(), writable);

    // Checking this box leads to ShowProjection "true" on disk; after closing, the chosen media
    // folder is stored too.
    find<QCheckBox>(dialog.get(), "hideProjectionScreenCheckBox")->setChecked(true);
    dialog->close();
    EXPECT_EQ(stored("General", "MediaPath"), writable.toStdString());
    EXPECT_EQ(stored("General", "ShowProjection"), "true");
}

TEST_F(SettingsPagesTest, StartWithTheSessionFollowsTheBoxAtOnce)
{
    auto dialog = openDialog();
    auto *autoRun = find<QCheckBox>(dialog.get(), "autoRunCheckBox");
    EXPECT_FALSE(autoRun->isChecked());
    // The autostart setting takes effect without closing the dialog. Both the profile key and the
    // session autostart entry follow each toggle.
    autoRun->setChecked(true);
    EXPECT_EQ(stored("General", "AutoRun"), "true");
    EXPECT_TRUE(autostart::isEnabled());
    autoRun->setChecked(false);
    EXPECT_EQ(stored("General", "AutoRun"), "false");
    // Unchecking removes the autostart entry file, not just the profile flag.
    EXPECT_FALSE(QFile::exists(autostart::entryPath()));
}

} // namespace
