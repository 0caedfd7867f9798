#pragma once

#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>

// A kind of file as the program's commands ask for it: its dialogs' filters and default extension, the
// extension of the first type (what a typed name gets), whether its save asks before overwriting, and the
// extension its save command puts in place of the name's own (WithOwnExtension; none where the command
// writes the name the dialog gave).
struct FileKind {
    const char *name;
    QString filters, defaultExtension, extension;
    bool confirmOverwrite;
    QString ownExtension = {};
};

inline const FileKind Kinds[] = {
    {"configuration", QStringLiteral("Файл конфигурации (*.cfg)"), QStringLiteral("*.cfg"), QStringLiteral("cfg"),
     false, QStringLiteral("cfg")},
    {"scenario", QStringLiteral("Файлы сценариев( *.scn) (*.scn)"), QStringLiteral("scn"), QStringLiteral("scn"), false,
     QStringLiteral("scn")},
    {"scenario results", QStringLiteral("Результаты исполнения ( *.dat) (*.dat)"), QStringLiteral("dat"),
     QStringLiteral("dat"), false, QStringLiteral("dat")},
    {"recording", QStringLiteral("Файл результатов( *.idx) (*.idx)"), QStringLiteral("idx"), QStringLiteral("idx"),
     false, QStringLiteral("idx")},
    {"results table", QStringLiteral("Текстовый файл (*.txt);;Файл HTML( *.html) (*.html)"), QStringLiteral("txt"),
     QStringLiteral("txt"), false},
    {"mask", QStringLiteral("Сел./Сел.взв.уровни,дБм0(*.9sf)"), QString(), QStringLiteral("9sf"), true},
    {"mask of a type spelt in both cases", QStringLiteral("Фазограмма,В(*.9pV)"), QString(), QStringLiteral("9pV"),
     true},
    {"picture", QStringLiteral("(*.jpg);;(*.bmp);;(*.emf);;(*.wmf)"), QStringLiteral("jpg"), QStringLiteral("jpg"),
     false},
    {"weighting", QStringLiteral("Взвешивающая характеристика (*.9wf)"), QString(), QStringLiteral("9wf"), true},
    {"scenario window's configuration", QStringLiteral("*.cfg (*.cfg)"), QStringLiteral("cfg"), QStringLiteral("cfg"),
     false},
};

// Every file under the folder, hidden ones too, in order: what the dialogs' tests compare before and after.
inline QStringList FilesUnder(const QString &folder) {
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    files.sort();
    return files;
}
