/*
 * Sets up a 58-high transparent bar whose four buttons each emit barAction with the matching enum
 * value, leaving the window to act on it. Maximise and restore swap visibility when clicked.
 * resizeEvent then resets them from the window's real maximised state, so they stay right when the
 * window changes state by other means. Mouse moves are ignored, so they reach the parent window.
 */
#include "hxtitlebarwidget.h"

#include "ui_hxtitlebarwidget.h"

#include <QMouseEvent>

HxTitleBarWidget::HxTitleBarWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::HxTitleBarWidgetClass>())
{
    // Registering the enum lets it travel inside a QVariant, as with queued connections or a
    // QSignalSpy reading barAction's argument.
    qRegisterMetaType<BarAction>();
    ui->setupUi(this);
    setObjectName(QStringLiteral("TitleBar"));
    setFixedHeight(58);
    setStyleSheet(QStringLiteral("background-color:transparent;"));
    setAttribute(Qt::WA_StyledBackground);
    setMouseTracking(true);
    // The window is taken to be unmaximised at first; the first resizeEvent corrects this if it is
    // not.
    ui->normalBtn->hide();

    connect(ui->minBtn, &QPushButton::clicked, this, [this] { Q_EMIT barAction(Minimize); });
    connect(ui->maxBtn, &QPushButton::clicked, this, [this] {
        ui->maxBtn->hide();
        ui->normalBtn->show();
        Q_EMIT barAction(Maximize);
    });
    connect(ui->normalBtn, &QPushButton::clicked, this, [this] {
        ui->normalBtn->hide();
        ui->maxBtn->show();
        Q_EMIT barAction(Restore);
    });
    connect(ui->closeBtn, &QPushButton::clicked, this, [this] { Q_EMIT barAction(Close); });
}

HxTitleBarWidget::~HxTitleBarWidget() = default;

void HxTitleBarWidget::resizeEvent(QResizeEvent *event)
{
    // A bar without a window, or one not maximised, shows the maximise button.
    const bool maximised = window() && window()->isMaximized();
    ui->normalBtn->setVisible(maximised);
    ui->maxBtn->setVisible(!maximised);
    QWidget::resizeEvent(event);
}

void HxTitleBarWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Left to the window, which moves itself by its title bar.
    setCursor(Qt::ArrowCursor);
    // Ignoring passes the move on to the parent, so the window sees moves made over its title bar.
    event->ignore();
}
