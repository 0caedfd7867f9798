#pragma once

#include "platform/Cp1251.h"
#include "protocols/ProtocolState.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <utility>

// Reads the open protocol's data page as it grows: the texts of the entries that tell something (the red
// paragraph of a pass's loss or an overload) that it took since the last look, in their order. A page
// another protocol opened is read from its start.
class TToldInProtocol {
public:
    QStringList Newly() {
        const QString path = ProtocolState >= 1 ? ProtocolFilePaths[DataPage] : QString();
        if (path != std::exchange(page_, path))
            readTo_ = 0;
        QFile page(path);
        if (path.isEmpty() || !page.open(QIODevice::ReadOnly) || !page.seek(readTo_))
            return {};
        const QString text = FromCp1251(page.readAll());
        readTo_ = page.pos();
        static const QRegularExpression note(QStringLiteral("<P><FONT COLOR=\"#FF0000\">([^<]*)</FONT></P>"));
        QStringList told;
        for (const QRegularExpressionMatch &m : note.globalMatch(text))
            told << m.captured(1);
        return told;
    }

private:
    QString page_; // the data page read up to readTo_
    qint64 readTo_ = 0;
};
