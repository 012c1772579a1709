#pragma once

#include <QString>

class Profile;

namespace mediadirectory {

// The folder that holds the downloaded server files: the profile's media
// path, or, when that is empty or inside "Program Files", the default media
// folder (userpaths::defaultMediaDirectory()), which is then written back.
// The folder is created when missing.
QString settle(Profile &profile);

} // namespace mediadirectory
