#pragma once

// What the material lists and the playback ask of a row, whether it shows
// a file (server or local) or a web page.

#include "materialtype.h"

#include "store/materiallibrary.h"

#include <QWidget>

#include <obs.h>

class MaterialRow : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual const Hx2FileItemInfo &info() const = 0;
    // What the row's material becomes as the background.
    virtual MaterialType materialType() const = 0;

    // Leaving the playing state also clears the selection.
    virtual void setPlaying(bool playing) = 0;
    virtual bool isPlaying() const = 0;
    virtual void setSelected(bool selected) = 0;
    virtual bool isSelected() const = 0;
    // The 1-based place in the list, shown in the row.
    virtual void setPosition(int position) = 0;
    // Chosen to play while its file is still being downloaded.
    virtual void setWaiting(bool) {}
    // The row's material is now the background source: follow its play.
    virtual void follow(obs_source_t *) {}

Q_SIGNALS:
    void playAction();
    void pauseAction();
    void clicked();
    void removeAction(QString id);
    void doubleClicked();
};
