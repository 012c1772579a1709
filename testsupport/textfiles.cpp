/*
 * File helpers for test fixtures: writes create missing parent folders, reads return the whole
 * file or its lines, and directory listings come back sorted by name.
 */
#include "textfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fstream>
#include <sstream>
#include <stdexcept>

void writeTextFile(const std::string &path, const std::string &content)
{
    // Creates the parent folders first, so a fixture deep in an empty tree can be written; a
    // failed open throws.
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write fixture " + path);
    out << content;
}

std::string readTextFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A missing file gives an empty string, because the stream reads nothing.
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> readLines(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> listDirectory(const std::string &path)
{
    std::vector<std::string> names;
    // Hidden entries are included; the . and .. entries are not.
    const QStringList entries = QDir(QString::fromStdString(path))
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                   QDir::Hidden,
                                               QDir::Name);
    for (const QString &entry : entries)
        names.push_back(entry.toStdString());
    return names;
}
