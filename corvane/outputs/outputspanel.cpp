/*
 * Runs two program outputs, NDI and Spout, each holding a stored switch key, a label, a status and
 * a row. setUp builds the rows once and restarts any output whose stored switch was on. A row's
 * switch either restarts its output or stops it and clears the status. Each output's started
 * signal reports whether it publishes, and settle copies that into the status, the show and the
 * row.
 */
#include "outputspanel.h"

#include "hx2outputitemwidget.h"
#include "outputrowlooks.h"

#include "show/show.h"
#include "store/configstore.h"

#include <QBoxLayout>
#include <QWidget>

namespace {

// Rows go before the spacer that closes the list, if it has one.
void insertRow(QWidget *list, QWidget *row)
{
    // Without a box layout there is no place to insert at, so the row is only shown.
    auto *layout = qobject_cast<QBoxLayout *>(list->layout());
    if (!layout) {
        row->show();
        return;
    }
    // Example: two rows and a closing spacer give count 3; the spacer at index 2 moves the insert
    // to 2, so the spacer stays last.
    int at = layout->count();
    if (at > 0 && layout->itemAt(at - 1)->spacerItem())
        --at;
    layout->insertWidget(at, row);
}

} // namespace

OutputsPanel::OutputsPanel(QWidget *rows, const PanelContext &context, Show *show)
    : QObject(rows),
      rows(rows),
      context(context),
      show(show),
      ndi{MainOutput(MainOutputKind::ndi, context.program, context.presenter, context.window),
          "ndiStatus", QStringLiteral("NDI输出"), false, {}},
      spout{MainOutput(MainOutputKind::spout, context.program, context.presenter, context.window),
            "spoutStatus", QStringLiteral("Spout输出"), false, {}}
{
    for (Output *o : {&ndi, &spout})
        connect(&o->output, &MainOutput::started, this,
                [this, o](bool publishing) { settle(*o, publishing); });
}

void OutputsPanel::setUp()
{
    // built is set before any row exists, so a second call adds no duplicate rows or connections.
    if (built)
        return;
    built = true;
    setUpRow(ndi);
    setUpRow(spout);
}

void OutputsPanel::setUpRow(Output &o)
{
    const QString stored =
        context.store ? context.store->value(QLatin1String(o.statusKey)) : QString();
    o.status = outputrowlooks::storedSwitchOn(stored);
    o.row = new Hx2OutputItemWidget(o.status, rows);
    o.row->setLabel(o.label);
    o.row->setSourceName(QLatin1String(o.output.kind().senderName));
    insertRow(rows, o.row);
    // The lambda keeps o by reference, which stays valid because o is this panel's ndi or spout.
    connect(o.row, &Hx2OutputItemWidget::statusAction, this,
            [this, &o](int state) { switchOutput(o, state); });
    if (o.status)
        restart(o);
}

void OutputsPanel::switchOutput(Output &o, int state)
{
    // Any nonzero state counts as on; the status is not set here but by settle once started
    // reports.
    if (state != 0) {
        restart(o);
        return;
    }
    // Off takes effect at once: the status goes false and the show is told, unlike stopNdi and
    // stopSpout.
    o.output.stop();
    setStatus(o, false);
}

void OutputsPanel::setStatus(Output &o, bool on)
{
    o.status = on;
    if (show)
        show->setOutputRunning(&o == &ndi ? Show::Output::Ndi : Show::Output::Spout, on);
}

void OutputsPanel::restart(Output &o)
{
    // Stopping first makes every start begin from a stopped output, even one that already ran.
    o.output.stop();
    start(o, o.output.kind().senderName);
}

void OutputsPanel::start(Output &o, const std::string &name) { o.output.start(name); }

void OutputsPanel::settle(Output &o, bool publishing)
{
    setStatus(o, publishing);
    // row is a QPointer, so it reads null before setUp and after the row widget is gone.
    if (o.row)
        o.row->setState(publishing);
}

Hx2OutputItemWidget *OutputsPanel::ndiRow() const
{
    return ndi.row;
}

Hx2OutputItemWidget *OutputsPanel::spoutRow() const
{
    return spout.row;
}

void OutputsPanel::startNdi(const std::string &name)
{
    start(ndi, name);
}

void OutputsPanel::stopNdi()
{
    ndi.output.stop();
}

void OutputsPanel::startSpout()
{
    start(spout, spout.output.kind().senderName);
}

void OutputsPanel::stopSpout()
{
    spout.output.stop();
}

void OutputsPanel::stopAll()
{
    ndi.output.stop();
    spout.output.stop();
}

OutputsPanel::Running OutputsPanel::pause()
{
    // An output still waiting for its first frames counts as running, so a pause during a start
    // still resumes it.
    const Running running{ndiRunning() || ndiStarting(), spoutRunning() || spoutStarting()};
    if (running.ndi)
        stopNdi();
    if (running.spout)
        stopSpout();
    return running;
}

void OutputsPanel::resume(const Running &running)
{
    // startNdi uses its default sender name here, not any name a caller passed before the pause.
    if (running.ndi)
        startNdi();
    if (running.spout)
        startSpout();
}
