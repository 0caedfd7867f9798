#pragma once

#include "engine/evaluation/ProtocolSnapshot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

#include <functional>
#include <vector>

// Filing the HTML measurement protocol: the pages built in the work folder are given their heads and
// appended to the pages of the same kind in the target folder, and the pictures move there, so one folder
// collects protocols.

// What the filing reaches of the main window: its protocol folder DirReport (ending in a separator),
// which the save dialog starts from and every filing sets, and the window the dialog is centred on. While
// nothing is registered the filing keeps the folder itself.
struct TProtocolHost {
    std::function<QString *()> DirReport;
    std::function<QWidget *()> MainWindow;
};
TProtocolHost &ProtocolHost();
QString &ProtocolDirReport();

// Told when an open protocol's pages are deleted unfiled (its save dialog's "Не сохранять протокол"), with the name
// of its data page: what names those pages has nothing to show any more. The scenario window registers it.
std::function<void(const QString &dataPage)> &ProtocolPagesDropped();

// At start: the frameset, list and contents pages of this copy in Report/Temp<n>/. When all three exist,
// a protocol an earlier run left open is open (ProtocolState 1); otherwise none, and their paths are
// empty.
void InitProtocolFiles();
// At start under batch control, once the result folder is known and before anything writes into it: a
// protocol that a killed run left open there is filed where it stands with its own comment (the one a failed
// filing kept for it, else an empty one), so that the next run's comment never fills its fields.
void CloseProtocolLeftIn(const QString &folder);
// Before an entry: a protocol an earlier run left open that the start could not file (or could not look at) takes
// no entry, as its data and settings pages are not known; its filing is tried again, as the start tried it. True
// when none is left open (the entry opens a new protocol); false, told, when it still is: the entry is refused.
bool FileProtocolLeftOpen();

// Files the open protocol. unattended (at start, and when the remote link takes this analyser over):
// into Report/UnsavedProtocol/ with blank comment fields; under remote control into Report/Remote/; while
// batch control runs the pages stay in the batch result folder (a protocol the start could not file away
// goes there, or, when the schedule names no result folder, to Report/UnsavedProtocol/ with blank comment
// fields, and the log says where it went), and only the comment fields of the protocols this run wrote
// there are filled: another program folder may write pages of the same names there, and its fields are
// left to its own filing; otherwise the save dialog asks for the folder and the comment,
// and Cancel deletes the work files (ProtocolState -1). A close asked for while the save dialog is open,
// while another close runs or while an entry is written, waits and runs when that has ended. A filing is whole or nothing: one that cannot write every page and picture (a full disk,
// a folder the user may not write) or give the protocol's anchors free names in every page leaves the
// target folder as it was, says so, and leaves the protocol open in the work folder (under batch control
// the log names that folder). Such a failure is told once for one cause unless the user chose the folder, and
// the comment the filing was to give is kept in the work folder for the filing that succeeds, after a
// restart too.
void CloseProtocol(bool unattended);
// True from the start of a close (or of the protocol button's comment dialog, or of an entry) until it has
// ended: the protocol's pages must not grow meanwhile.
bool ProtocolClosing();
// The peer's results that arrive while the protocol button's comment dialog is open or an entry is written
// (the remote link offers them only once, as they arrive): remote results are taken out of their holder
// and kept, and they become entries as soon as the dialog or the entry has ended (while the protocol holds
// a piece of a failed entry, in the next protocol); an entry of them that fails too keeps them for the next
// try, as an own entry's holder keeps its results. Anything else stays in its holder.
void KeepPeerEntry(int remote, TProtocolSnapshot &holder, int scenarioRow);

// Held while an entry (or a scenario's summary) is written, around its TProtocolEntryWrite: the message of
// a failed write lets events in, and a close run meanwhile would file a piece of the entry, a new entry
// would join it and be taken back with it. Closes and the peer's results wait, and run once the entry has
// ended (and has been taken back). The entry's anchor (ProtocolPageStamp, set before the hold) becomes this
// run's own once the entry stands (Stands), or when a piece of it stays in the pages: a filing in place fills
// only the comment fields of this run's protocols, and the anchor of an entry that wrote nothing may be taken
// by another program's protocol in that folder meanwhile.
class TProtocolEntryHold {
public:
    TProtocolEntryHold();
    ~TProtocolEntryHold();
    TProtocolEntryHold(const TProtocolEntryHold &) = delete;
    TProtocolEntryHold &operator=(const TProtocolEntryHold &) = delete;

    // The entry stands: its anchor is this run's own.
    void Stands() { stands_ = true; }

private:
    QByteArray anchor_;
    bool stands_ = false;
};
// Runs the comment or save dialog (mode 0 comment only, 1 folder and comment); true for OK. Either way
// ProtocolComment, and in mode 1 the protocol folder, hold what the dialog showed. A close that arrived
// meanwhile runs once the dialog has ended.
bool AskProtocolDialog(int mode);

// The comment as it stands in a comment field: the comment's page text filled with blanks to exactly 59
// characters (one byte each in windows-1251, as every character outside it is a character reference).
QString CommentFieldText(const QString &comment);
// Whether Start empties the folder (`isWork`): the work folder of any instance of the program, Report/Temp<n>/,
// by its name or as what one of them leads to. 0, or the error number of a Report folder that cannot be listed,
// told: the step that asked must not go on as if the folder were none.
int IsProtocolWorkFolder(const QString &folder, bool &isWork);
// The folders protocols write names of the program's own into (the work folder, Report/ with the kept comment
// beside it, the folders protocols are filed away into), for a start to tidy of what a write cut off there left.
QStringList ProtocolStartFolders();
// Before a measurement starts: empties this instance's work folder of what earlier protocols left there.
// A protocol still open in it (entries written before the Start) keeps its pages and pictures, to be
// filed at the Stop.
void ClearWorkFolderForStart();

// Whether the open protocol's contents page ends with the closing tag of a filing: the protocol was filed where it was
// built (the batch result folder), and a close that finds it again (a Start, the start-up) has nothing left to do; or,
// for an entry joining its protocol, another program filed there after its last row. 0, or the error number when the
// page cannot be read (a page that is not there, or that is no page of the program's, is not closed: the filing
// refuses it and tells).
int ContentsTableClosed(bool &closed);
// Where the page's comment fields begin (their markers), in order.
std::vector<qsizetype> CommentFieldOffsets(const QByteArray &page);
// The page with ProtocolComment in every comment field.
QByteArray WithCommentFields(QByteArray page);
