#pragma once

#include <QString>

// A kind of file as the program's commands ask for it: its dialogs' filters and default extension, the
// extension of the first type (what a typed name gets), and whether its save asks before overwriting.
struct FileKind {
    const char *name;
    QString filters, defaultExtension, extension;
    bool confirmOverwrite;
};

inline const FileKind Kinds[] = {
    {"configuration", QStringLiteral("Файл конфигурации (*.cfg)"), QStringLiteral("*.cfg"), QStringLiteral("cfg"),
     false},
    {"scenario", QStringLiteral("Файлы сценариев( *.scn) (*.scn)"), QString(), QStringLiteral("scn"), false},
    {"recording", QStringLiteral("Файл результатов( *.idx) (*.idx)"), QStringLiteral("idx"), QStringLiteral("idx"),
     false},
    {"results table", QStringLiteral("Текстовый файл (*.txt);;Файл HTML( *.html) (*.html)"), QStringLiteral("txt"),
     QStringLiteral("txt"), false},
    {"mask", QStringLiteral("Сел./Сел.взв.уровни,дБм0(*.9sf)"), QString(), QStringLiteral("9sf"), true},
    {"mask of a type spelt in both cases", QStringLiteral("Фазограмма,В(*.9pV)"), QString(), QStringLiteral("9pV"),
     true},
    {"picture", QStringLiteral("(*.jpg);;(*.bmp);;(*.emf);;(*.wmf)"), QStringLiteral("jpg"), QStringLiteral("jpg"),
     false},
};
