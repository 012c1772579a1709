#pragma once

// What the material lists and the playback ask of a row, whether it shows
// a file (server or local) or a web page, and what every row does alike:
// telling a single click from a double click, following the pointer and
// painting its state's background.

#include "show/materialtype.h"

#include "store/materiallibrary.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <obs.h>

class MaterialRow : public QWidget {
    Q_OBJECT

public:
    explicit MaterialRow(QWidget *parent = nullptr);

    virtual const Hx2FileItemInfo &info() const = 0;
    // What the row's material becomes as the background.
    virtual MaterialType materialType() const = 0;

    // Leaving the playing state also clears the selection.
    virtual void setPlaying(bool playing);
    bool isPlaying() const { return playing; }
    // A playing row keeps its look: selecting it changes nothing.
    void setSelected(bool selected);
    bool isSelected() const { return selected; }
    // Rows that may be removed offer their remove button on hover.
    void setRemovable(bool removable);
    bool isRemovable() const { return removable; }
    // The 1-based place in the list, shown in the row.
    virtual void setPosition(int position) = 0;
    // Chosen to play while its file is still being downloaded.
    virtual void setWaiting(bool) {}
    // Its file could not be downloaded (until it is chosen again).
    virtual void setDownloadFailed(bool) {}
    // The row's material is now the background source: follow its play.
    virtual void follow(obs_source_t *) {}

    bool isHovered() const { return hovered; }
    QColor backgroundColour() const { return background; }

Q_SIGNALS:
    void playAction();
    void pauseAction();
    void clicked();
    void removeAction(QString id);
    void doubleClicked();

protected:
    // The act button was pressed, or the row double-clicked.
    virtual void pressAct(bool fromDoubleClick) = 0;
    // Draws the row as its state says now.
    virtual void refreshLook() = 0;
    // What paintEvent fills the row with (transparent: nothing).
    void setBackgroundColour(const QColor &colour);

    void paintEvent(QPaintEvent *event) override;
    // A second left press within the double-click interval is a double
    // click (pressAct); a lone press is a click once the interval is over.
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QTimer clickTimer;
    bool doubleClickSeen = false;
    bool hovered = false;
    bool selected = false;
    bool playing = false;
    bool removable = false;
    QColor background = Qt::transparent;
};
