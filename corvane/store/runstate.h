#pragma once

// What the show leaves in "run_config.ini" for the next start: the
// background mode and material, the sound, the outputs that run and the
// projector windows that are open. The show writes it whenever it changes,
// so a crash or a power cut loses nothing; each write replaces the file in
// one step (QSettings writes a new file and renames it over the old one).

#include <QString>
#include <QStringList>

class ConfigStore;

struct RunState {
    int bgType = 0;            // 0 transparent, 1 a material
    int bgTab = -1;            // the list the material came from (0 server, 1 local,
                               // 2 web pages); -1 none
    QString bgPath;            // path or address of the material; empty in mode 0
    bool bgMuted = false;      // the background's sound is off
    bool ndiStatus = false;    // the network output runs
    bool spoutStatus = false;  // the frame-sharing output runs
    QStringList openScreens;   // the screens whose projector window is open: a virtual
                               // screen's name, a monitor's name + "," + its device

    bool operator==(const RunState &other) const;
    bool operator!=(const RunState &other) const { return !(*this == other); }

    // Reads the keys; absent or unreadable values read as the defaults above
    // (a number out of range too).
    static RunState load(const ConfigStore &store);
    // Writes every key and flushes the file once.
    void save(ConfigStore &store) const;
};
