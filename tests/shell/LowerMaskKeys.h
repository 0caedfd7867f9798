#pragma once

#include "engine/catalogue/ParameterTable.h"
#include "platform/IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// A file of the test made anew with `bytes`: a mask, a weighting characteristic.
inline void WriteTestFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

// The keys of a configuration's table `section` that have `row` judged by one lower mask, the file `mask` at `scale`
// percent: the row analysed and its lower norm on.
inline void WriteLowerMaskKeys(TMemIniFile &ini, const QString &section, const ParamDescriptor &row,
                               const QString &mask, int scale = 100) {
    const QString prefix = QString::fromUtf8(row.Caption).remove(u'\n');
    ini.WriteString(section, prefix + QStringLiteral(" Анализ параметра"), QStringLiteral("1"));
    ini.WriteString(section, prefix + QStringLiteral(" Норма снизу"), QStringLiteral("1"));
    ini.WriteString(section, prefix + QStringLiteral(" Количество шаблонов снизу"), QStringLiteral("1"));
    ini.WriteString(section, prefix + QStringLiteral(" Масштаб шаблона снизу"), QString::number(scale));
    ini.WriteString(section, prefix + QStringLiteral(" Имя шаблона снизу #1"), mask);
}
