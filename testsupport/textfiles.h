#pragma once

// Small file helpers for fixtures.

#include <string>
#include <vector>

void writeTextFile(const std::string &path, const std::string &content);
std::string readTextFile(const std::string &path);
std::vector<std::string> readLines(const std::string &path);
// Names in a directory (no "." entries), sorted.
std::vector<std::string> listDirectory(const std::string &path);
