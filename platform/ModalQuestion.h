#pragma once

#include <QObject>

#include <functional>

// Whether the program is asking the user something: a message box, a dialog, a file dialog or any other
// modal window of the program is open. While one is, what runs waits at its step (a scenario's row, a
// master's step, a selective run's pass, the automatic protocol's entry, a stop a fault asked for) and
// nothing opens over the question, so that the answer meets the state it was asked in and every button
// shown can be pressed.
bool ModalQuestionOpen();

// A question of Qt's modal stack ends without telling anyone: what waits for the answer looks for its end at
// this pace.
inline constexpr int QuestionLookMs = 50;

// Makes run time (RunTime.h) stand while the user is asked: watches Qt's modal windows come and go, and tells run
// time how to look. The first look at a question does it once the application exists; the main window does it at
// its start, before anything is asked.
void WatchQuestions();

// Held for as long as a question is asked that is no modal window of Qt's: a message that a handler
// answers in place of its box, a file dialog answered by a stand-in. Nested holds count.
class TModalQuestion {
public:
    TModalQuestion();
    ~TModalQuestion();
    TModalQuestion(const TModalQuestion &) = delete;
    TModalQuestion &operator=(const TModalQuestion &) = delete;
};

// What an event brings while the user is asked (a peer's message, the instrument's report) is done once
// the last question is answered, in the order the events came: `action` runs at once when no question is
// open and nothing else waits, otherwise it is kept, with the moment it came, which EventTime (EventTime.h)
// answers while it runs. It is dropped when `context` is gone by then.
void AfterQuestions(QObject *context, std::function<void()> action);

// Whether anything waits for the user's answer: a question is open, or what came while one was open has not
// been done yet. A step that must follow what came (the stop a fault asked for, after the fault's box) waits
// as long.
bool AnswerAwaited();
