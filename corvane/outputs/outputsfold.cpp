/*
 * Builds the fold's form on this widget and lets an outputs panel fill it with rows.
 */
#include "outputsfold.h"

#include "ui_outputsfold.h"

#include "outputspanel.h"

OutputsFold::OutputsFold(const PanelContext &context, QWidget *parent) : QWidget(parent)
{
    Ui::OutputsFold form;
    form.setupUi(this);
    panel = new OutputsPanel(this, context, context.show);
}
