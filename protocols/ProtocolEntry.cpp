#include "protocols/ProtocolEntry.h"

#include "chart/HtmlText.h"
#include "chartlib/Chartlib.h"
#include "engine/catalogue/ConnectionTypes.h"
#include "engine/catalogue/ParameterTable.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/EventTime.h"
#include "platform/FolderMake.h"
#include "platform/OwnFile.h"
#include "platform/StringTable.h"
#include "protocols/PackageWork.h"
#include "protocols/ProtocolAnchors.h"
#include "protocols/ProtocolDataPage.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolSettingsPage.h"
#include "protocols/ProtocolState.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

TProtocolScenario &ProtocolScenario() {
    static TProtocolScenario scenario;
    return scenario;
}

namespace {

const QString MetaLine =
    QStringLiteral("<HEAD><META content=\"text/html; charset=windows-1251\" http-equiv=Content-Type></HEAD>\n");

// The maximum frequency's text, 4096 kHz down to 4 kHz in halving steps; the nearest one for the current
// maximum frequency.
QString RateName(double maxFrequency) {
    const double steps = maxFrequency > 0 ? std::trunc(std::log2(4096.0 / maxFrequency) + 0.5) : 0.0;
    const int index = std::isfinite(steps) ? int(std::clamp(steps, 0.0, 10.0)) : 0;
    return QString::number(4096 >> index) + QLatin1Char(' ') + LoadStr(415);
}

// A time that names no moment (no data yet) stamps the entry with the moment what it enters came.
QString StampText(double time) {
    QDateTime moment = DateTimeToQDateTime(time);
    if (!std::isfinite(time) || time <= 0 || !moment.isValid())
        moment = DateTimeToQDateTime(EventTime());
    return moment.toString(QStringLiteral("dd.MM.yy hh:mm:ss "));
}

QString Nobr(const QString &text) {
    return QStringLiteral("<NOBR>") + text + QStringLiteral("</NOBR>");
}

template <typename Hook, typename Value> Value Ask(const Hook &hook, Value fallback) {
    return hook ? hook() : fallback;
}

QString PageName(const QString &stem, const char *kind) {
    return stem + QLatin1String(kind) + QString::number(InstanceNumber) + QStringLiteral(".html");
}

// A name that holds no page of the program's (a link, a pipe, a huge file): the entry's write refuses it and
// tells.
bool RefusedByTheWrite(int error) {
    return error == ENOTSUP || error == EFBIG;
}

// Creates a page with its first lines unless it holds them. A page left empty or with a piece of them only
// (the program killed between creating and writing it) is written anew; anything else in it is kept. A name
// that holds no page of the program's is left to the entry's write. A page that cannot be read fails the
// entry, told: whether it holds its head is not known.
bool CreatePageOnce(int page, const QStringList &lines) {
    const QString &path = ProtocolFilePaths[std::size_t(page)];
    const QByteArray head = ToCp1251(lines.join(QString()));
    const TOwnHandle file(OpenOwnFile(path, O_RDONLY));
    if (file.Get() < 0) {
        if (errno == ENOENT || RefusedByTheWrite(errno))
            return AppendToProtocolPage(page, lines);
        return FailProtocolEntry(path, errno ? errno : EIO);
    }
    QByteArray start(head.size(), Qt::Uninitialized);
    const ssize_t count = ::pread(file.Get(), start.data(), std::size_t(start.size()), 0);
    if (count < 0)
        return FailProtocolEntry(path, errno ? errno : EIO);
    start.truncate(count);
    if (start.size() == head.size() || !head.startsWith(start))
        return true;
    return QFile::remove(path) && AppendToProtocolPage(page, lines);
}

// The data and settings pages of a new protocol are named by its first entry's time. A protocol begun earlier
// in the same second (this program's, filed in place, or another program's filing into the same batch result
// folder) holds those names: the new one takes the first free number ("150313 102205-2 _data_1.html"), chosen
// under the folder's lock that the entry holds. False, told, when a name cannot be looked at.
bool FreePageStem(const QString &folder, QString &stem) {
    const QString first = stem;
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const char *kind : {"_data_", "_sett_"}) {
            const QString path = folder + PageName(stem, kind);
            const int found = LookAtOwnFile(path);
            if (found != 0 && found != ENOENT && !RefusedByTheWrite(found))
                return FailProtocolEntry(path, found);
            taken = taken || found == 0;
        }
        if (!taken)
            return true;
        stem = first.chopped(1) + u'-' + QString::number(n) + u' ';
    }
}

// The opening of a protocol's table of entries in the contents page, with its heading row.
QStringList ContentsTableStart() {
    return {
        QStringLiteral("<table border=\"1\" cellpadding=\"1\" width=\"100%\">"),
        QStringLiteral("<tr bgcolor=\"wheat\" align=center><td>Результаты измерений</td><td width=\"15%\">Качество</td>"
                       "<td width=\"15%\">Отметка соответствия</td><td width=\"15%\">&nbsp</td></tr>"),
    };
}

// An entry that joins its protocol in a batch result folder after another program closed the contents table behind it
// (a start of a program that could not tell this run holds it open) opens a table again, so that its row stands inside
// one. The entry holds the folder's lock: no filing closes the table meanwhile. A page that cannot be read fails the
// entry, told: whether its row would stand inside a table is not known.
void ReopenContentsTable() {
    if (!PackageWork)
        return;
    bool closed = false;
    if (const int error = ContentsTableClosed(closed))
        FailProtocolEntry(ProtocolFilePaths[ContentsPage], error);
    else if (closed)
        AppendToProtocolPage(ContentsPage, ContentsTableStart());
}

} // namespace

QString ScenarioPassPart(const QString &name, int32_t pass) {
    return Nobr(HtmlEscaped(name) + QStringLiteral(" №") + QStringLiteral("%1").arg(pass, 4, 10, QLatin1Char('0'))) +
           QStringLiteral("  ");
}

QString ProtocolWorkFolder() {
    if (PackageWork) {
        QString folder = PackageWork->ResultPath;
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
            folder += QLatin1Char('/');
        return folder;
    }
    return ReportTempFolder();
}

QString BuildEntryTitle(int remote, int scenarioRow, const QString &comment) {
    const QString s = Nobr(ProtocolStampText) + QLatin1Char(' ');
    const QString ktf = ProtocolKindName + '/' + ProtocolConnName + '/' + ProtocolRateName;
    const QString peer = QStringLiteral("<FONT COLOR=\"#008000\">");
    if (scenarioRow != 0) {
        const QString c = HtmlEscaped(FileNameWithoutExt(Ask(ProtocolScenario().RowConfigPath, QString())));
        return s + Nobr(remote ? c + ' ' + peer + QStringLiteral("(уд.R-9)</FONT>") : c);
    }
    if (UnderRemoteControl == 1)
        return s + Nobr(RemoteScenarioName().isEmpty() ? ktf : HtmlEscaped(RemoteConfigName()));
    if (remote)
        return s + Nobr(ktf + peer + QStringLiteral(" (уд.R-9)</FONT>"));
    // A long comment (a batch command carries any length) is cut as in the comment field, so that the
    // columns beside the title stay on the screen.
    const QString m = comment.isEmpty()
                          ? QString()
                          : peer + QStringLiteral("&nbsp(") + ProtocolCommentText(comment) + QStringLiteral(")</FONT>");
    return s + Nobr(ktf + m);
}

bool StartProtocol(int scenarioRow) {
    const QString folder = ProtocolWorkFolder();
    QString part;
    if (scenarioRow != 0) {
        const TProtocolScenario &scenario = ProtocolScenario();
        part =
            ScenarioPassPart(FileNameWithoutExt(Ask(scenario.ScenarioPath, QString())), Ask(scenario.RepeatNumber, 0));
    }
    if (UnderRemoteControl == 1 && !RemoteScenarioName().isEmpty())
        part = ScenarioPassPart(RemoteScenarioName(), RemoteScenarioNumber());
    ProtocolHeaderText = ProtocolStampText + part + ProtocolCommentField();
    MakeFolderPath(folder);

    QString stem = ProtocolStampText;
    stem.remove(QLatin1Char('.')).remove(QLatin1Char(':'));
    if (!FreePageStem(folder, stem))
        return false;
    ProtocolFileNames = {PageName(QStringLiteral("_Start_"), ""), PageName(QStringLiteral("cnt0_"), ""),
                         PageName(QStringLiteral("cnt1_"), ""), PageName(stem, "_data_"), PageName(stem, "_sett_")};
    for (int page = 0; page < ProtocolPageCount; ++page)
        ProtocolFilePaths[std::size_t(page)] = folder + ProtocolFileNames[std::size_t(page)];

    const QString &p = ProtocolPageStamp;
    const QStringList frameset = {
        QStringLiteral("<HTML><HEAD><TITLE>") + LoadStr(449) + QStringLiteral("</TITLE>\n"),
        QStringLiteral("<META content=\"text/html; charset=windows-1251\" http-equiv=Content-Type></HEAD>\n"),
        QStringLiteral("<FRAMESET cols=25%,*>\n"),
        QStringLiteral("<FRAME src=\"") + ProtocolFileNames[ListPage] + QStringLiteral("\" NAME=\"Frame1\">\n"),
        QStringLiteral("<FRAME src=\"") + ProtocolFileNames[ContentsPage] +
            QStringLiteral("\" NAME=\"Frame2\"></FRAMESET>\n"),
        QStringLiteral("</HTML>\n"),
    };
    const QStringList list = {
        MetaLine,
        QStringLiteral("<BASE TARGET=\"Frame2\">\n"),
        QStringLiteral("<LI><A NAME=\"") + p + QStringLiteral("\"></A><A href=\".\\") +
            ProtocolFileNames[ContentsPage] + '#' + p + QStringLiteral("\">\n"),
        QStringLiteral("<NOBR><STRONG><SMALL>") + ProtocolHeaderText +
            QStringLiteral("</SMALL></STRONG></NOBR></A></LI>\n"),
    };
    const QStringList contents =
        QStringList{
            MetaLine,
            QStringLiteral("</table>"),
            QStringLiteral("<A NAME=\"") + p + QStringLiteral("\"></A>\n"),
            QStringLiteral("<H5 align=left>") + Nobr(ProtocolHeaderText) + QStringLiteral("</H5>\n"),
        } +
        ContentsTableStart();
    const bool opened = CreatePageOnce(FramesetPage, frameset) && AppendToProtocolPage(ListPage, list) &&
                        AppendToProtocolPage(ContentsPage, contents) && CreatePageOnce(DataPage, {MetaLine}) &&
                        CreatePageOnce(SettingsPage, {MetaLine});
    if (opened)
        ProtocolState = 1;
    return opened;
}

void WriteContentsRow(const std::vector<ParamDescriptor> &rows) {
    const QString &p = ProtocolPageStamp;
    QStringList lines = {QStringLiteral("<tr align=center><td align=left><A href=\".\\") + ProtocolFileNames[DataPage] +
                         '#' + p + QStringLiteral("\"><STRONG><SMALL>") + ProtocolEntryTitle +
                         QStringLiteral("</SMALL></STRONG></A></td>\n")};
    const bool quality = rows.size() > std::size_t(QualityRow) && rows[QualityRow].Settings->Analyse &&
                         rows[QualityRow].Result.Value != NoValue;
    lines << (quality
                  ? QStringLiteral("<td>") + FormatMargin(rows[QualityRow].Result.Value) + QStringLiteral(" дБ</td>")
                  : QStringLiteral("<td>-</td>"));
    const int verdict = rows.size() > std::size_t(ComplianceRow) ? rows[ComplianceRow].Result.Verdict : -1;
    if (verdict == ParamFailed)
        lines << QStringLiteral("<td bgcolor=\"lightpink\">") + LoadStr(37) + QStringLiteral("</td>");
    else if (verdict == ParamPassed)
        lines << QStringLiteral("<td>") + LoadStr(36) + QStringLiteral("</td>");
    else
        lines << QStringLiteral("<td>&nbsp</td>");
    lines << QStringLiteral("<td><A href=\".\\") + ProtocolFileNames[SettingsPage] + '#' + p + QStringLiteral("\">\n") +
                 QStringLiteral(
                     "<FONT COLOR=\"#78CEEB\"><SMALL><STRONG>Настройки</STRONG></SMALL></FONT></A></td></tr>\n");
    AppendToProtocolPage(ContentsPage, lines);
}

bool AddProtocolEntry(int remote, TProtocolSnapshot &holder, int scenarioRow, const QString &comment, bool peerLink) {
    if (holder.HasData == 0)
        return false;
    if (Stopping) {
        ShowProtocolFileFailure(QStringLiteral("Запись в протокол не произведена: измерение останавливается"));
        return false;
    }
    if (ProtocolClosing() || ProtocolHoldsTornEntry) {
        KeepPeerEntry(remote, holder, scenarioRow);
        return false;
    }
    if (!FileProtocolLeftOpen())
        return false;
    std::vector<ParamResult> results;
    TProtocolHeader header;
    if (!DecodeProtocolResults(holder.Results, header, results)) {
        DebugLog(QStringLiteral("Протокол: блок результатов (") + QString::number(holder.Results.size()) +
                 QStringLiteral(" байт) не принят"));
        holder.HasData = 0;
        holder.MasterDone = 0;
        holder.Results.clear();
        return false;
    }
    ProtocolHeader = header;
    if (peerLink)
        UnderRemoteControl = DeviceSettings->PeerConnectState > 0 ? 1 : 0;
    // The peer's block carries the peer's clock; the entry is stamped with this analyser's newest data as the
    // block came, which a question may have held since.
    const double time = remote ? (holder.Came > 0 ? std::min(LastDataTime, holder.Came) : LastDataTime) : header.Time;
    ProtocolConnName = ConnectionTypeNames.value(header.ConnectionType);
    ProtocolKindName = SignalKindName(header.Kind);
    const std::vector<ParamDescriptor> rows = ProtocolEntryRows(header.Kind, results);
    ProtocolStampText = StampText(time);
    SetEntryAnchor(QString(ProtocolStampText).replace(QLatin1Char(' '), QLatin1Char('_')) +
                       (remote ? QStringLiteral("REMOTE_R9") : QString()) + '_' + QString::number(InstanceNumber),
                   ProtocolState >= 1 ? ProtocolFilePaths[ContentsPage]
                                      : ProtocolWorkFolder() + PageName(QStringLiteral("cnt1_"), ""));
    ProtocolRateName = RateName(DeviceSettings->MaxFrequency);
    ProtocolEntryTitle = BuildEntryTitle(remote, scenarioRow, comment);
    ProtocolEntryLabel = (ProtocolStampText + comment).simplified();
    TProtocolEntryHold hold;
    TProtocolEntryWrite entry;
    const bool joins = ProtocolState >= 1;
    if (!joins && !StartProtocol(scenarioRow))
        return false;
    if (joins)
        ReopenContentsTable();
    WriteContentsRow(rows);
    WriteDataSection(holder, rows.data(), int(rows.size()), remote);
    WriteSettingsSection(remote);
    if (!entry.Write())
        return false; // taken back whole: the results stay ready for another try
    hold.Stands();
    holder.HasData = 0;
    holder.MasterDone = 0;
    return true;
}
