#include "platform/DesktopOpen.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>
#include <utility>

void OpenWithDesktop(const QUrl &url, std::function<void()> failed) {
    auto *launcher = new QProcess(QCoreApplication::instance());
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
    launcher->start(QStringLiteral("xdg-open"),
                    {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
}
