#include "outputspanel.h"

#include <QWidget>

OutputsPanel::OutputsPanel(QWidget *rows) : QObject(rows), rows(rows) {}
