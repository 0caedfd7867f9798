#include "platform/MessageService.h"

#include "platform/FileErrorText.h"
#include "platform/FileFailure.h"
#include "platform/HeldDeletions.h"
#include "platform/ModalQuestion.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QTextBoundaryFinder>
#include <QThread>

#include <array>
#include <cstdio>
#include <utility>

namespace {

// The file failures of the layers below are shown as every message: a warning box, or while batch control
// runs a line of the batch log under the files' source (a failed file is no reason to end a batch run).
[[maybe_unused]] const bool FileFailuresShown = [] {
    SetFileFailureTeller([](const QString &text, const QString &fileName, int error) {
        MessageRequest request{text + QLatin1Char(' ') + fileName, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok};
        request.batchLogSource = 1;
        AddFileErrorCause(request, error);
        ShowMessage(request);
    });
    return true;
}();

BatchMessageSink batchSink;
MessageBoxHandler boxHandler;

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    MsgResult answer;
};

constexpr std::array<ButtonAnswer, 7> kButtonAnswers = {{
    {QMessageBox::Ok, IdOk},
    {QMessageBox::Cancel, IdCancel},
    {QMessageBox::Abort, IdAbort},
    {QMessageBox::Retry, IdRetry},
    {QMessageBox::Ignore, IdIgnore},
    {QMessageBox::Yes, IdYes},
    {QMessageBox::No, IdNo},
}};

struct ButtonSet {
    MsgButtons buttons;
    QMessageBox::StandardButtons shown;
    QMessageBox::StandardButton first;  // the default button
    QMessageBox::StandardButton escape; // the answer when the box is closed without a button
};

constexpr std::array<ButtonSet, 6> kButtonSets = {{
    {MsgButtons::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
    {MsgButtons::OkCancel, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel},
    {MsgButtons::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No},
    {MsgButtons::YesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
     QMessageBox::Cancel},
    {MsgButtons::RetryCancel, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::Cancel},
    {MsgButtons::AbortRetryIgnore, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort,
     QMessageBox::Abort},
}};

const ButtonSet &SetOf(MsgButtons buttons) {
    for (const ButtonSet &set : kButtonSets)
        if (set.buttons == buttons)
            return set;
    return kButtonSets[0];
}

QMessageBox::Icon IconOf(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::Warning;
}

MsgResult AnswerOf(QMessageBox::StandardButton button) {
    for (const ButtonAnswer &b : kButtonAnswers)
        if (b.button == button)
            return b.answer;
    return IdCancel;
}

// A window shown above all others (the scenario's pause window) would cover a box that opens at the same
// spot, and the question it waits on could not be answered: the box then belongs to that window and stays
// on top as well, so that it comes up above it.
QWidget *StaysOnTopWindow() {
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if ((type == Qt::Window || type == Qt::Dialog) && window->isVisible() && !window->isMinimized() &&
            window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return window;
    }
    return nullptr;
}

// Qt's box breaks its lines between words only: a long name without spaces (a file's, a folder's) makes it
// as wide as the screen and is still cut at the screen's edge. A run longer than LongRun characters, wider
// than the box's usual width may hold, gets a zero-width space after every BreakEvery characters, where
// the line may break; a shorter run is left as it is.
constexpr int LongRun = 40;
constexpr int BreakEvery = 24;
constexpr QChar BreakMark(0x200B);

QString Breakable(const QString &text) {
    QString shown;
    shown.reserve(text.size() + text.size() / BreakEvery);
    QStringList run; // the characters since the last break
    const auto flush = [&] {
        for (qsizetype i = 0; i < run.size(); ++i)
            shown += (run.size() > LongRun && i > 0 && i % BreakEvery == 0 ? QString(BreakMark) : QString()) + run[i];
        run.clear();
    };
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0, end = characters.toNextBoundary(); end > 0;
         start = end, end = characters.toNextBoundary()) {
        run << text.mid(start, end - start);
        // A space or a line's end is a break already, and so is the '/' between a path's folders.
        if (const QChar first = text.at(start); first.isSpace() || first == u'/')
            flush();
    }
    flush();
    return shown;
}

int ShowBox(const MessageRequest &request) {
    const ButtonSet &set = SetOf(request.buttons);
    QWidget *onTop = StaysOnTopWindow();
    const QString text = BoxText(request);
    const QString shown = Breakable(text);
    QMessageBox box(IconOf(request.icon), request.caption, shown, set.shown,
                    onTop ? onTop : QApplication::activeWindow());
    // Where the style lets the text be selected, a name copied from it would carry the marks: a text with
    // marks is read, not copied.
    if (shown != text)
        box.setTextInteractionFlags(box.textInteractionFlags() &
                                    ~(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
    box.setWindowModality(Qt::ApplicationModal);
    // After the modality, which sets the window's flags anew.
    if (onTop)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The first button is the default one, as on the platform the messages were written for.
    box.setDefaultButton(set.first);
    box.setEscapeButton(set.escape);
    // The handler that asks is on the stack below the box's own loop.
    {
        const HeldDeletions held;
        box.exec();
    }
    QAbstractButton *pressed = box.clickedButton();
    return AnswerOf(pressed ? box.standardButton(pressed) : set.escape);
}

} // namespace

int ShowMessage(const MessageRequest &request) {
    // The sink, the handler and the box all belong to the main thread.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        int answer = IdCancel;
        QMetaObject::invokeMethod(
            app, [&] { answer = ShowMessage(request); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    if (batchSink)
        return batchSink(request);
    // Whoever answers, the user is asked until the answer is given.
    const TModalQuestion asking;
    if (boxHandler) {
        // The handler stands for the box: it sees what the box would show.
        MessageRequest shown = request;
        shown.text = BoxText(request);
        shown.lines.clear();
        return boxHandler(shown);
    }
    if (!qobject_cast<QApplication *>(app)) {
        // No window system to ask: the text goes to the error output and the default button answers.
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(request.caption), qUtf8Printable(BoxText(request)));
        return AnswerOf(SetOf(request.buttons).first);
    }
    return ShowBox(request);
}

void ShowMessageAfterQuestions(QObject *context, MessageRequest request) {
    AfterQuestions(context, [request = std::move(request)] { ShowMessage(request); });
}

QString BoxText(const MessageRequest &request) {
    QStringList all = request.lines;
    all.prepend(request.text);
    return all.join(u'\n');
}

void AddFileErrorCause(MessageRequest &request, int error) {
    if (const QString cause = FileErrorText(error); !cause.isEmpty())
        request.lines << cause;
}

void ShowIniFailure(const QString &text, int error) {
    MessageRequest request{text, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok};
    AddFileErrorCause(request, error);
    ShowMessage(request);
}

void SetBatchMessageSink(BatchMessageSink sink) {
    batchSink = std::move(sink);
}

bool BatchMessagesDiverted() {
    return static_cast<bool>(batchSink);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    boxHandler = std::move(handler);
}
