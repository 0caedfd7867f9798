#include "platform/DesktopOpen.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Launchers let go at the application's end. They are never destroyed: destroying a QProcess kills its
// process, and this one shows the user a page.
std::vector<QProcess *> &LeftRunning() {
    static auto *launchers = new std::vector<QProcess *>;
    return *launchers;
}

// The application is going: its children are destroyed next, and with them a waiting launcher.
void LetGo(QProcess *launcher) {
    if (launcher->state() == QProcess::NotRunning)
        return;
    launcher->disconnect();
    launcher->setParent(nullptr);
    LeftRunning().push_back(launcher);
}

} // namespace

void OpenWithDesktop(const QUrl &url, std::function<void()> failed) {
    QCoreApplication *application = QCoreApplication::instance();
    auto *launcher = new QProcess(application);
    launcher->setObjectName(QStringLiteral("DesktopLauncher"));
    launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    const auto report = std::make_shared<std::function<void()>>(std::move(failed));
    const auto end = [launcher, report](bool opened) {
        const std::function<void()> failure = std::exchange(*report, {});
        launcher->deleteLater();
        if (!opened && failure)
            failure();
    };
    QObject::connect(launcher, &QProcess::errorOccurred, launcher, [end](QProcess::ProcessError error) {
        // A crash is reported by `finished` as well.
        if (error == QProcess::FailedToStart)
            end(false);
    });
    QObject::connect(launcher, &QProcess::finished, launcher, [end](int code, QProcess::ExitStatus status) {
        end(status == QProcess::NormalExit && code == 0);
    });
    // The application's `destroyed` comes before its children are destroyed.
    if (application)
        QObject::connect(application, &QObject::destroyed, launcher, [launcher] { LetGo(launcher); });
    launcher->start(QStringLiteral("xdg-open"),
                    {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
}

bool DesktopLaunchersLeftRunning() {
    return !LeftRunning().empty();
}
