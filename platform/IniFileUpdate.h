#pragma once

#include "platform/IniDocument.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Gathers the writes to one INI file. While a TIniFileUpdate of a file lives, what TIniFile and TMemIniFile
// write to that file is kept in memory and read back from there, and it reaches the disk once, in one
// atomic write, when the outermost update of the file commits: the changes it gathered are made over the
// file as it is then, so that what another copy of the program wrote meanwhile stays. Saving a window's
// placement key by key, or all that a Stop or the program's close saves, thus rewrites the file once instead
// of once for every key. Main thread only, as the files it serves.
class TIniFileUpdate {
public:
    explicit TIniFileUpdate(const QString &fileName);
    // An outermost update left by an exception writes what it gathered, as the single writes would have
    // done; a failure then is not reported a second time.
    ~TIniFileUpdate();
    TIniFileUpdate(const TIniFileUpdate &) = delete;
    TIniFileUpdate &operator=(const TIniFileUpdate &) = delete;

    // Writes what was gathered when this is the outermost update of the file (an inner one leaves that to
    // the outer); throws EIniFileException when the file cannot be written, which then keeps its old text.
    void Commit();

private:
    QString key_;
    bool committed_ = false;
};

// The INI file classes' side of an update: whether one is open for the file, the document it holds (served
// instead of the file once read, and changed in place key by key, so that a write costs what its key
// costs, not what the file does), and the write it takes over.
namespace IniFileUpdates {
// The document an update of the file holds, with `missing` set when there was no file; none when no update
// holds the file's text. A change made to it in place is announced with Changed.
IniDocument *Held(const QString &fileName, bool &missing);
// The text of the held document (made when asked, once for each state of the document).
QByteArray HeldBytes(const QString &fileName);
void Changed(const QString &fileName);
// Keeps the text just read for the update of the file, when there is one.
void Hold(const QString &fileName, const IniDocument &document, const QByteArray &bytes, bool missing);
// When an update of the file takes the write over: what it holds once the changes from the text `base`
// read to `document` are made over it.
std::optional<IniDocument> Defer(const QString &fileName, const QByteArray &base, const IniDocument &document);
} // namespace IniFileUpdates
