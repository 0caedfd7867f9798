/*
 * Writes a scenario run's summary into the open protocol: a row on the contents page that links to
 * a section on the data page, where a table copies the scenario window's grid, one line per grid
 * row. WriteScenarioSummary sets the stamp text, the anchor and the entry title first, because the
 * writers read the title it sets. The contents row is appended before the data section. Cell texts
 * are HTML-escaped from the window's grid, and each data row's link and flags come from the
 * scenario row one index below its grid row.
 */
#include "protocols/ScenarioSummary.h"

#include "chart/HtmlText.h"
#include "chartlib/Chartlib.h"
#include "platform/DateTime.h"
#include "protocols/Form_scn.h"
#include "protocols/ProtocolAnchors.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"
#include "protocols/ScenarClass.h"
#include "state/MainGlobals.h"

#include <QStringList>

namespace {

const QString Gainsboro = QStringLiteral("<td bgcolor=\"gainsboro\">&nbsp</td>\n");

QString Nobr(const QString &text) {
    return QStringLiteral("<NOBR>") + text + QStringLiteral("</NOBR>");
}

// A verdict of 0 gives the cell a light pink background; any other value leaves it plain.
QString VerdictCellStart(int verdict) {
    return verdict == 0 ? QStringLiteral("<td bgcolor=\"lightpink\"><NOBR>") : QStringLiteral("<td><NOBR>");
}

// The entry links to the data page at the ProtocolPageStamp anchor, and its lines end with a
// closing </table>.
void WriteSummaryContentsRow() {
    const QStringList lines = {
        QStringLiteral("<tr align=center bgcolor=\"gainsboro\"><td align=left><A href=\".\\") +
            ProtocolFileNames[DataPage] + u'#' + ProtocolPageStamp + QStringLiteral("\">"),
        QStringLiteral("<STRONG><SMALL>") + ProtocolEntryTitle + QStringLiteral("</SMALL></STRONG></A></td>\n"),
        QStringLiteral("<td>&nbsp</td><td>&nbsp</td><td>&nbsp</td></tr>"),
        QStringLiteral("</table>"),
    };
    AppendToProtocolPage(ContentsPage, lines);
}

// Grid row 0 holds the headers and the last grid row is the summary, so a data row at gridRow
// reads Rows[gridRow - 1]; for example, grid row 3 is Rows[2]. The summary row takes its verdicts
// from the window, and each data row takes them from its own NormOk or RemoteNormOk.
QString WriteScenarioTableRow(const TForm_Scenario &window, int gridRow) {
    const bool summary = gridRow == window.GridRowCount() - 1;
    const auto cell = [&window, gridRow](int column) { return HtmlEscaped(window.Cell(column, gridRow)); };
    QString line = QStringLiteral("<tr align=center><td align=left>") + cell(ColConfig) + QStringLiteral("</td>\n");
    // The summary row has no duration of its own, so its duration cell is greyed.
    line += summary ? Gainsboro : QStringLiteral("<td>") + cell(ColDuration) + QStringLiteral("</td>\n");
    line += QStringLiteral("<td>") + cell(ColState) + QStringLiteral("</td>\n");
    for (const bool local : {true, false}) {
        const QString text = cell(local ? ColResult : ColRemoteResult);
        if (summary) {
            if (text.isEmpty())
                line += QStringLiteral("<td>&nbsp</td>");
            else
                line += VerdictCellStart(local ? window.LocalVerdict : window.RemoteVerdict) + text +
                        QStringLiteral("</NOBR></td>\n");
            continue;
        }
        const ScenarioRow &row = CurrentScenario->Rows[std::size_t(gridRow - 1)];
        // A side whose flag is off is greyed. A flagged side with no result text gets an empty
        // cell; otherwise its text links to that side's data reference.
        if (!(local ? row.Prt : row.RemotePrt))
            line += Gainsboro;
        else if (text.isEmpty())
            line += QStringLiteral("<td>&nbsp</td>\n");
        else
            line += VerdictCellStart(local ? row.NormOk : row.RemoteNormOk) + QStringLiteral(" <A href=\"") +
                    FixedText(local ? row.M_Data : row.R_Data) + QStringLiteral("\">\n") + text +
                    QStringLiteral("</A></NOBR></td>\n");
    }
    return line + QStringLiteral("</tr>\n");
}

void WriteScenarioTable(const TForm_Scenario &window, QStringList &lines) {
    lines << QStringLiteral("<h5 align=center><FONT COLOR=\"#0000FF\">Результаты исполнения сценария  </FONT></h5>\n");
    lines << QStringLiteral("<table align=center border=\"1\" cellpadding=\"1\" width=\"100%\">\n");
    const auto th = [&window](int column) {
        return QStringLiteral("<TH>") + HtmlEscaped(window.Cell(column, 0)) + QStringLiteral("</TH>");
    };
    lines << QStringLiteral("<TR bgcolor=\"wheat\">") + th(ColConfig) + th(ColDuration) + th(ColState) + th(ColResult) +
                 QStringLiteral("<TH><NOBR>") + HtmlEscaped(window.Cell(ColRemoteResult, 0)) +
                 QStringLiteral("</NOBR></TH></TR>\n");
    // Starting at 1 skips the header row, whose texts have already been used as the column titles.
    for (int gridRow = 1; gridRow < window.GridRowCount(); ++gridRow)
        lines << WriteScenarioTableRow(window, gridRow);
    lines << QStringLiteral("</table>\n");
}

void WriteSummarySection(const TForm_Scenario &window) {
    // Under remote control with a non-empty remote scenario name, the header names that scenario
    // and its number. Otherwise it uses the local file's name without extension and its repeat
    // number.
    const bool remote = UnderRemoteControl == 1 && !RemoteScenarioName().isEmpty();
    const QString header =
        (remote ? ScenarioPassPart(RemoteScenarioName(), RemoteScenarioNumber())
                : ScenarioPassPart(FileNameWithoutExt(CurrentScenario->Name), CurrentScenario->RepeatNumber)) +
        ProtocolCommentField();
    QStringList lines = {QStringLiteral("<A NAME=\"") + ProtocolPageStamp + QStringLiteral("\"></A>\n"),
                         QStringLiteral("<H5 align=left><FONT COLOR=\"#0000FF\">") + ProtocolEntryTitle +
                             QStringLiteral(": ") + header + QStringLiteral("</FONT></H5>\n")};
    WriteScenarioTable(window, lines);
    AppendToProtocolPage(DataPage, lines);
}

} // namespace

void WriteScenarioSummary(const TForm_Scenario &window) {
    // Nothing is written without an open protocol (ProtocolState 1) or a current scenario, or
    // while the protocol holds a torn entry.
    if (ProtocolState != 1 || !CurrentScenario || ProtocolHoldsTornEntry)
        return;
    // Without measured data yet the summary is stamped with the present moment.
    const QDateTime moment = DateTimeToQDateTime(LastDataTime > 0 ? LastDataTime : Now());
    ProtocolStampText = moment.toString(QStringLiteral("dd.MM.yy hh:mm:ss "));
    // The anchor has the form dd.MM.yy_hh:mm:ss_ITOG_ followed by the instance number: the stamp's
    // trailing space becomes the underscore before ITOG_.
    SetEntryAnchor(QString(ProtocolStampText).replace(u' ', u'_') + QStringLiteral("ITOG_") +
                       QString::number(InstanceNumber),
                   ProtocolFilePaths[ContentsPage]);
    ProtocolEntryTitle = Nobr(ProtocolStampText) + u' ' + Nobr(QStringLiteral("Итог"));
    TProtocolEntryHold hold;
    TProtocolEntryWrite entry;
    WriteSummaryContentsRow();
    WriteSummarySection(window);
    // The hold is marked as standing only when the entry's write succeeds.
    if (entry.Write())
        hold.Stands();
}
