// A program that shows a scenario row's protocol page with the desktop's launcher and ends while the
// launcher still waits for its browser: what a user does who closes the program with the page still open.
// Prints every message the program would have shown. Argument: the scenario file's name.
#include "support/SanitizerOptions.h"

#include "platform/MessageService.h"
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioProtocolView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <cstdio>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SetMessageBoxHandler([](const MessageRequest &request) {
        std::printf("message: %s\n", request.text.toUtf8().constData());
        std::fflush(stdout);
        return int(IdOk);
    });
    TScenarClass scenario;
    scenario.Name = QString::fromLocal8Bit(argv[1]);
    ShowProtocol(scenario, QStringLiteral("cnt0_1.html#a"), QStringLiteral("data_1.html#a"), {});
    const QDeadlineTimer deadline(60000);
    const auto running = [] {
        const auto *launcher = qApp->findChild<QProcess *>(QStringLiteral("DesktopLauncher"));
        return launcher && launcher->state() == QProcess::Running;
    };
    while (!running() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return running() ? 0 : 3;
}
