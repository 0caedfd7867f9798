// Any bytes as an INI file: parsing, every lookup and a rewrite must neither crash nor lose the
// untouched bytes. A file read as UTF-8, or one that begins with a byte-order mark, may be written back in
// windows-1251: what it says must stay the same.
#include "platform/IniDocument.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IniDocument doc(bytes);
    const QByteArray back = doc.ToBytes();
    if (back != bytes && !doc.ReadAsUtf8() && !bytes.startsWith("\xEF\xBB\xBF"))
        std::abort();
    const IniDocument again(back);
    if (again.Sections() != doc.Sections())
        std::abort();
    for (const QString &section : doc.Sections()) {
        if (again.Keys(section) != doc.Keys(section) || again.KeyValues(section) != doc.KeyValues(section))
            std::abort();
        for (const QString &key : doc.Keys(section))
            doc.Value(section, key);
    }
    doc.SetValue(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("Value"));
    IniDocument reread(doc.ToBytes());
    if (reread.Value(QStringLiteral("Fuzz"), QStringLiteral("Key")) != QStringLiteral("Value"))
        std::abort();
    return 0;
}
