// Renders every picture and the message box in each theme into one sheet
// under the build's test-output folder, for looking at.

#include "hx2messagebox.h"
#include "resources.h"
#include "stylesheets.h"
#include "themestore.h"

#include "testsupport/temphome.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// Fails on a resource picture Qt cannot load, or on a message box not grabbed at 350 by 200
// pixels.
TEST(KitSheet, EveryPictureAndTheMessageBoxInEachTheme)
{
    TempHome home;
    // Registers the ":/res" resources; without this the iterator below finds no files and the
    // count check fails.
    uikit::initResources();
    const QStringList themes{QStringLiteral("default"),    QStringLiteral("lmblue"),
                             QStringLiteral("lmblack"),    QStringLiteral("lmfirblack"),
                             QStringLiteral("lmpurple"),   QStringLiteral("lmcyanblue"),
                             QStringLiteral("lmneoncyan")};
    QStringList pictures;
    QDirIterator it(QStringLiteral(":/res"), {QStringLiteral("*.png"), QStringLiteral("*.ico")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pictures << it.next();
    // Sorting keeps each picture in the same cell from run to run, whatever order the iterator
    // walks the resources in.
    pictures.sort();
    ASSERT_GE(pictures.size(), 60);

    const int cell = 72, columns = 12;
    // Ceiling division: 60 pictures give (60 + 11) / 12 = 5 rows, and 61 give 6.
    const int pictureRows = (pictures.size() + columns - 1) / columns;
    // Pictures above, four message boxes to a row below.
    QImage sheet(qMax(columns * cell, 4 * 360 + 10), pictureRows * cell + 2 * 220 + 20,
                 QImage::Format_ARGB32);
    sheet.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    for (int i = 0; i < pictures.size(); ++i) {
        const QRect area((i % columns) * cell, (i / columns) * cell, cell, cell);
        const QImage picture(pictures[i]);
        ASSERT_FALSE(picture.isNull()) << pictures[i].toStdString();
        // Fits within 40 by 40 with the aspect kept, enlarging if needed, so a 16 by 32 icon is
        // drawn at 20 by 40.
        const QSize fitted = picture.size().scaled(40, 40, Qt::KeepAspectRatio);
        // The picture's top sits 30 pixels above the cell's centre, leaving the lower part of the
        // cell for the file name.
        painter.drawImage(QRect(area.center() - QPoint(fitted.width() / 2, 30), fitted), picture);
        painter.setFont(QFont(QStringLiteral("sans"), 6));
        painter.drawText(area.adjusted(2, 0, -2, -4), Qt::AlignBottom | Qt::AlignHCenter,
                         pictures[i].section(QLatin1Char('/'), -1));
    }

    for (int t = 0; t < themes.size(); ++t) {
        ThemeStore::instance().setTheme(themes[t]);
        // The application-wide sheet is replaced for each theme, so the box created next is styled
        // by this theme's rules.
        qApp->setStyleSheet(stylesheets::applicationStyleSheet(
            themes[t], ThemeStore::instance().palette()));
        Hx2MessageBox box(themes[t], QStringLiteral("确定要删除选中的素材吗?"),
                          QStringLiteral(":/res/img2/warning.png"));
        box.show();
        // Lets the events queued by show() run so the box is laid out and polished before it is
        // grabbed.
        QApplication::processEvents();
        const QImage shot = box.grab().toImage();
        ASSERT_EQ(shot.size(), QSize(350, 200));
        // Boxes go four to a row in 360 by 220 slots below the pictures; for t = 5 the box lands
        // at x = 370, one 220-pixel row down.
        painter.drawImage(10 + (t % 4) * 360, pictureRows * cell + 10 + (t / 4) * 220, shot);
    }
    painter.end();

    const QString out = QStringLiteral(CORVANE_TEST_OUTPUT_DIR);
    QDir().mkpath(out);
    EXPECT_TRUE(sheet.save(out + QStringLiteral("/kit-sheet.png")));
}
