/*
 * Checks the help window: each link label opens the first manual in the Help folder that matches
 * its file mask, a missing manual is warned about with its full pattern, and a manual the desktop
 * cannot open is reported. It also checks the labels' captions and their hover colours. The
 * fixture swaps the form's file opener for a recorder and collects every message box, so nothing
 * is launched or shown. Tests that need manuals copy the fixture files into a temporary program
 * folder first.
 */
#include "shell/Formhelp.h"

#include "platform/MessageService.h"
#include "support/Fixtures.h"
#include "support/TempProgramDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include <vector>

namespace {

// Stands in for the desktop's handler of file addresses; while `fails` it cannot open them.
struct OpenedFiles {
    std::vector<QString> paths;
    // When set, the recorder calls the failure callback after recording the path.
    bool fails = false;
};

class FormHelpTest : public testing::Test {
protected:
    void SetUp() override {
        // Every request is recorded as a local path, so a test can see which manual would open
        // without starting a viewer.
        form.OpenFile = [this](const QUrl &url, const std::function<void()> &failed) {
            opened.paths.push_back(url.toLocalFile());
            if (opened.fails)
                failed();
        };
        // Each box is recorded and answered OK at once, so none waits for a user.
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages.push_back(request);
            return int(IdOk);
        });
    }
    // Clearing the handler keeps the collector, which points into this fixture, from outliving it.
    void TearDown() override { SetMessageBoxHandler(nullptr); }

    // The fixture's manuals in Help, and a folder whose name matches the mask of the verification
    // method and sorts before its manual.
    void FillHelpFolder() {
        // `mkpath` makes a directory, so this name ends in `.pdf` but is not a file.
        ASSERT_TRUE(QDir().mkpath(program.path("Help/r9mp+old.pdf")));
        const QDir fixtures(FixturePath(QStringLiteral("shell/help")));
        // An ASSERT in a helper returns only from the helper; the test body goes on after a failed
        // copy.
        for (const QString &name : fixtures.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(fixtures.filePath(name), program.path("Help/" + name)));
    }

    QLabel *Link(const char *name) { return form.findChild<QLabel *>(QLatin1String(name)); }

    TempProgramDir program;
    OpenedFiles opened;
    std::vector<MessageRequest> messages;
    // Members are destroyed in reverse order, so the form goes before the message list and the
    // program folder.
    TForm_Help form;
};

TEST_F(FormHelpTest, OpensTheFirstManualInNameOrderWhateverTheCase) {
    FillHelpFolder();
    const struct {
        const char *link;
        const char *file;
    } cases[] = {
        {"Label1", "R9_307_RE1_2014.PDF"}, // found only without regard to case
        {"Label2", "r9_307_re2a.pdf"},     // R9_307_RE2B.PDF comes first when case counts
        {"Label9", "r9mp-2013.pdf"},       // a folder that matches is no manual
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        opened.paths.clear();
        // One handler serves every link; it is given the label that was clicked.
        form.Label1Click(Link(c.link));
        // Exactly one open request per click, even when several files match.
        ASSERT_EQ(opened.paths.size(), 1u);
        EXPECT_EQ(opened.paths[0], program.path("Help/") + c.file);
    }
    // None of the cases should raise a box.
    EXPECT_TRUE(messages.empty());
}

// A manual found but not opened by the desktop (no program for PDF files) is reported, not left to the
// error stream.
TEST_F(FormHelpTest, AManualTheDesktopDoesNotOpenIsReported) {
    FillHelpFolder();
    // The desktop is made to fail, so the found manual cannot open and must be reported.
    opened.fails = true;
    form.Label1Click(Link("Label2"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Не удалось открыть файл документации " + program.path("Help/r9_307_re2a.pdf"));
    EXPECT_EQ(messages[0].caption, "Внимание!");
}

TEST_F(FormHelpTest, WarnsWithTheFullPatternOfAMissingManual) {
    FillHelpFolder();
    const struct {
        const char *link;
        const char *mask;
    } cases[] = {
        {"Label1", nullptr},
        {"Label2", nullptr},
        {"Label8", "r9_307_re3*.pdf"},
        {"Label5", "r9_307_re4*.pdf"},
        {"Label6", "r9_307_re5*.pdf"},
        {"Label7", "r9_307_re6*.pdf"},
        {"Label11", "r9_307_re7*.pdf"},
        {"Label9", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        messages.clear();
        opened.paths.clear();
        form.Label1Click(Link(c.link));
        // A null mask marks a manual that is present, so no warning is expected.
        if (!c.mask) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        EXPECT_TRUE(opened.paths.empty());
        ASSERT_EQ(messages.size(), 1u);
        // The pattern is the link's mask inside the program's Help folder.
        EXPECT_EQ(messages[0].text, "Файл документации " + program.path("Help/") + c.mask + " не найден!");
        EXPECT_EQ(messages[0].caption, "Внимание!");
        EXPECT_EQ(messages[0].icon, MsgIcon::Warning);
    }
}

// No Help folder is made here. Only the end of the text is compared, since the program folder's
// path comes before it.
TEST_F(FormHelpTest, EveryLinkHasItsOwnPatternWhenThereIsNoHelpFolder) {
    const struct {
        const char *link;
        const char *mask;
    } cases[] = {
        {"Label1", "r9_307_re1*.pdf"},  {"Label2", "r9_307_re2*.pdf"}, {"Label8", "r9_307_re3*.pdf"},
        {"Label5", "r9_307_re4*.pdf"},  {"Label6", "r9_307_re5*.pdf"}, {"Label7", "r9_307_re6*.pdf"},
        {"Label11", "r9_307_re7*.pdf"}, {"Label9", "r9mp*.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        messages.clear();
        form.Label1Click(Link(c.link));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral("/Help/") + c.mask + " не найден!"))
            << messages[0].text.toStdString();
    }
    EXPECT_TRUE(opened.paths.empty());
}

TEST_F(FormHelpTest, ShowsTheEightManualsByTheirCaptions) {
    EXPECT_EQ(form.windowTitle(), "Содержание");
    EXPECT_EQ(form.Label1->text(), "> Часть 1. Основные характеристики");
    EXPECT_EQ(form.Label5->text(), "> Часть 4. Абонентские цифровые линии с медными жилами.\n"
                                   "   Требования, параметры и технология измерений xDSL\\ГодностьПары");
    EXPECT_EQ(form.Label9->text(), "> Методика поверки");
    // The eight labels are the only labels in the window.
    EXPECT_EQ(form.findChildren<QLabel *>().size(), 8);
}

QColor TextColour(const QLabel *label) {
    // The hover state is read back as the label's text colour.
    return label->palette().color(QPalette::WindowText);
}

TEST_F(FormHelpTest, TheLinkUnderTheMouseIsRedAndTheOthersBlack) {
    const QList<QLabel *> links = form.findChildren<QLabel *>();
    // The label passed to the handler is the one highlighted.
    form.Label1MouseMove(form.Label6);
    for (QLabel *label : links)
        EXPECT_EQ(TextColour(label), label == form.Label6 ? QColor(Qt::red) : QColor(Qt::black))
            << label->objectName().toStdString();

    // The events of the labels and of the window reach the handlers.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // `sendEvent` delivers the event at once, so the colours can be checked right after.
    QApplication::sendEvent(form.Label11, &move);
    EXPECT_EQ(TextColour(form.Label11), QColor(Qt::red));
    EXPECT_EQ(TextColour(form.Label6), QColor(Qt::black));
    // A move over the window itself, off every label, turns all the links back to black.
    QApplication::sendEvent(&form, &move);
    for (QLabel *label : links)
        EXPECT_EQ(TextColour(label), QColor(Qt::black)) << label->objectName().toStdString();
}

TEST_F(FormHelpTest, AClickOnALinkOpensItsManual) {
    FillHelpFolder();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // A press followed by a release on the label is what opens its manual.
    QApplication::sendEvent(form.Label2, &press);
    QApplication::sendEvent(form.Label2, &release);
    ASSERT_EQ(opened.paths.size(), 1u);
    EXPECT_EQ(opened.paths[0], program.path("Help/r9_307_re2a.pdf"));
}

} // namespace
