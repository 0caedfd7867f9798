#include "protocols/ScenarioProtocolView.h"

#include "chartlib/Chartlib.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioFiles.h"
#include "protocols/ScenarioRunState.h"
#include "state/MainGlobals.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

namespace {

QString PageUrl(const QString &folder, const QString &reference) {
    const qsizetype hash = reference.indexOf(u'#');
    QUrl url = QUrl::fromLocalFile(folder + (hash < 0 ? reference : reference.left(hash)));
    if (hash >= 0)
        url.setFragment(reference.mid(hash + 1));
    return url.toString(QUrl::FullyEncoded);
}

// A folder only this user can enter, kept while the program runs (the browser reads the page later), so
// that nobody else can put a file or a link where the page goes. A browser still showing a page when the
// program ends keeps it: its reload must find the page.
class PageFolderOfRun {
public:
    ~PageFolderOfRun() { folder_.setAutoRemove(!DesktopLaunchersLeftRunning()); }
    const QTemporaryDir &Folder() const { return folder_; }

private:
    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/r9-scenario-XXXXXX")};
};

const QTemporaryDir &PageFolder() {
    static PageFolderOfRun folder;
    return folder.Folder();
}

// Each frameset its own page, numbered as first shown: a browser tab opened for one row still shows that
// row after a reload, whatever is shown next.
QString PageFor(const QByteArray &frameset) {
    static QHash<QByteArray, int> numbers;
    const int number = numbers.value(frameset, int(numbers.size()) + 1);
    numbers.insert(frameset, number);
    return PageFolder().filePath(QStringLiteral("R9_scenario_protocol_") + QString::number(InstanceNumber) + u'_' +
                                 QString::number(number) + QStringLiteral(".html"));
}

void CannotShow(const QString &page) {
    ShowMessage({QStringLiteral("Не удалось открыть страницу протокола ") + page, QStringLiteral("Ошибка!"),
                 MsgIcon::Error, MsgButtons::Ok});
}

} // namespace

QString ScenarioProtocolBase() {
    // A run or series keeps its pages in the work folder, between its runs too, until it is filed.
    if (ProtocolState == 1 || ScenarioRunState().RunProtocolsUnfiled)
        return ProtocolWorkFolder();
    const auto &link = ScenarioProtocolLinks().DirReport;
    const QString *dirReport = link ? link() : nullptr;
    QString folder = dirReport ? QString(*dirReport).replace(u'\\', u'/') : QString();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QByteArray RowProtocolFrameset(const QString &folder, const QString &listReference, const QString &dataReference) {
    return ToCp1251(QStringLiteral("<HTML><HEAD><TITLE>Протокол</TITLE>\n"
                                   "<META content=\"text/html; charset=windows-1251\" http-equiv=Content-Type></HEAD>\n"
                                   "<FRAMESET cols=25%,*>\n<FRAME src=\"") +
                    PageUrl(folder, listReference) + QStringLiteral("\" NAME=\"Frame1\">\n<FRAME src=\"") +
                    PageUrl(folder, dataReference) + QStringLiteral("\" NAME=\"Frame2\"></FRAMESET>\n</HTML>\n"));
}

void ShowProtocol(const TScenarClass &scenario, const QString &listReference, const QString &dataReference,
                  const DesktopOpener &open) {
    if (scenario.Name.isEmpty()) {
        ShowMessage(
            {QStringLiteral("Не задано имя сценария!"), QStringLiteral("Ошибка!"), MsgIcon::Error, MsgButtons::Ok});
        return;
    }
    const QByteArray frameset = RowProtocolFrameset(ScenarioProtocolBase(), listReference, dataReference);
    const QString page = PageFor(frameset);
    if (!PageFolder().isValid() || !WriteFileAtomically(page, frameset)) {
        CannotShow(page);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(page);
    const auto failed = [page] { CannotShow(page); };
    if (open)
        open(url, failed);
    else
        OpenWithDesktop(url, failed);
}
