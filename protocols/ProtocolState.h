#pragma once

#include "engine/catalogue/ParamDescriptor.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "settings/remote/RemoteParamRecords.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class QImage;
class TFileLock;

// The open HTML measurement protocol: its state, the texts of the current entry, the names and paths of
// its five pages, and the decoded results block of the entry being written. The entry writer sets them;
// the data, settings and scenario pages read them while the entry is written.

// 1 a protocol is open (its pages lie in the protocol folder), 0 none, -1 the last one was discarded by
// the user. Anything below 1 makes the next entry open a new protocol.
extern int32_t ProtocolState;
// The user's comment: the protocol button's text for one entry, and the text written into the comment
// fields when the protocol is filed.
extern QString ProtocolComment;

// "dd.mm.yy hh:mm:ss " of the current entry, the trailing blank included.
extern QString ProtocolStampText;
// The entry's anchor: the stamp with its blanks as "_", the remote marker ("REMOTE_R9" or nothing), "_"
// and the instance number ("15.03.13_10:22:05__1", "15.03.13_10:22:05_REMOTE_R9_1").
extern QString ProtocolPageStamp;
// What tells the entry apart from an earlier one of the same second: empty for the first, else the
// anchor's suffix ("-2", ...), which the entry's picture names carry too.
extern QString ProtocolAnchorSuffix;
extern QString ProtocolKindName; // "SIN", "SIN2", "МЧС", "ПСС", "ШУМ", "Мирвак", "SYNC"
extern QString ProtocolConnName; // the connection type's short name
extern QString ProtocolRateName; // the maximum frequency's text, "1024 кГц"
// The entry's title (HTML, user text in it escaped) and the protocol's header (stamp of the first entry,
// the scenario part and the comment field), set when the protocol opens.
extern QString ProtocolEntryTitle;
// The entry's time and comment, as a start names an entry a cut left a part of in a page.
extern QString ProtocolEntryLabel;
extern QString ProtocolHeaderText;

// The pages of a protocol, in the order of ProtocolFileNames and ProtocolFilePaths.
enum ProtocolPage : int {
    FramesetPage = 0, // "_Start_<n>.html"
    ListPage = 1,     // "cnt0_<n>.html"
    ContentsPage = 2, // "cnt1_<n>.html"
    DataPage = 3,     // "<D>_data_<n>.html", D the first entry's stamp without "." and ":"
    SettingsPage = 4, // "<D>_sett_<n>.html"
};
inline constexpr int ProtocolPageCount = 5;
extern std::array<QString, ProtocolPageCount> ProtocolFileNames;
extern std::array<QString, ProtocolPageCount> ProtocolFilePaths; // the protocol folder + each name

// The comment field inside ProtocolHeaderText: the marker and blanks, 59 characters, overwritten in place
// with the comment when the protocol is filed, so that every page keeps its length.
inline constexpr int ProtocolCommentFieldSize = 59;
QString ProtocolCommentField();
// The comment as every page shows it, in the comment fields and in the entry titles: without control
// characters, escaped, and cut to the field's width without splitting an entity.
QString ProtocolCommentText(const QString &comment);
// Whether the comment fields hold the comment whole once it is escaped ('&' takes five characters there,
// '<' and '>' four each).
bool ProtocolCommentFits(const QString &comment);

// 1 while the entries are written by an analyser its peer controls: set by every entry from the peer's
// connection state, cleared when the protocol is filed.
extern int32_t UnderRemoteControl;

// True once a failed entry could not be taken back from every file (a file that can no longer be cut or
// removed): the protocol takes no later entry, which would stand after that piece, until it is closed.
extern bool ProtocolHoldsTornEntry;

// The controlling peer's scenario and configuration names and pass number (-1 none) are the remote
// link's PeerScenario (Name, ConfigName, Number); the protocol only reads them.
inline const QString &RemoteScenarioName() {
    return PeerScenario.Name;
}
inline const QString &RemoteConfigName() {
    return PeerScenario.ConfigName;
}
inline int32_t RemoteScenarioNumber() {
    return PeerScenario.Number;
}

// The byte layout of a results block (TProtocolSnapshot::Results, also the payload of the remote link's
// results message): little-endian, packed, a 29-byte header and then one 12-byte ParamResult per row.
struct ProtocolResultsBlock {
    static constexpr int Time = 0;                // double, TDateTime
    static constexpr int Kind = 8;                // uint8, signal kind 1..7
    static constexpr int ConnectionType = 9;      // uint8
    static constexpr int GeneratorKind = 10;      // uint8: 1 SIN, 2 SIN2, 3 MTTS, 4 PRBS, 5 none, 6 NOISE
    static constexpr int GenImpedance = 11;       // uint16, code of the generator-impedance quantizer
    static constexpr int GenLowImpedance = 13;    // uint8
    static constexpr int MeterImpedance = 14;     // uint16, code of the meter-impedance quantizer
    static constexpr int MeterHighImpedance = 16; // uint8
    static constexpr int MaxLevelIndex = 17;      // uint8, into MaxLevelChoices
    static constexpr int F0 = 18;                 // float kHz
    static constexpr int F1 = 22;                 // float kHz
    static constexpr int AdcIndex = 26;           // uint8, block of 2048 x 2^k samples
    static constexpr int StepFactor = 27;         // uint8, spectrum presentation step
    static constexpr int RowCount = 28;           // uint8, N
    static constexpr int Rows = SnapshotHeaderSize;
    static constexpr int RowSize = SnapshotRowSize;
};
static_assert(ProtocolResultsBlock::Rows == 29 && ProtocolResultsBlock::RowSize == int(sizeof(ParamResult)));

// The decoded header of the entry's block. The values are as they came: a peer's block may hold any byte,
// so every reader bounds an index (connection type, maximum-level and ADC indexes) before it uses it.
struct TProtocolHeader {
    double Time = 0;
    int32_t Kind = 0;
    int32_t ConnectionType = 0;
    int32_t GeneratorKind = 0;
    float GenImpedance = 0; // ohms
    uint8_t GenLowImpedance = 0;
    float MeterImpedance = 0; // ohms
    uint8_t MeterHighImpedance = 0;
    int32_t MaxLevelIndex = 0;
    float F0 = 0;
    float F1 = 0;
    int32_t AdcIndex = 0;
    int32_t StepFactor = 0;
    int32_t RowCount = 0; // N as the block gives it
};
extern TProtocolHeader ProtocolHeader;

// Decodes a results block: false (header and results untouched) for a block shorter than its header,
// a kind outside 1..7, or fewer bytes than its N rows need. The results are the block's rows, at most as
// many as the local table of the kind has (the rows beyond it are dropped).
bool DecodeProtocolResults(const std::vector<uint8_t> &block, TProtocolHeader &header,
                           std::vector<ParamResult> &results);

// The entry rows: the first rows of the kind's local table (captions, flags, norms), each with its result
// replaced by the block's.
std::vector<ParamDescriptor> ProtocolEntryRows(int32_t kind, const std::vector<ParamResult> &results);

// Appends lines to one page of the open protocol in one piece, as windows-1251, creating the page when it
// is missing. False, after the file stream's message, when the page cannot be opened or the lines do not
// fit on the disk (the page then stays as it was). Within an entry the lines are held and written at its
// end, where a failure fails the entry; false at once, with no second message, once a write of the entry
// under way has failed.
bool AppendToProtocolPage(int page, const QStringList &lines);

// Shows a failure of the protocol's files as the file library shows its own: a warning, or while batch
// control runs a line of the batch log after which the run goes on.
void ShowProtocolFileFailure(const QString &text);

// The lock on the protocol folder that every copy of the program writing into that folder takes from the
// choice of an entry's names (its anchor, a new protocol's page names, its pictures' names) until the entry
// stands or has been taken back, as the filing takes it: two copies filing into one batch result folder in
// the same second never choose the same name, and neither takes the other's rows back with its own failed
// entry. Taken once for the entry (an entry that joins it holds it already) and given up at its end; a folder
// that is not there yet is made first. This copy's own work folder, which no other copy writes, is only made.
// 0, or the error number, with `failed` the file to name with it: the folder that cannot be made or opened, or
// whose lock another copy keeps past the wait (EWOULDBLOCK); the lock file, when anything else keeps the lock
// from being had (something under its name, a file this user may not open, a failing disk), which the entry
// waits out as a busy lock. A file system that refuses locks outright leaves the choice to what the folder
// shows, told once (TellRefusedLock) when the entry begins.
int LockProtocolFolder(const QString &folder, QString &failed);

// Tells that a folder protocols are written into is on a file system that refuses locks (TFileLock::Refused),
// once for the folder while the program runs: the work goes on unlocked, as it must on a share that keeps no
// locks, and the user reads what that means and how to mend it.
void TellRefusedLock(const TFileLock &lock);

// "Не могу открыть файл <path>" with its cause, as ShowCannotOpen; for a protocol folder's lock file that could
// not be had (but a busy one), what to do as well.
void ShowProtocolCannotOpen(const QString &path, int error);

// An entry's names could not be chosen (a page or folder the choice reads cannot be read): the entry that
// follows fails at once, told as its failed write is, and writes nothing.
void FailNextProtocolEntry(const QString &path, int error);
// Whether the entry that follows fails so at once: it holds nothing open in the folder.
bool NextProtocolEntryFails();

// Fails the entry being written, told; without one the failure is only told. False.
bool FailProtocolEntry(const QString &path, int error);

// Saves a picture of an entry as JPEG, whole or not at all. False, after a message, when it cannot be
// encoded or written. Within an entry the picture is held and made at its end, where a failure fails the
// entry; false at once, with no second message, once a write of the entry under way has failed.
bool SaveProtocolPicture(const QImage &image, const QString &path, int quality);

// One protocol entry, written whole to every page or to none: while it lives, the pages it appends to are
// noted as they were, and when one of its writes failed (a full disk) its end takes every page back to
// that (a page or picture it created goes again) and the protocol's state back to where it stood. The
// entry counts as failed before the failed write's message shows. A file that cannot be taken back is
// reported by name; the protocol then stays as the entry left it and ProtocolHoldsTornEntry is set. A
// picture never replaces a file under its name (another program's picture of the same second, one left when
// the clock was set back): it takes the first free name, and the entry's data page links to it there.
class TProtocolEntryWrite {
public:
    TProtocolEntryWrite();
    ~TProtocolEntryWrite();
    TProtocolEntryWrite(const TProtocolEntryWrite &) = delete;
    TProtocolEntryWrite &operator=(const TProtocolEntryWrite &) = delete;

    // Ends the entry: its pages written, synced and committed, or the entry taken back whole. True when it
    // stands; an entry that joined another one answers for what it wrote so far. Without a call, the end
    // comes when it goes.
    bool Write();

private:
    bool EndEntry();

    bool owner_;
    bool ended_ = false;
    bool stands_ = false;
};
