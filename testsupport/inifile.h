#pragma once

// A libobs configuration file on disk for tests: written from a fixture
// text, opened as the program opens it, and read back as another reader
// would see it.

#include <string>

#include <util/config-file.h>
#include <util/util.hpp>

class IniFile {
public:
    explicit IniFile(std::string path) : filePath(std::move(path)) {}

    // Writes content to the path and opens it; false when it cannot.
    bool open(const std::string &content);
    // The file as it is on disk now.
    ConfigFile reread() const;

    config_t *config() const { return file; }
    operator config_t *() const { return file; }
    const std::string &path() const { return filePath; }

private:
    std::string filePath;
    ConfigFile file;
};
