#pragma once

// The questions a user meets through the main window's own roads while something runs, each held open while the
// test lets the run's next events fall due, and declined so that the run goes on.

#include "support/ModalUser.h"

#include "platform/MessageService.h"
#include "platform/ModalQuestion.h"
#include "platform/StringTable.h"
#include "protocols/Form_cmt.h"
#include "shell/FileChoice.h"
#include "shell/Main.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSet>
#include <QTest>

#include <functional>
#include <ostream>
#include <utility>

#include <gtest/gtest.h>

// How the user meets a question, each answered so that the run goes on.
enum class QuestionRoad { Stop, StopInItsBox, Exit, Load, Save, Comment, Refusal };

struct HeldQuestion {
    const char *name;
    QuestionRoad ask;
};

inline std::ostream &operator<<(std::ostream &out, const HeldQuestion &c) {
    return out << c.name;
}

// The windows of the program on the screen, the question's own aside.
inline QSet<QWidget *> WindowsShown() {
    QSet<QWidget *> shown;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != QApplication::activeModalWidget())
            shown.insert(window);
    return shown;
}

// A fixture of the main window (with `dir`, `messages` and `answer`) whose user meets the questions: message boxes
// and file dialogs are answered by the test, the question's own declined.
template <class Fixture> class QuestionUser : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        SetMessageBoxHandler([this](const MessageRequest &request) {
            this->messages.push_back(request);
            if (onMessage)
                onMessage(request);
            if (questionText_.isEmpty() || !request.text.startsWith(questionText_))
                return this->answer;
            Asked();
            return questionAnswer_;
        });
        SetFileChoiceHandler([this](const TFileChoice &) {
            if (fileAnswer_.isEmpty())
                Asked();
            return fileAnswer_;
        });
    }
    void TearDown() override {
        SetFileChoiceHandler({});
        Fixture::TearDown();
    }

    // The user meets the question by its road; while it is open, `whileAsked` runs. True once it was asked.
    bool AskAndDecline(TMainForm &form, QuestionRoad ask, const std::function<void()> &whileAsked) {
        whileAsked_ = whileAsked;
        asked_ = 0;
        questionText_.clear();
        fileAnswer_.clear();
        const auto item = [&form](const char *name) { return form.findChild<QAction *>(QLatin1String(name)); };
        switch (ask) {
        case QuestionRoad::Stop:
            questionText_ = LoadStr(153);
            questionAnswer_ = IdNo;
            form.Button_Break->click();
            break;
        case QuestionRoad::StopInItsBox: {
            // The real box, its No pressed with the mouse.
            SetMessageBoxHandler({});
            ModalUser<QMessageBox> user([this](QMessageBox &box) {
                Asked();
                QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
            });
            form.Button_Break->click();
            SetMessageBoxHandler([this](const MessageRequest &request) {
                this->messages.push_back(request);
                return this->answer;
            });
            break;
        }
        case QuestionRoad::Exit:
            questionText_ = LoadStr(126);
            questionAnswer_ = IdNo;
            form.close();
            break;
        case QuestionRoad::Load:
            item("N_LoadConfig")->trigger();
            break;
        case QuestionRoad::Save:
            item("N_SaveConfig")->trigger();
            break;
        case QuestionRoad::Comment: {
            // The real dialog, its Cancel pressed with the mouse.
            const auto answerer = std::exchange(CommentDialogAnswer, {});
            ModalUser<TForm_Cmt> user([this](TForm_Cmt &dialog) {
                Asked();
                QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
            });
            form.Button_Protocol->click();
            CommentDialogAnswer = answerer;
            break;
        }
        case QuestionRoad::Refusal: {
            // A configuration saved under a name whose folder is a file is refused with a box.
            const QString file = this->dir.path(QStringLiteral("Config/a file"));
            QDir().mkpath(this->dir.path(QStringLiteral("Config")));
            QFile(file).open(QIODevice::WriteOnly);
            fileAnswer_ = file + QStringLiteral("/refused.cfg");
            questionText_ = LoadStr(413);
            questionAnswer_ = IdOk;
            item("N_SaveConfig")->trigger();
            break;
        }
        }
        return asked_ == 1;
    }

    // Sees each message as it is shown, the question's own among them.
    std::function<void(const MessageRequest &)> onMessage;

private:
    // Inside the question: the windows shown when it opened stay the only ones.
    void Asked() {
        ++asked_;
        EXPECT_TRUE(ModalQuestionOpen());
        const QSet<QWidget *> before = WindowsShown();
        if (whileAsked_)
            whileAsked_();
        const QSet<QWidget *> opened = WindowsShown() - before;
        EXPECT_TRUE(opened.isEmpty()) << "a window opened over the question: "
                                      << (*opened.begin())->windowTitle().toStdString();
    }

    std::function<void()> whileAsked_;
    int asked_ = 0;
    QString questionText_;
    int questionAnswer_ = IdNo;
    QString fileAnswer_;
};
