#pragma once

// The operator's material library: local files, web pages, local
// categories and the play mode, kept as one JSON file in the profile folder.

#include <QList>
#include <QString>

struct Hx2FileItemInfo {
    int position = 0; // 1-based order given when added at run time; not stored
    QString id;
    QString name;
    QString path; // file path, or page address for web materials
    QString categoryId;
    bool selected = false; // run-time state; not stored
    double sec = 0;        // duration in seconds, 0 when not measured
    qint64 size = 0;       // bytes, as the service lists a server file; not stored
};

struct Hx2FileCategory {
    QString id;
    QString name;
};

class MaterialLibrary {
public:
    static const char *const defaultCategoryId;

    // Reads the file at path and remembers it for save(). The lists are
    // reset to the "default" category, then filled from the file. A file
    // that is missing is created empty; one that is not JSON leaves the
    // lists with the default category only (and the file untouched).
    // Returns false when the file is unreadable JSON or cannot be created.
    bool load(const QString &path);

    // Writes the lists to the remembered file. The old file is replaced only
    // once the new one is completely written; on failure it stays as it was.
    bool save() const;

    QString path() const { return filePath; }

    QList<Hx2FileItemInfo> local;
    QList<Hx2FileItemInfo> web;
    QList<Hx2FileCategory> categories; // "default" first
    int playMode = 0;

private:
    QString filePath;
};
