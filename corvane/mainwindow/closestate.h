#pragma once

// What the main window remembers when it closes.

#include <QList>
#include <QPair>
#include <QString>

struct CloseState {
    int bgType = 0;            // 0 transparent, 1 a material
    int bgTab = 0;             // the material tab shown
    QString currentItemPath;   // the shown tab's current item, if any
    // Nothing was shown or chosen in this run (a list that never came):
    // the stored tab and material stay as they are.
    bool keepStoredChoice = false;
    // Closed before the last run's background was even brought back: its
    // mode stays as well.
    bool keepStoredType = false;
    bool ndiActive = false;
    bool spoutActive = false;

    // The settings keys and values, in the order they are written:
    // bgType, bgTab, bgPath (empty unless a material is shown), ndiStatus,
    // spoutStatus; bgTab and bgPath not at all when the stored choice is
    // kept, bgType not when the stored type is.
    QList<QPair<QString, QString>> entries() const;
};
