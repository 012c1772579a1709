/*
 * Builds a fixed-size frameless dialog around an embedded web view. The constructor fills in
 * missing sizes, sets up the title-bar buttons from the options and, when a factory is given,
 * creates the view. Once the view exists, its title and address changes reach setTitle and setUrl.
 * stateChange shows the back and forward buttons only when the options allow history.
 */
#include "hx2dialog.h"

#include "base/outsideaddress.h"

#include "themestore.h"
#include "ui_hx2dialog.h"

#include <webview/webviewfactory.h>

#include <QCloseEvent>
#include <QEventLoop>
#include <QMetaObject>

#include <thread>

Hx2Dialog::Hx2Dialog(const WebDialogOptions &options, WebViewFactory *factory, QWidget *parent)
    : FramelessDialog(parent), ui(std::make_unique<Ui::Hx2DialogClass>()), link(options)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Hx2Dialog"));
    // A link without a usable size (the service leaves "width" or "height"
    // out, which reads as 0) gets the default of that side.
    const WebDialogOptions defaults;
    if (link.width <= 0)
        link.width = defaults.width;
    if (link.height <= 0)
        link.height = defaults.height;
    // The extra 50 pixels hold the title bar above the page: the default 300 by 200 gives a 300 by
    // 250 dialog.
    setFixedSize(link.width, link.height + 50);
    // Closing deletes the dialog, and the destructor then closes the browser.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->rootLayout->setAlignment(ui->titleBarWidget, Qt::AlignTop);
    // The layout's second item takes all spare height.
    ui->rootLayout->setStretch(1, 1);

    // Back and forward stay hidden until stateChange reports history.
    ui->backButton->hide();
    ui->forwardButton->hide();
    ui->refreshButton->setVisible(link.fresh);
    ui->miniButton->setVisible(link.minimize);
    ui->urlLineEdit->setText(link.url);
    ui->urlLineEdit->hide();
    ui->titleNameLabel->setText(link.title);
    setWindowTitle(link.title);

    const Palette &palette = ThemeStore::instance().palette();
    // The gradient runs from DialogTitleB on the left to DialogTitleA on the right. It is drawn 1
    // pixel down and right, with a separator line under the bar.
    setTitleBar(ui->titleBarWidget, {palette.color(Role::DialogTitleB),
                                     palette.color(Role::DialogTitleA), 1, true});

    // webView stays null without a factory or when creation fails, so each button checks it first.
    connect(ui->backButton, &QPushButton::clicked, this, [this] {
        if (webView)
            webView->goBack();
    });
    connect(ui->forwardButton, &QPushButton::clicked, this, [this] {
        if (webView)
            webView->goForward();
    });
    connect(ui->refreshButton, &QPushButton::clicked, this, [this] {
        if (webView)
            webView->reloadPage();
    });
    connect(ui->miniButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::close);

    // Without a factory no view is made, and viewFailed stays false.
    if (factory) {
        ui->titleNameLabel->setStyleSheet(
            QStringLiteral("color:%1;").arg(palette.color(Role::Text).name()));
        createView(factory);
    }
}

Hx2Dialog::~Hx2Dialog()
{
    if (webView)
        webView->closeBrowser();
}

void Hx2Dialog::createView(WebViewFactory *factory)
{
    if (!factory->initialize()) {
        // Wait for the engine without freezing the interface.
        QEventLoop loop;
        // The queued quit is an event posted to the loop's thread. If the worker finishes before
        // exec starts, the event waits in the queue and still ends the loop. Joining after exec
        // makes sure the thread is done before the loop on the stack goes away. Other events,
        // including ones for this dialog, are handled while waiting.
        std::thread waiter([factory, &loop] {
            factory->waitForInitialized();
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec();
        waiter.join();
    }
    // Pages from the service's links: web addresses only.
    const QString address = outsideaddress::webAddress(link.url, "web dialog");
    // An empty address is treated like a view that could not be created.
    webView = address.isEmpty() ? nullptr : factory->createView(this, address);
    if (!webView) {
        viewFailed = true;
        return;
    }
    // This string-based connection is checked only at run time.
    connect(webView, SIGNAL(titleChanged(QString)), this, SLOT(setTitle(QString)));
    connect(webView, &WebView::urlChanged, this, [this](const QString &url) {
        // The address is recorded before setUrl runs, so setUrl sees it as the view's own and does
        // not send it back.
        reportedUrl = url;
        setUrl(url);
    });
    ui->mainLayout->addWidget(webView);
    // The view takes no focus, and the close button gets it instead.
    webView->setFocusPolicy(Qt::NoFocus);
    ui->closeButton->setFocus();
}

void Hx2Dialog::setTitle(const QString &title)
{
    ui->titleNameLabel->setText(title);
    setWindowTitle(title);
}

void Hx2Dialog::setUrl(const QString &url)
{
    // The view reports its own navigation: sending that address back would
    // load the page again, and again.
    if (webView && url != reportedUrl)
        webView->setURL(url);
    // The hidden address field is updated in every case.
    ui->urlLineEdit->setText(url);
}

void Hx2Dialog::stateChange(bool, bool canGoBack, bool canGoForward)
{
    // The loading flag is ignored. Each button shows only if both the view and the options allow
    // it.
    ui->backButton->setVisible(canGoBack && link.history);
    ui->forwardButton->setVisible(canGoForward && link.history);
}

void Hx2Dialog::closeEvent(QCloseEvent *event)
{
    // Every close is accepted. Because of WA_DeleteOnClose the dialog is then deleted.
    event->accept();
}
