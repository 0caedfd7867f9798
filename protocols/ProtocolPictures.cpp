#include "protocols/ProtocolPictures.h"

#include "chart/HtmlText.h"
#include "platform/Cp1251.h"

#include <QRegularExpression>

QSet<QByteArray> PagePictures(const QByteArray &page) {
    static const QByteArray open = QByteArrayLiteral("<IMG SRC=\".\\");
    QSet<QByteArray> names;
    for (qsizetype at = page.indexOf(open); at >= 0; at = page.indexOf(open, at + open.size())) {
        const qsizetype start = at + open.size();
        const qsizetype end = page.indexOf('"', start);
        if (end < 0)
            break;
        const QByteArray name = page.mid(start, end - start);
        // A browser reads either separator as a folder's: such a name is no file beside the page.
        if (!name.isEmpty() && !name.contains('/') && !name.contains('\\'))
            names.insert(name);
    }
    return names;
}

QByteArray PictureSpelling(const QString &name) {
    return ToCp1251(HtmlEscaped(name));
}

bool IsProtocolPictureName(const QString &name) {
    // The entry's stamp without its dots and colons, the instance number, the suffix of a later entry of the
    // same second, and the row's caption.
    static const QRegularExpression picture(QStringLiteral("\\A\\d{6}_\\d{6}_\\d+(?:-\\d+)?_[^/]*\\.jpg\\z"));
    return picture.match(name).hasMatch();
}

QByteArray WithPictureNames(const QByteArray &page, const QHash<QByteArray, QByteArray> &renamed) {
    if (renamed.isEmpty())
        return page;
    static const QByteArray open = QByteArrayLiteral("\".\\");
    QByteArray result;
    qsizetype from = 0;
    for (qsizetype at = page.indexOf(open); at >= 0; at = page.indexOf(open, from)) {
        const qsizetype start = at + open.size();
        const qsizetype end = page.indexOf('"', start);
        if (end < 0)
            break;
        result += page.mid(from, start - from);
        const QByteArray name = page.mid(start, end - start);
        result += renamed.value(name, name);
        from = end;
    }
    return result + page.mid(from);
}
