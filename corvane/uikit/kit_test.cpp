// The frameless dialog kit on the test X server.

#include "framelesslook.h"
#include "hx2dialog.h"
#include "hx2hoverbutton.h"
#include "hx2messagebox.h"
#include "hxtitlebarwidget.h"
#include "hxtoast.h"
#include "imagelabel.h"
#include "remotepicture.h"
#include "resources.h"

#include "platform/fontfallback.h"

#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"
#include "testsupport/testhttpserver.h"

#include <webview/webviewfactory.h>

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

class KitTest : public ::testing::Test {
protected:
    // The message box and the labels load ":/res/..." pictures, which need the kit's resources
    // registered.
    void SetUp() override { uikit::initResources(); }
    TempHome home; // the theme store writes the program's settings
};

// Answers a modal box once it is up.
void whenShown(const std::function<void(Hx2MessageBox &)> &answer)
{
    // Started before exec(), so it fires inside exec()'s own event loop while the box is the
    // active modal widget.
    QTimer::singleShot(50, [answer] {
        auto *box = qobject_cast<Hx2MessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        answer(*box);
    });
}

std::string encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data.toStdString();
}

std::string png(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return encoded(image);
}

uint32_t crc32(const QByteArray &bytes)
{
    // Bitwise CRC-32 as PNG chunks carry it; 0u - (crc & 1u) is all ones when the low bit is set
    // and zero otherwise, so the polynomial is XORed in only then.
    uint32_t crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= uint8_t(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, as PNG needs; the length counts only the data,
    // while the checksum below covers the type and the data.
    stream << quint32(data.size());
    const QByteArray body = QByteArray(type) + data;
    out += body;
    QByteArray crc;
    QDataStream(&crc, QIODevice::WriteOnly) << quint32(crc32(body));
    return out + crc;
}

// A small file whose header announces a w x h picture (its pixels would
// take gigabytes); only the first rows are in it.
std::string announcedPng(quint32 w, quint32 h)
{
    QByteArray header;
    // Width and height go first, big-endian, followed by the remaining one-byte fields of the
    // header.
    QDataStream(&header, QIODevice::WriteOnly) << w << h << quint8(8) << quint8(6) << quint8(0)
                                              << quint8(0) << quint8(0);
    // qCompress puts a four-byte length before the zlib stream, which mid(4) strips; 4096 zero
    // bytes fill only the first rows of a picture that wide.
    const QByteArray rows = qCompress(QByteArray(4096, '\0')).mid(4); // zlib stream
    const QByteArray file = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
                            chunk("IDAT", rows) + chunk("IEND", QByteArray());
    return file.toStdString();
}

class StubView : public WebView {
public:
    using WebView::WebView;
    // The stub only records calls, so the tests can see what the dialog asked of the view.
    void setURL(const QString &url) override { urlsSet << url; }
    void reloadPage() override { ++reloads; }
    void goBack() override {}
    void goForward() override {}
    void closeBrowser() override { ++closed; }
    QStringList urlsSet;
    int reloads = 0;
    int closed = 0;
};

class StubFactory : public WebViewFactory {
public:
    bool initialize() override { return initialized; }
    // The assignment both records the wait and returns true.
    bool waitForInitialized() override { return waited = true; }
    WebView *createView(QWidget *parent, const QString &url) override
    {
        createdFor = url;
        // With giveView false the factory returns null, which exercises the dialog's failure path.
        return giveView ? (view = new StubView(parent)) : nullptr;
    }
    bool initialized = true;
    bool waited = false;
    bool giveView = true;
    QString createdFor;
    StubView *view = nullptr;
};

} // namespace

TEST_F(KitTest, MessageBoxAnswers)
{
    // Each case builds a fresh box and answers it differently: Return and the enter button accept;
    // the cancel button, the title bar's close button and Escape reject.
    const struct {
        const char *name;
        std::function<void(Hx2MessageBox &)> answer;
        int result;
    } cases[] = {
        {"enter key", [](Hx2MessageBox &b) { QTest::keyClick(&b, Qt::Key_Return); }, QDialog::Accepted},
        {"enter button", [](Hx2MessageBox &b) { b.enterButton()->click(); }, QDialog::Accepted},
        {"cancel button", [](Hx2MessageBox &b) { b.cancelButton()->click(); }, QDialog::Rejected},
        {"close button",
         [](Hx2MessageBox &b) { b.findChild<QPushButton *>(QStringLiteral("closeButton"))->click(); },
         QDialog::Rejected},
        {"escape", [](Hx2MessageBox &b) { QTest::keyClick(&b, Qt::Key_Escape); }, QDialog::Rejected},
    };
    for (const auto &c : cases) {
        Hx2MessageBox box(QStringLiteral("提示"), QStringLiteral("确定要删除吗?"),
                          QStringLiteral(":/res/img2/warning.png"));
        // The two-line message needs less than the minimum, so the box stays at 350 x 200.
        EXPECT_EQ(box.size(), QSize(350, 200));
        whenShown(c.answer);
        EXPECT_EQ(box.exec(), c.result) << c.name;
    }

    // A one-button box: only enter or closing answers it.
    Hx2MessageBox single(QStringLiteral("提示"), QStringLiteral("网络错误"), QString());
    // Hidden before exec(), and the answer checks that it is still hidden once the box is up.
    single.cancelButton()->hide();
    single.enterButton()->setText(QStringLiteral("知道了"));
    whenShown([](Hx2MessageBox &b) {
        EXPECT_FALSE(b.cancelButton()->isVisible());
        b.close();
    });
    // QDialog::close() on a modal box counts as a rejection.
    EXPECT_EQ(single.exec(), QDialog::Rejected);
}

namespace {

// Whether every line of the message lies inside what the box shows of it
// (and the buttons inside the box), and whether the message scrolls.
struct MessageFit {
    bool allLinesShown;
    bool scrolls;
    QSize box;
};

MessageFit fitOf(Hx2MessageBox &box)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("messageLabel"));
    auto *area = box.findChild<QScrollArea *>();
    // The text's extent is computed with the same wrapping and alignment the label uses, inside
    // its contents rect.
    const QRect text = label->fontMetrics().boundingRect(
        label->contentsRect(), Qt::TextWordWrap | Qt::AlignCenter, label->text());
    QRect shown = label->contentsRect(); // the margins are padding
    if (area)
        shown &= QRect(label->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
    const QRect enter(box.enterButton()->mapTo(&box, QPoint(0, 0)), box.enterButton()->size());
    // The message counts as shown only when the visible part holds the whole text and the enter
    // button lies inside the box; it scrolls when the vertical scroll bar has any range.
    return {shown.contains(text) && box.rect().contains(enter),
            area && area->verticalScrollBar()->maximum() > 0, box.size()};
}

} // namespace

// The login's connection failure has five lines of text with blank lines
// between; it must show whole, and a text taller than the screen scrolls.
TEST_F(KitTest, MessageBoxGrowsWithItsTextUpToTheScreen)
{
    // The program's font, with its substitutes on this system.
    fontfallback::install();
    // The application font is global, so it is saved and restored at the end to keep other tests
    // unaffected.
    const QFont before = QApplication::font();
    QFont font = before;
    font.setFamily(QStringLiteral("Microsoft YaHei UI"));
    font.setPointSize(10);
    QApplication::setFont(font);
    Hx2MessageBox login(QStringLiteral("登录失败"),
                        QStringLiteral("服务器连接失败，可能是网络异常或服务暂时不可用。\n\n"
                                       "请检查网络连接是否正常，稍后重试。\n\n"
                                       "如果问题持续存在，请联系技术支持。"),
                        QStringLiteral(":/res/img2/info.png"));
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    MessageFit fit = fitOf(login);
    EXPECT_TRUE(fit.allLinesShown);
    EXPECT_FALSE(fit.scrolls);
    EXPECT_EQ(fit.box.width(), 350);
    // The five-line message needs more than 200, yet must fit without scrolling.
    EXPECT_GT(fit.box.height(), 200);

    QStringList lines;
    // 150 lines are taller than any test screen's available height, which forces the cap.
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("第 %1 行").arg(i);
    Hx2MessageBox tall(QStringLiteral("提示"), lines.join(QLatin1Char('\n')), QString());
    tall.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tall));
    fit = fitOf(tall);
    EXPECT_TRUE(fit.scrolls);
    EXPECT_EQ(fit.box.width(), 350);
    EXPECT_LE(fit.box.height(), QGuiApplication::primaryScreen()->availableGeometry().height());
    // Even at the cap, the buttons stay inside the box.
    EXPECT_TRUE(tall.enterButton()->isVisible());
    QApplication::setFont(before);
}

TEST_F(KitTest, WebDialogSizeFlagsAndEmptyStateWithoutAFactory)
{
    WebDialogOptions link;
    link.title = QStringLiteral("帮助");
    link.url = QStringLiteral("http://127.0.0.1:1/help");
    link.width = 800;
    link.height = 600;
    link.fresh = true;
    link.history = true;
    // A QPointer is used because closing deletes the dialog; it turns null then.
    QPointer<Hx2Dialog> dialog = new Hx2Dialog(link, nullptr);
    dialog->show();
    // 600 for the page plus 50 for the title bar gives 650.
    EXPECT_EQ(dialog->size(), QSize(800, 650));
    EXPECT_EQ(dialog->objectName(), QStringLiteral("Hx2Dialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("帮助"));
    // Without a factory there is no view, yet this does not count as failed.
    EXPECT_EQ(dialog->view(), nullptr);
    EXPECT_FALSE(dialog->failed());
    auto *refresh = dialog->findChild<QPushButton *>(QStringLiteral("refreshButton"));
    auto *mini = dialog->findChild<QPushButton *>(QStringLiteral("miniButton"));
    auto *back = dialog->findChild<QPushButton *>(QStringLiteral("backButton"));
    EXPECT_TRUE(refresh->isVisible());
    // In this test the refresh button is visible and the mini and back buttons are hidden until
    // stateChange runs.
    EXPECT_FALSE(mini->isVisible());
    EXPECT_FALSE(back->isVisible());
    // After this call the back button shows.
    dialog->stateChange(false, true, false);
    EXPECT_TRUE(back->isVisible());
    dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    // Runs the deleteLater that closing posted, without entering an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()); // deleted on close
}

// A link without "width" or "height" reads as 0: each missing side takes
// the default (300 wide, 200 high, plus the 50 of the title bar).
TEST_F(KitTest, WebDialogWithoutASizeTakesTheDefaultSides)
{
    const struct {
        int width, height;
        QSize expected;
    } cases[] = {
        {0, 0, QSize(300, 250)},
        {0, 480, QSize(300, 530)},
        {420, 0, QSize(420, 250)},
        {-1, -20, QSize(300, 250)},
    };
    for (const auto &c : cases) {
        WebDialogOptions link;
        link.title = QStringLiteral("联系客服");
        link.width = c.width;
        link.height = c.height;
        Hx2Dialog dialog(link, nullptr);
        dialog.show();
        EXPECT_EQ(dialog.size(), c.expected) << c.width << " x " << c.height;
        EXPECT_EQ(dialog.findChild<QWidget *>(QStringLiteral("titleBarWidget"))->width(),
                  c.expected.width());
    }
}

TEST_F(KitTest, WebDialogShowsTheViewAndFollowsItsTitleAndAddress)
{
    StubFactory factory;
    // An engine reported as not initialised makes the dialog wait for it before creating the view.
    factory.initialized = false; // the dialog waits for the engine first
    WebDialogOptions link;
    link.url = QStringLiteral("http://127.0.0.1:1/nav");
    link.fresh = true;
    auto *dialog = new Hx2Dialog(link, &factory);
    EXPECT_TRUE(factory.waited);
    ASSERT_NE(dialog->view(), nullptr);
    EXPECT_EQ(factory.createdFor, link.url);
    EXPECT_EQ(dialog->size(), QSize(300, 250)); // the link's default size

    Q_EMIT factory.view->titleChanged(QStringLiteral("导航"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("导航"));
    // The view's own navigation is shown, not sent back to it.
    Q_EMIT factory.view->urlChanged(QStringLiteral("http://127.0.0.1:1/nav2"));
    // Only setUrl reaches the view, never a change that came from the view itself.
    EXPECT_TRUE(factory.view->urlsSet.isEmpty());
    dialog->setUrl(QStringLiteral("http://127.0.0.1:1/other"));
    EXPECT_EQ(factory.view->urlsSet, QStringList{QStringLiteral("http://127.0.0.1:1/other")});
    dialog->findChild<QPushButton *>(QStringLiteral("refreshButton"))->click();
    EXPECT_EQ(factory.view->reloads, 1);
    delete dialog;

    StubFactory none;
    none.giveView = false;
    Hx2Dialog empty(link, &none);
    // A factory that returns no view marks the dialog failed.
    EXPECT_TRUE(empty.failed());
}

TEST_F(KitTest, ToastIsCentredAndGoesAway)
{
    // Started before the toast is made, so the elapsed time is an upper bound on the toast's own
    // clock.
    QElapsedTimer made;
    made.start();
    QPointer<HxToast> toast = new HxToast(QStringLiteral("已保存"));
    toast->show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Two pixels of slack for the rounding in QRect::center().
    EXPECT_LE((toast->geometry().center() - screen.center()).manhattanLength(), 2);
    // Until 800 ms after it was made: the toast's own fade-out timer (1 s
    // from then, on this thread) is due only after this one, however slow.
    processFor(std::chrono::milliseconds(std::max<qint64>(0, 800 - made.elapsed())));
    EXPECT_FALSE(toast.isNull()); // still up before the fade-out starts
    // Covers the 300 ms fade-out, the close and the deferred deletion.
    EXPECT_TRUE(waitProcessing([&] { return toast.isNull(); }, kMachineWait));
}

TEST_F(KitTest, HoverButtonTakesHalfThePictureSize)
{
    TestHttpServer server;
    server.route("/icon.png", {200, "image/png", png(64, 64, Qt::red)});
    server.route("/hover.png", {200, "image/png", png(64, 64, Qt::blue)});
    Hx2HoverButton button;
    // The small starting size shows that the pictures resize the button: 64 x 64 pictures give 32
    // x 32.
    button.resize(10, 10);
    button.setDefaultIcon(QString::fromStdString(server.url("/icon.png")));
    button.setHoverIcon(QString::fromStdString(server.url("/hover.png")));
    EXPECT_TRUE(waitProcessing([&] { return button.size() == QSize(32, 32); }, kMachineWait));

    Hx2HoverButton missing;
    missing.setFixedSize(20, 20);
    missing.setDefaultIcon(QString::fromStdString(server.url("/none.png")));
    ASSERT_TRUE(
        waitProcessing([&] { return server.requestCount("/none.png") == 1; }, kMachineWait));
    // Nothing reports the failed answer handled: a late one escapes the check.
    processFor(200ms);
    // A 404 leaves the fixed size untouched.
    EXPECT_EQ(missing.size(), QSize(20, 20));
}

TEST_F(KitTest, ImageLabelFallsBackWithoutDone)
{
    TestHttpServer server;
    server.route("/logo.png", {200, "image/png", png(40, 40, Qt::green)});
    ImageLabel label;
    label.resize(40, 40);
    QSignalSpy done(&label, &ImageLabel::done);
    label.loadImage(QString::fromStdString(server.url("/gone.png")),
                    QStringLiteral(":/res/img/user-icon.png"), true);
    ASSERT_TRUE(
        waitProcessing([&] { return !label.pixmap(Qt::ReturnByValue).isNull(); }, kMachineWait));
    // Round is on, so the fallback is cut to the 40 x 40 label.
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(40, 40)); // cut round to the label
    // The fallback is in; nothing more is to come that could be awaited.
    processFor(100ms);
    EXPECT_EQ(done.count(), 0);

    label.loadImage(QString::fromStdString(server.url("/logo.png")), QString(), false);
    // A successful fetch emits done exactly once.
    EXPECT_TRUE(waitProcessing([&] { return done.count() == 1; }, kMachineWait));
}

// Pictures the service names are measured before they are decoded: a
// picture too large to hold, or an address that is not on the web, shows
// the fallback, and only web addresses are asked for.
TEST_F(KitTest, PicturesAreMeasuredBeforeDecodingAndComeFromTheWebOnly)
{
    TestHttpServer server;
    server.route("/huge.png", {200, "image/png", announcedPng(20000, 20000)});
    server.route("/wide.png", {200, "image/png", png(5000, 2, Qt::green)});
    // The refused files: 20000 x 20000 only announced, 5000 over the per-side limit of 4096, and
    // 4096 exactly at that limit.
    server.route("/largest.png", {200, "image/png", png(4096, 8, Qt::green)});
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("local.png"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(png(40, 40, Qt::green)));
    file.close();
    // A vector picture that shows a local file.
    server.route("/local.svg",
                 {200, "image/svg+xml",
                  "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                  "width='40' height='40'><image width='40' height='40' xlink:href='" +
                      local.toStdString() + "'/></svg>"});
    // An icon file whose directory says 1x1 and which holds a larger picture.
    QByteArray icon;
    {
        const QByteArray inside = QByteArray::fromStdString(png(64, 64, Qt::green));
        QDataStream out(&icon, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out << quint16(0) << quint16(1) << quint16(1)                  // one icon
            << quint8(1) << quint8(1) << quint8(0) << quint8(0)        // "1x1"
            << quint16(1) << quint16(32) << quint32(inside.size()) << quint32(22);
        icon += inside;
    }
    server.route("/lying.ico", {200, "image/x-icon", icon.toStdString()});

    const struct {
        QString url;
        const char *logged;
    } refused[] = {
        {QString::fromStdString(server.url("/huge.png")), "20000x20000 is larger than 4096"},
        {QString::fromStdString(server.url("/wide.png")), "5000x2 is larger than 4096"},
        {QString::fromStdString(server.url("/local.svg")), "not a plain picture (svg)"},
        {QString::fromStdString(server.url("/lying.ico")), "not a plain picture (ico)"},
        {QStringLiteral("file://") + local, "picture: refused address with the scheme \"file\""},
        {QStringLiteral("data:image/png;base64,") +
             QString::fromLatin1(QByteArray::fromStdString(png(4, 4, Qt::green)).toBase64()),
         "picture: refused address with the scheme \"data\""},
    };
    // Each refused source must log its reason, show the fallback and emit no done; a hover button
    // then given the same address must log the same refusal and keep its size.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.url.left(60).toStdString());
        LogCapture log;
        ImageLabel label;
        label.resize(40, 40);
        QSignalSpy done(&label, &ImageLabel::done);
        label.loadImage(c.url, QStringLiteral(":/res/img/user-icon.png"), false);
        ASSERT_TRUE(waitProcessing([&] { return log.contains(c.logged); }, kMachineWait));
        ASSERT_TRUE(waitProcessing([&] { return !label.pixmap(Qt::ReturnByValue).isNull(); },
                                   kMachineWait));
        const QImage shown = label.pixmap(Qt::ReturnByValue).toImage();
        // The refused pictures are all green, so a green centre would mean one of them got
        // through.
        EXPECT_NE(shown.pixelColor(shown.rect().center()), QColor(Qt::green));
        EXPECT_EQ(done.count(), 0);

        Hx2HoverButton button;
        button.setFixedSize(20, 20);
        button.setDefaultIcon(c.url);
        auto refusals = [&] {
            const auto lines = log.lines();
            return std::count_if(lines.begin(), lines.end(), [&](const LogCapture::Line &l) {
                return l.text.find(c.logged) != std::string::npos;
            });
        };
        // Two refusals: one for the label's request and one for the button's.
        ASSERT_TRUE(waitProcessing([&] { return refusals() == 2; }, kMachineWait));
        // One more round of events, so that a resize following the refusal would show in the size
        // check.
        QCoreApplication::processEvents();
        EXPECT_EQ(button.size(), QSize(20, 20));
    }

    // At the limit it is shown, taken down to what the label can show.
    ImageLabel label;
    label.resize(40, 40);
    // Shown, so loadImage decodes to the label's 40 x 40 times the device ratio rather than to the
    // screen's size.
    label.setVisible(true);
    QSignalSpy done(&label, &ImageLabel::done);
    label.loadImage(QString::fromStdString(server.url("/largest.png")), QString(), false);
    ASSERT_TRUE(waitProcessing([&] { return done.count() == 1; }, kMachineWait));
    // The + 1 allows for rounding of a fractional device ratio.
    EXPECT_LE(label.pixmap(Qt::ReturnByValue).width(), 40 * label.devicePixelRatioF() + 1);
}

// What the decoder itself refuses: a GIF whose screen is far larger than
// its frame, and a JPEG made of hundreds of scans; a picture stored
// top-down is taken.
TEST(RemotePicture, DecodeMeasuresTheWholeScreenAndCountsTheScans)
{
    // The smallest GIF (one pixel), on a screen of 16000 x 16000.
    QByteArray gif = QByteArray::fromHex("474946383961803e803e800000000000ffffff"
                                         "2c00000000010001000002024401003b");
    QString why;
    // An empty size asks for no fit; the reason is written only when a QString is passed.
    EXPECT_TRUE(remotepicture::decode(gif, QSize()).isNull());
    remotepicture::decode(gif, QSize(), &why);
    EXPECT_EQ(why, QStringLiteral("16000x16000 is larger than 4096 on a side or 16777216 pixels"));
    gif[6] = gif[8] = 1; // a screen of one pixel: taken
    gif[7] = gif[9] = 0;
    EXPECT_EQ(remotepicture::decode(gif, QSize()).size(), QSize(1, 1));

    QImage topDown(64, 32, QImage::Format_RGB32);
    topDown.fill(Qt::green);
    QByteArray bmp = QByteArray::fromStdString(encoded(topDown, "BMP"));
    qint32 height = -32; // rows from the top
    // This overwrites the BMP header's height field with a negative value, which BMP reads as rows
    // stored top-down.
    memcpy(bmp.data() + 22, &height, 4);
    const QImage read = remotepicture::decode(bmp, QSize());
    EXPECT_EQ(read.size(), QSize(64, 32));

    // A progressive JPEG has about ten scans; one of hundreds (each a pass
    // over the whole picture) is refused before it is decoded.
    QImage photo(256, 256, QImage::Format_RGB32);
    photo.fill(Qt::green);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(photo));
    }
    // The unaltered progressive JPEG decodes in full.
    EXPECT_EQ(remotepicture::decode(jpeg, QSize()).size(), QSize(256, 256));
    QByteArray scans = jpeg;
    for (int i = 0; i < 200; ++i)
        scans.insert(scans.size() - 2, QByteArray::fromHex("ffda0002"));
    EXPECT_TRUE(remotepicture::decode(scans, QSize(), &why).isNull());
    EXPECT_TRUE(why.endsWith(QStringLiteral("scans (more than 100)"))) << why.toStdString();
}

TEST(ImageLabelCircle, CutsASquareCircleAndKeepsEmptyPicturesEmpty)
{
    EXPECT_TRUE(ImageLabel::circleCut(QPixmap(), 10).isNull());
    QPixmap wide(20, 10);
    wide.fill(Qt::red);
    // The 20 x 10 picture is stretched to 16 x 16 and clipped: corners are transparent and the
    // centre is red.
    const QImage cut = ImageLabel::circleCut(wide, 16).toImage();
    ASSERT_EQ(cut.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(cut.pixel(0, 0)), 0);   // corner outside the circle
    EXPECT_EQ(qAlpha(cut.pixel(15, 15)), 0);
    EXPECT_EQ(cut.pixel(8, 8), QColor(Qt::red).rgba());
}

TEST_F(KitTest, TitleBarButtonsReportTheirActions)
{
    QWidget window;
    auto *bar = new HxTitleBarWidget(&window);
    window.resize(400, 300);
    window.show();
    QSignalSpy actions(bar, &HxTitleBarWidget::barAction);
    auto button = [bar](const char *name) {
        return bar->findChild<QPushButton *>(QLatin1String(name));
    };
    EXPECT_EQ(bar->height(), 58);
    EXPECT_FALSE(button("normalBtn")->isVisible());
    // The click swaps the buttons and emits Maximize, but nothing maximises the window here.
    button("maxBtn")->click();
    EXPECT_TRUE(button("normalBtn")->isVisible());
    EXPECT_FALSE(button("maxBtn")->isVisible());
    button("normalBtn")->click();
    button("minBtn")->click();
    button("closeBtn")->click();
    QList<int> seen;
    for (const auto &call : actions)
        seen << int(call.at(0).value<HxTitleBarWidget::BarAction>());
    // In enum values: maximise 1, restore 2, minimise 0, close 3, in the order they were clicked.
    EXPECT_EQ(seen, (QList<int>{1, 2, 0, 3}));
}

TEST(TitleBarDrag, FollowsThePointerOnlyWhileGrabbedByTheTitleBar)
{
    // A press outside the bar (last argument false) or with the right button starts no drag; a
    // move then yields nothing.
    TitleBarDrag drag;
    const QPoint frame(100, 100);
    drag.press(Qt::LeftButton, QPoint(150, 110), frame, false); // outside the bar
    EXPECT_FALSE(drag.move(Qt::LeftButton, QPoint(160, 120), false));
    drag.press(Qt::RightButton, QPoint(150, 110), frame, true);
    EXPECT_FALSE(drag.move(Qt::LeftButton, QPoint(160, 120), false));

    drag.press(Qt::LeftButton, QPoint(150, 110), frame, true);
    // The frame is at (100, 100) and the press at (150, 110), so a move to (160, 130) shifts it by
    // (10, 20) to (110, 120).
    EXPECT_EQ(drag.move(Qt::LeftButton, QPoint(160, 130), false), QPoint(110, 120));
    // Moves while maximised, with no button held, or after release yield nothing.
    EXPECT_FALSE(drag.move(Qt::LeftButton, QPoint(160, 130), true)); // maximised
    EXPECT_FALSE(drag.move(Qt::NoButton, QPoint(160, 130), false));
    drag.release(Qt::LeftButton);
    EXPECT_FALSE(drag.move(Qt::LeftButton, QPoint(170, 140), false));
}
