/*
 * Routes the chart windows' save, print and colour questions either to answers installed through
 * SetChartDialogs or to Qt's own dialogs. It also holds the Pause handler. Each Ask function calls
 * the matching Dialogs member when it is set, and the Qt dialog otherwise. AskSaveFileName repeats
 * the save question until the user cancels, picks a new file, or agrees to overwrite. TPauseScope
 * presses Pause through the installed handler on construction and releases it on destruction.
 */
#include "chart/ChartlibChartDialogs.h"

#include "chart/ChartlibChart.h"

#include "controls/FileDialogs.h"
#include "platform/DiskPath.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

namespace {

TChartDialogs Dialogs;
std::function<void(bool)> PauseHandler;

// Overwriting is asked by the program's own question, with its own texts.
QString QtSaveFileName(QWidget *owner, const TSaveDialogRequest &request) {
    // The dialog opens on the proposed file name inside the request's folder.
    const QString start = PathInFolder(request.folder, request.fileName);
    // Filters are joined with ";;", the separator Qt's file dialogs split on.
    return ChooseSaveFile(owner, request.title, start, request.filters.join(QStringLiteral(";;")),
                          request.defaultSuffix, false);
}

bool QtPrinter(QWidget *owner, QPrinter &printer) {
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

QColor QtColor(QWidget *owner, const QColor &initial) {
    return QColorDialog::getColor(initial, owner);
}

QString AskSaveFileNameOnce(QWidget *owner, const TSaveDialogRequest &request) {
    return Dialogs.askSaveFileName ? Dialogs.askSaveFileName(owner, request) : QtSaveFileName(owner, request);
}

bool AskOverwrite(const QString &fileName) {
    // String table texts 174 and 175 surround the quoted file name; text 7 is the caption.
    const QString text = LoadStr(174) + QStringLiteral(" '") + fileName + QStringLiteral("' ") + LoadStr(175);
    return ShowMessage({text, LoadStr(7), MsgIcon::Warning, MsgButtons::YesNo}) == IdYes;
}

} // namespace

void SetChartDialogs(TChartDialogs dialogs) {
    // All three members are replaced together; a member left empty falls back to Qt's dialog.
    Dialogs = std::move(dialogs);
}

bool AskPrinter(QWidget *owner, QPrinter &printer) {
    return Dialogs.askPrinter ? Dialogs.askPrinter(owner, printer) : QtPrinter(owner, printer);
}

QColor AskColor(QWidget *owner, const QColor &initial) {
    return Dialogs.askColor ? Dialogs.askColor(owner, initial) : QtColor(owner, initial);
}

QStringList DialogFilters(const QString &filter) {
    // The description may carry its own "(pattern)"; Qt reads the pattern from the last parentheses, so
    // the description keeps its words and the pattern of the pair is put there.
    static const QRegularExpression trailingPattern(QStringLiteral("\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in description/pattern pairs, and a trailing description without a pattern is
    // dropped. For example, "Text (*.txt)|*.txt|All|*.*" gives "Text (*.txt)" and "All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = QString(parts[i]).remove(trailingPattern).trimmed();
        const QString pattern = parts[i + 1].trimmed();
        if (pattern.isEmpty())
            continue;
        // An empty description leaves just "(pattern)".
        filters << (description.isEmpty() ? QString() : description + QLatin1Char(' ')) + QLatin1Char('(') + pattern +
                       QLatin1Char(')');
    }
    return filters;
}

QString CaptionFileName(const QWidget *window) {
    // A null window yields an empty name.
    QString name = window ? window->windowTitle() : QString();
    for (const QChar c : {u',', u'.', u':', u'/'})
        name.replace(c, QLatin1Char('_'));
    return name;
}

QString AskSaveFileName(QWidget *owner, const TSaveDialogRequest &request) {
    for (;;) {
        // Each declined overwrite opens the save dialog again.
        const QString fileName = AskSaveFileNameOnce(owner, request);
        if (fileName.isEmpty())
            return {};
        if (!QFileInfo::exists(fileName) || AskOverwrite(fileName))
            return fileName;
    }
}

void SetPauseHandler(std::function<void(bool on)> handler) {
    PauseHandler = std::move(handler);
}

TPauseScope::TPauseScope() {
    // Without an installed handler, construction and destruction do nothing.
    if (PauseHandler)
        PauseHandler(true);
}

TPauseScope::~TPauseScope() {
    if (PauseHandler)
        PauseHandler(false);
}
