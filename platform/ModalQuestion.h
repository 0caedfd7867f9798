#pragma once

// Whether the program is asking the user something: a message box, a dialog, a file dialog or any other
// modal window of the program is open. Work that comes due on its own time (an auto-repeat series' next
// run) holds while one is, so that the answer meets the state it was asked in.
bool ModalQuestionOpen();

// Held for as long as a question is asked that is no modal window of Qt's: a message that a handler
// answers in place of its box, a file dialog answered by a stand-in. Nested holds count.
class TModalQuestion {
public:
    TModalQuestion();
    ~TModalQuestion();
    TModalQuestion(const TModalQuestion &) = delete;
    TModalQuestion &operator=(const TModalQuestion &) = delete;
};
