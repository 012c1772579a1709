// Shows the program scene in a preview window: a coloured background under
// the web page at the address given (or a built-in page with a see-through
// middle), letterboxed and interactive. For looking at, not for tests.
//
//   tools/with-xvfb.sh build/corvane/preview/preview_harness [url]

#include "engine/programscene.h"
#include "preview/obseventfilter.h"
#include "preview/obsqtdisplay.h"
#include "preview/previewinteraction.h"
#include "preview/programpreview.h"

#include "testsupport/obsengine.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

// %23 and %25 are the percent-encoded # and %, since a bare # would end the data address; the
// transparent body lets the background show through the empty middle block.
const char *const builtInPage =
    "data:text/html,<html><body style='margin:0;background:transparent;"
    "font:64px sans-serif;color:white'>"
    "<div style='background:%23204080;height:30%25;padding:20px'>Corvane</div>"
    "<div style='height:40%25'></div>"
    "<input style='font-size:48px' placeholder='type here'></body></html>";

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication exists, since the platform is read at start-up; the usage line runs
    // the harness under an X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt needs this attribute before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    // The output size matches the 1920x1080 colour source added below.
    ObsTestEngine engine(1920, 1080);
    if (!engine.started() || !engine.loadModule("obs-browser")) {
        fprintf(stderr, "preview_harness: libobs or the web-page module did not start\n");
        return 1;
    }

    ProgramScene program;
    WebPageSettings page;
    // A first argument is taken as the page address exactly as it stands.
    page.url = argc > 1 ? argv[1] : builtInPage;
    program.create(page);

    registerColourSource();
    OBSSourceAutoRelease background = createColourSource(0xff2e7d32, 1920, 1080);
    obs_sceneitem_t *item = obs_scene_add(program.scene(), background);
    // Moved to the bottom of the scene so the page draws over it.
    obs_sceneitem_set_order(item, OBS_ORDER_MOVE_BOTTOM);

    QWidget window;
    window.setWindowTitle(QStringLiteral("preview harness"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("16:9 program in a square preview")));
    auto *display = new OBSQTDisplay(&window);
    display->setMouseTracking(true);
    display->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(display, 1);
    new ProgramPreview(display);
    PreviewInteraction interaction(
        display, [&program]() { return OBSSource(program.webPage()); }, {&window, {}});
    // The filter is a child of the display and passes every event it sees to the interaction,
    // which the lambda holds by reference.
    display->installEventFilter(new OBSEventFilter(
        [&interaction](QObject *o, QEvent *e) { return interaction.filter(o, e); }, display));

    window.resize(600, 640);
    window.show();
    const int result = app.exec();
    // Deleting the display here ends its libobs display and its filter while interaction, program
    // and engine still exist; left to window, it would go only after interaction is destroyed.
    delete display;
    return result;
}
