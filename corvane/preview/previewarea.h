#pragma once

// The main window's preview area, built from its own form: the host that
// the program preview fills, run by the preview panel.

#include "uikit/panelcontext.h"

#include <QWidget>

#include <functional>
#include <memory>

class PreviewPanel;

class PreviewArea : public QWidget
{
    Q_OBJECT

public:
    // pointerAt as the preview panel's.
    PreviewArea(const PanelContext &context, std::function<void(const QPoint &global)> pointerAt,
                QWidget *parent = nullptr);
    // The preview stops drawing before the area goes.
    ~PreviewArea() override;

    PreviewPanel *preview() const { return panel.get(); }

private:
    std::unique_ptr<PreviewPanel> panel;
};
