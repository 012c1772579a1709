/*
 * Sets up the generated form on this widget, then creates the preview panel hosted in it, which
 * this area owns until it is destroyed.
 */
#include "previewarea.h"

#include "ui_previewarea.h"

#include "obsqtdisplay.h"
#include "previewpanel.h"

PreviewArea::PreviewArea(const PanelContext &context,
                         std::function<void(const QPoint &global)> pointerAt, QWidget *parent)
    : QWidget(parent)
{
    Ui::PreviewArea form;
    form.setupUi(this);
    panel = std::make_unique<PreviewPanel>(this, context, std::move(pointerAt));
}

PreviewArea::~PreviewArea() = default;
