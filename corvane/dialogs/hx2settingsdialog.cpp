/*
 * Builds the preferences window from its form and keeps the video and system settings in two rule
 * objects that read and write the profile and global configurations. The constructor wires
 * navigation, fills each page from the rules and hands the feedback widgets to a FeedbackPage.
 * Frame rate, preset, start with the session and a finished canvas edit go to the rules as they
 * change, while done() stores the rest once and may then ask about a restart. Message boxes go
 * through the presenter and the folder choice through chooseDirectory, both replaceable so tests
 * can answer them.
 */
#include "hx2settingsdialog.h"
#include "ui_hx2settingsdialog.h"

#include "settings/feedbackpage.h"
#include "settings/systeminfotexts.h"
#include "settings/systemsettingsrules.h"
#include "settings/videostreamrules.h"

#include "uikit/themedmessage.h"
#include "uikit/themestore.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIntValidator>

#include <obs.h>

namespace {

const char *const restartQuestion =
    "硬件加速的改动需要重启软件后才能生效，是否现在重启程序？";

} // namespace

// A context without a presenter falls back to showThemedMessage; the default chooser is Qt's
// folder dialog, replaceable through setDirectoryChooser.
Hx2SettingsDialog::Hx2SettingsDialog(config_t *basic, config_t *global,
                                     const PanelContext &context, QWidget *parent)
    : FramelessDialog(parent),
      ui(std::make_unique<Ui::Hx2SettingsDialogClass>()),
      video(std::make_unique<VideoStreamRules>(basic, global)),
      system(std::make_unique<SystemSettingsRules>(basic)),
      presenter(context.presenter ? context.presenter : MessagePresenter(showThemedMessage)),
      chooseDirectory([](QWidget *owner, const QString &title, const QString &folder) {
          return QFileDialog::getExistingDirectory(owner, title, folder);
      })
{
    // setupUi must come first, since every step below reaches its widgets through ui.
    ui->setupUi(this);
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowIcon(QIcon(QStringLiteral(":/res/img/logo.ico")));
    ui->closeButton->setIcon(QIcon(QStringLiteral(":/res/img2/close.png")));
    ui->selectDirButton->setProperty("buttonStyleType", QStringLiteral("secondly"));
    ui->submitFeedbackButton->setProperty("buttonStyleType", QStringLiteral("primary"));
    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::close);

    setUpNavigation();
    // Creates hwAccel, which done() reads, so it must run before the dialog can close.
    setUpVideoStream();
    setUpSystemSettings();
    showSystemInformation();
    // Parented to the dialog, so Qt deletes it along with the dialog.
    feedbackPage = new FeedbackPage({ui->userName, ui->contact, ui->content, ui->logCheckBox,
                                     ui->showLogButton, ui->submitFeedbackButton},
                                    context, this);
    applyLook();
}

Hx2SettingsDialog::~Hx2SettingsDialog() = default;

void Hx2SettingsDialog::applyLook()
{
    const Palette &palette = ThemeStore::instance().palette();
    const QString text = palette.color(Role::Text).name();
    const QString field = palette.color(Role::Field).name();
    const QString border = palette.color(Role::Border).name();
    // The arguments fill %1 to %7 in order: the text, field, border, control, accent, accent text
    // and panel colours.
    setStyleSheet(
        QStringLiteral(
            "QLabel, QCheckBox { color:%1; background:transparent; }"
            "#titleNameLabel { font-size:11pt; }"
            "#videoFPSHeading, #qualityPresetHeading, #videoSizeHeading, #mediaPathHeading,"
            " #feedbackHeading { font-weight:bold; }"
            "QLineEdit, QTextEdit, QComboBox { background:%2; color:%1; border:1px solid %3;"
            " border-radius:4px; padding:2px 6px; min-height:24px; }"
            "#settingNavWidget .QPushButton { background:%4; color:%1; border:none;"
            " border-radius:5px; min-height:32px; }"
            "#settingNavWidget .QPushButton:hover, #settingNavWidget .QPushButton:checked"
            " { background:%5; color:%6; }"
            "#stackedWidget { background:%7; border-radius:8px; }"
            "QPushButton[buttonStyleType=\"primary\"] { background:%5; color:%6; border:none;"
            " border-radius:5px; padding:4px 16px; }"
            "QPushButton[buttonStyleType=\"secondly\"] { background:transparent; color:%5;"
            " border:1px solid %5; border-radius:5px; padding:4px 16px; }"
            "#showLogButton { background:%4; color:%1; border:none; border-radius:5px;"
            " padding:4px 12px; }"
            "#closeButton { border:none; background:transparent; }"
            "#localSettingScroll, #localSettingContents { background:transparent; }"
            "QCheckBox::indicator { width:14px; height:14px; border:1px solid %3;"
            " border-radius:2px; background:%2; }"
            "QCheckBox::indicator:checked { image:url(:/res/img2/checkbox_checked.png); }")
            .arg(text, field, border, palette.color(Role::Control).name(),
                 palette.color(Role::Accent).name(), palette.color(Role::AccentText).name(),
                 palette.color(Role::Panel).name()));
    ui->localSettingScroll->viewport()->setAutoFillBackground(false);
    ui->localSettingLayout->setColumnStretch(1, 1); // the facts take the width
    QColor hint = palette.color(Role::Text);
    // Placeholders take the text colour at half opacity, so hints read lighter than typed text.
    hint.setAlphaF(0.5);
    for (QWidget *field : std::initializer_list<QWidget *>{ui->userName, ui->contact, ui->content}) {
        QPalette p = field->palette();
        p.setColor(QPalette::PlaceholderText, hint);
        field->setPalette(p);
    }
    setTitleBar(ui->titleBarWidget,
                {palette.color(Role::DialogTitleA), palette.color(Role::DialogTitleB), 0, true});
    resize(760, 520);
}

void Hx2SettingsDialog::setUpNavigation()
{
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    int page = 0;
    // Button ids follow this list, 0 to 3, and must match the stacked widget's page order, since a
    // click sends its id as the page index.
    for (QPushButton *button : {ui->localSettingButton, ui->showSettingButton,
                                ui->otherSettingButton, ui->feedbackButton})
        group->addButton(button, page++);
    // Checking the first button by hand emits no idClicked, so page 0 is also set directly.
    ui->localSettingButton->setChecked(true);
    ui->stackedWidget->setCurrentIndex(0);
    connect(group, &QButtonGroup::idClicked, ui->stackedWidget,
            &QStackedWidget::setCurrentIndex);
}

void Hx2SettingsDialog::setUpVideoStream()
{
    // The combo boxes are filled and set before any connect below, so showing the stored values
    // neither stores them again nor requests a video reset.
    for (const auto &choice : VideoStreamRules::frameRateChoices())
        ui->videoFPSComboBox->addItem(choice.text, choice.fps);
    ui->videoFPSComboBox->setCurrentIndex(video->frameRateIndex());
    for (const auto &choice : VideoStreamRules::presetChoices())
        ui->qualityPresetComboBox->addItem(choice.text, choice.preset);
    ui->qualityPresetComboBox->setCurrentIndex(video->presetIndex());

    const VideoStreamRules::Canvas canvas = video->canvas();
    // Each validator is parented to its edit and limits input to minimumSide through maximumSide;
    // Qt emits editingFinished only for acceptable input.
    for (QLineEdit *side : {ui->videoWidthEdit, ui->videoHeightEdit})
        side->setValidator(new QIntValidator(VideoStreamRules::minimumSide,
                                             VideoStreamRules::maximumSide, side));
    ui->videoWidthEdit->setText(QString::number(canvas.width));
    ui->videoHeightEdit->setText(QString::number(canvas.height));

    // The hardware acceleration has a row of its own under the preset.
    hwAccel = new QCheckBox(QStringLiteral("硬件加速(GPU渲染)"), ui->showSettingPage);
    hwAccel->setObjectName(QStringLiteral("hwAccelCheckBox"));
    // Right to left puts the box after its text.
    hwAccel->setLayoutDirection(Qt::RightToLeft);
    hwAccel->setChecked(video->hardwareAcceleration());
    auto *hwAccelRow = new QHBoxLayout;
    hwAccelRow->addWidget(hwAccel);
    hwAccelRow->addStretch();
    // Inserted directly below the preset row in the page's layout.
    const int presetRow = ui->showSettingLayout->indexOf(ui->qualityPresetRow);
    ui->showSettingLayout->insertLayout(presetRow + 1, hwAccelRow);

    connect(ui->videoFPSComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                // Only a frame rate that the rules report as changed asks for a video reset; the
                // preset is stored without a signal.
                if (video->applyFrameRate(ui->videoFPSComboBox->itemData(index).toInt()))
                    Q_EMIT videoResetRequested();
            });
    connect(ui->qualityPresetComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                video->applyPreset(ui->qualityPresetComboBox->itemData(index).toString());
            });
    // Finishing either edit applies both sides together, so the canvas is handed over as a pair.
    for (QLineEdit *side : {ui->videoWidthEdit, ui->videoHeightEdit})
        connect(side, &QLineEdit::editingFinished, this, [this] {
            video->applyCanvas(ui->videoWidthEdit->text(), ui->videoHeightEdit->text());
        });
}

void Hx2SettingsDialog::setUpSystemSettings()
{
    ui->mediaPathLineEdit->setText(system->mediaPath());
    ui->mediaPathLineEdit->setReadOnly(true); // the folder comes from the chooser
    ui->hideProjectionScreenCheckBox->setChecked(system->showProjection());
    ui->autoRunCheckBox->setChecked(system->autoRun());
    connect(ui->selectDirButton, &QPushButton::clicked, this,
            &Hx2SettingsDialog::selectMediaFolder);
    // Start with the session is applied at once; a failure is only logged, and the box stays as
    // toggled.
    connect(ui->autoRunCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!system->applyAutoRun(on))
            blog(LOG_WARNING, "[HX2] The start with the session could not be %s",
                 on ? "registered" : "removed");
    });
}

void Hx2SettingsDialog::setTitle(const QString &title)
{
    setWindowTitle(title);
    ui->titleNameLabel->setText(title);
}

void Hx2SettingsDialog::showSystemInformation()
{
    const SystemInfoTexts texts = systemInfoTexts();
    ui->systemNameLabel->setText(texts.system);
    ui->graphicsCardLabel->setText(texts.graphics);
    ui->cpuLabel->setText(texts.cpu);
    ui->memLabel->setText(texts.memory);
}

void Hx2SettingsDialog::selectMediaFolder()
{
    // An empty result means the chooser was cancelled, and the field keeps its folder.
    const QString folder =
        chooseDirectory(this, QStringLiteral("选择目录"), ui->mediaPathLineEdit->text());
    if (folder.isEmpty())
        return;
    // An unusable folder gets an information box, not a question, and leaves the field unchanged.
    if (!SystemSettingsRules::usableMediaFolder(folder)) {
        presenter({this, QStringLiteral("提示"),
                    QStringLiteral("所选目录无法写入，请选择其他目录。"),
                    QStringLiteral(":/res/img2/info.png"), false});
        return;
    }
    ui->mediaPathLineEdit->setText(folder);
}

void Hx2SettingsDialog::done(int result)
{
    // closing is never reset, so after the first call every later done() returns at once, without
    // storing or closing again.
    if (closing)
        return;
    closing = true;
    // Stores before closing: first the media folder, projection and start-with-session boxes, then
    // the canvas edits even if never finished, then the acceleration box, whose result says
    // whether it changed.
    system->store(ui->mediaPathLineEdit->text(), ui->hideProjectionScreenCheckBox->isChecked(),
                  ui->autoRunCheckBox->isChecked());
    video->applyCanvas(ui->videoWidthEdit->text(), ui->videoHeightEdit->text());
    const bool hwAccelChanged = video->storeHardwareAcceleration(hwAccel->isChecked());
    // The question comes after the dialog has closed, so it is parented to the dialog's parent.
    FramelessDialog::done(result);

    if (!hwAccelChanged)
        return;
    MessageRequest question;
    question.parent = parentWidget();
    question.title = QStringLiteral("提示");
    question.text = QString::fromUtf8(restartQuestion);
    question.icon = QStringLiteral(":/res/img2/info.png");
    question.question = true;
    question.acceptText = QStringLiteral("重启");
    question.rejectText = QStringLiteral("稍后");
    // restartRequested is emitted only when the operator accepts 重启.
    if (presenter(question))
        Q_EMIT restartRequested();
}
