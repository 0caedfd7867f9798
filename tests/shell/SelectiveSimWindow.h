#pragma once

#include "shell/Main.h"
#include "shell/StatusBar2.h"
#include "sim/SimSstProgram.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <utility>

// The programs the simulated instrument downloads, in the program folder: the smallest ordinary one and
// the selective one it recognises. False when one could not be written.
inline bool WriteSimPrograms(const QString &folder) {
    for (const auto &[name, bytes] :
         {std::pair{QStringLiteral("r9_307.i00"), QByteArray(":0400100012345678D8\r\n:00000001FF\r\n")},
          std::pair{QStringLiteral("r9_307_sst.i00"), QByteArray::fromStdString(SimSstProgramHex())}}) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

inline void WriteSimPrograms(const TempProgramDir &dir) {
    WriteSimPrograms(dir.path());
}

// The main window shown on the 1024 kHz range the AFC needs, an instrument named in its status bar.
inline void ShowOnSelectiveRange(TMainForm &form) {
    form.resize(1600, 1000);
    form.show();
    form.SetFrequencyPanel(1024);
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
}
