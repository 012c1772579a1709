#pragma once

// The program outputs of the "视频输出" fold: whether the picture is
// published over the network (NDI) and to local programs (Spout). Both are
// off until their rows exist; the main window stores the state on close.

#include <QObject>

class QWidget;

class OutputsPanel : public QObject {
    Q_OBJECT

public:
    explicit OutputsPanel(QWidget *rows);

    bool ndiActive() const { return ndi; }
    bool spoutActive() const { return spout; }

private:
    QWidget *rows;
    bool ndi = false;
    bool spout = false;
};
