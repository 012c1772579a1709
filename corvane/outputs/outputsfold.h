#pragma once

// The "视频输出" fold of the projection panel, built from its own form: the
// list of the program outputs' rows, run by the outputs panel.

#include "uikit/panelcontext.h"

#include <QWidget>

class OutputsPanel;

class OutputsFold : public QWidget
{
    Q_OBJECT

public:
    // context.show is told which outputs run.
    explicit OutputsFold(const PanelContext &context, QWidget *parent = nullptr);

    OutputsPanel *outputs() const { return panel; }

private:
    OutputsPanel *panel;
};
