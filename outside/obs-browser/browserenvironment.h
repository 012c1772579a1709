#pragma once

// What all pages of the module share: the page engine's start-up options,
// the storage profile and the way onto the GUI thread.

#include <functional>
#include <string>

class QWebEngineProfile;

namespace browserenvironment {

// At module load, before any page exists. Without hardware acceleration
// pages render in software (Qt Quick's software scene graph, no GPU
// process); as root the renderer sandbox is switched off, which the page
// engine requires there. storagePath must be absolute; anything else means
// "no storage".
void prepare(bool hardwareAcceleration, const std::string &storagePath);

// The profile every page uses: named, with its storage (Local Storage,
// cache, cookies) below the module's configuration directory; in memory
// only when the program gave no configuration directory. GUI thread.
QWebEngineProfile *profile();

// A page reset: pages created from now on start without any stored data.
// The page engine keeps a profile's storage in memory and offers no way to
// empty it, so deleting its folder is not enough: later pages get a new
// profile that keeps its storage in memory only (until the next start; the
// configuration directory's storage is read again then). Cookies and cache
// of the previous profile are cleared for the pages that still use it.
// GUI thread.
void renewProfile();

// At module unload on the GUI thread: runs the deletions still queued and
// lets the profile go.
void shutdown();

bool onGuiThread();
// Runs fn on the GUI thread: at once when already there, else queued.
void runOnGui(std::function<void()> fn);

} // namespace browserenvironment
