/*
 * Drives the window placement store end to end against an R9.ini in a temporary program folder.
 * Each test builds a window, points a TFormStorage or TFormPlacement at the file and a section,
 * and shows the window so the store restores. It then closes the window so the store saves, and
 * reads the file back through TIniFile or compares its bytes. The PlacementStore fixture owns the
 * folder and clears the global message box handler after each test. MdiWindows sets up a main
 * window with an MDI area for the sub-window cases, and the last tests check the free helpers:
 * rectangle fitting, quoted INI values, default names and INI links.
 */
#include "controls/Placemnt.h"
#include "controls/Apputils.h"
#include "controls/WindowPlacement.h"
#include "platform/FileErrorText.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "support/TempProgramDir.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include "support/Fixtures.h"

namespace {

// The section name is Cyrillic, so every file written with it checks that the store handles
// non-Latin section names in the file's encoding.
const QString kSection = QStringLiteral("Главное окно R9");

// A fixture under controls/ that cannot be opened comes back as an empty array rather than a
// failure, so callers that need its content assert it is non-empty.
QByteArray Fixture(const char *name) {
    QFile file(FixturePath(QStringLiteral("controls/") + QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns test text written with \n into the program's file form: CRLF line ends, encoded by
// ToCp1251. The copy is needed because QString::replace works in place and text is const.
QByteArray Crlf(const QString &text) {
    QString lines = text;
    return ToCp1251(lines.replace(u'\n', QStringLiteral("\r\n")));
}

// A window like the program's main window, as far as the store is concerned: a few components whose
// properties are listed, a known geometry, a Cyrillic section name.
struct TestWindow {
    // The form starts at 100,120 with size 300x200, so a save writes NormPos=100,120,400,320
    // (left, top, right, bottom). Memo1 starts 120 wide and the tab control starts on its second
    // page; tests use these as the values left when nothing is restored.
    explicit TestWindow(const QString &iniFileName) : form(std::make_unique<QWidget>()) {
        form->setGeometry(100, 120, 300, 200);
        auto *memo = new QWidget(form.get());
        memo->setObjectName(QStringLiteral("Memo1"));
        memo->setGeometry(0, 0, 120, 50);
        pages = new QTabWidget(form.get());
        pages->setObjectName(QStringLiteral("PageControl1"));
        for (const char *name : {"TabSheet1", "TabSheet2"}) {
            auto *page = new QWidget;
            page->setObjectName(QString::fromLatin1(name));
            pages->addTab(page, QString::fromLatin1(name));
        }
        pages->setCurrentIndex(1);
        auto *toolBar = new QToolBar(form.get());
        toolBar->setObjectName(QStringLiteral("ToolBar_Menu"));
        menu = new QMenu(form.get());
        menu->setObjectName(QStringLiteral("Menu_Result"));
        menu->setProperty("Tag", 3);

        // The store gets its file, section and properties before the form is ever shown, since the
        // first show is what restores from the section.
        storage = new TFormStorage(form.get());
        storage->SetIniFileName(iniFileName);
        storage->SetIniSection(kSection);
        // Each "Component.Property" entry is kept under the key Component_Property, as the tests
        // read Memo1_Width and Menu_Result_Tag. Menu_Result.Tag is the dynamic property set just
        // above.
        storage->SetStoredProps({"Memo1.Width", "PageControl1.ActivePage", "ToolBar_Menu.Visible", "Menu_Result.Tag"});
    }

    // close() returns true only when the close was accepted; a failed ASSERT here ends only this
    // helper, not the calling test.
    void ShowAndClose() {
        form->show();
        ASSERT_TRUE(form->close());
    }

    // Memo1, the tab control, the tool bar and the menu are parented to form and go with it; the
    // raw pointers below only reach them.
    std::unique_ptr<QWidget> form;
    TFormStorage *storage;
    QTabWidget *pages;
    QMenu *menu;
};

class PlacementStore : public ::testing::Test {
protected:
    // Tests install handlers that capture a vector local to the test body; clearing the handler
    // here keeps a later message from calling into a lambda whose captures are gone.
    void TearDown() override { SetMessageBoxHandler({}); }

    QString IniName() const { return dir.path(QStringLiteral("R9.ini")); }
    QByteArray IniBytes() const { return dir.read(QStringLiteral("R9.ini")); }
    // Goes through Crlf, so test text written with \n lands as CRLF windows-1251 bytes.
    void WriteIni(const QString &text) const { dir.write(QStringLiteral("R9.ini"), Crlf(text)); }

    // Fresh for each test, so a test starts without R9.ini unless it writes one.
    TempProgramDir dir;
};

// The store merges into an existing file: the before-fixture is rewritten on close and must equal
// the golden fixture byte for byte.
TEST_F(PlacementStore, CloseWritesGoldenSectionAndSecondSaveGivesSameBytes) {
    // The golden bytes depend on the screen size, which shows up in screen-dependent keys such as
    // NormPos(800x800); on another screen the comparison would fail for an unrelated reason.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 800)) << "the golden file's screen";
    dir.write(QStringLiteral("R9.ini"), Fixture("R9_before.ini"));
    TestWindow window(IniName());
    window.ShowAndClose();
    const QByteArray golden = Fixture("R9_golden.ini");
    // An unreadable fixture comes back empty; this check stops the comparison from running against
    // an empty expectation.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(IniBytes(), golden);

    // Shown again, the window takes back what it saved; closed again, it writes the same bytes.
    window.pages->setCurrentIndex(0);
    // The page and the position both change before the second show, so the checks below pass only
    // if showing restored them from the saved section.
    window.form->move(10, 10);
    window.form->show();
    EXPECT_EQ(window.pages->currentIndex(), 1);
    EXPECT_EQ(window.form->geometry(), QRect(100, 120, 300, 200));
    ASSERT_TRUE(window.form->close());
    EXPECT_EQ(IniBytes(), golden);
}

TEST_F(PlacementStore, SectionWithOnlyBareKeysStillRestores) {
    // As a configuration load leaves a section: the screen-dependent keys are gone.
    WriteIni(QStringLiteral("[Главное окно R9]\nShowCmd=1\nMinMaxPos=-1,-1,-1,-1\nNormPos=50,60,250,210\n"
                            "NormPos(1280x1024)=0,0,10,10\nMemo1_Width=77\nVisible=1\n"));
    TestWindow window(IniName());
    window.form->show();
    // The bare NormPos=50,60,250,210 gives width 250−50=200 and height 210−60=150.
    // NormPos(1280x1024) is for another screen size and is not used.
    EXPECT_EQ(window.form->geometry(), QRect(50, 60, 200, 150));
    EXPECT_EQ(window.form->findChild<QWidget *>(QStringLiteral("Memo1"))->width(), 77);
    ASSERT_TRUE(window.form->close());
    TIniFile ini(IniName());
    // The save writes the position under the key for the current 800x800 screen as well as under
    // the bare key.
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("NormPos(800x800)"), QString()), "50,60,250,210");
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("NormPos"), QString()), "50,60,250,210");
}

// R9.ini saved by a text editor in UTF-8, with a byte-order mark before the window's section or without,
// or the program's windows-1251 with a mark before it: the window comes back as it was stored, and its
// save reads back.
TEST_F(PlacementStore, AFileSavedInUtf8OrBehindAByteOrderMarkStillRestores) {
    // The text already has CRLF ends and is encoded per case below, so it bypasses WriteIni.
    // PageControl1_ActivePage=TabSheet1 selects page index 0.
    const QString text = QStringLiteral("[Главное окно R9]\r\nNormPos=50,60,250,210\r\nMemo1_Width=77\r\n"
                                        "PageControl1_ActivePage=TabSheet1\r\nFormVersion=0\r\n");
    const QByteArray bom = "\xEF\xBB\xBF";
    // The three cases are UTF-8 without a mark, UTF-8 behind the EF BB BF mark, and windows-1251
    // text behind that same UTF-8 mark.
    for (const QByteArray &bytes : {text.toUtf8(), bom + text.toUtf8(), bom + ToCp1251(text)}) {
        SCOPED_TRACE(bytes.toStdString());
        dir.write(QStringLiteral("R9.ini"), bytes);
        TestWindow window(IniName());
        window.form->show();
        EXPECT_EQ(window.form->geometry(), QRect(50, 60, 200, 150));
        EXPECT_EQ(window.form->findChild<QWidget *>(QStringLiteral("Memo1"))->width(), 77);
        EXPECT_EQ(window.pages->currentIndex(), 0);
        // Moving before the close makes the saved rectangle differ from the stored one, so the
        // second window proves it reads back the bytes the store wrote in this case.
        window.form->move(70, 80);
        const QRect closedAt = window.form->geometry();
        ASSERT_TRUE(window.form->close());
        TestWindow again(IniName());
        again.form->show();
        EXPECT_EQ(again.form->geometry(), closedAt);
        ASSERT_TRUE(again.form->close());
    }
}

// The handler loads the file into its own in-memory copy, writes into the store's section and into
// another section, and writes the whole file back; the store's keys must survive that rewrite.
TEST_F(PlacementStore, OnSavePlacementThatRewritesTheWholeFileKeepsAllKeys) {
    TestWindow window(IniName());
    window.storage->OnSavePlacement = [this] {
        TMemIniFile own(IniName());
        own.WriteString(kSection, QStringLiteral("Splitter"), QStringLiteral("42"));
        own.WriteString(QStringLiteral("R-9"), QStringLiteral("ClientTop"), QStringLiteral("7"));
        own.UpdateFile();
    };
    window.ShowAndClose();
    TIniFile ini(IniName());
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("Splitter"), QString()), "42");
    EXPECT_EQ(ini.ReadString(QStringLiteral("R-9"), QStringLiteral("ClientTop"), QString()), "7");
    // This is the form's 100,120,300x200 written as left, top, right, bottom: 100+300=400 and
    // 120+200=320.
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("NormPos"), QString()), "100,120,400,320");
    // The menu's dynamic property Tag=3 is saved as the text "3".
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("Menu_Result_Tag"), QString()), "3");
    // The handler ran last: nothing of the store came after its write.
    EXPECT_EQ(ini.ReadSection(kSection).last(), "Splitter");
}

// Restoring fits the stored rectangle onto the screen in memory only; the file keeps its bytes
// until a save.
TEST_F(PlacementStore, StoredRectangleOutsideTheScreenOpensWithinAndFileStaysAsItWas) {
    struct Case {
        const char *normPos;
        QRect expected;
    };
    // The offscreen screen is 800 by 800 and its windows have a frame of 2 pixels all round.
    const Case cases[] = {
        {"-500,-300,3000,2500", QRect(2, 2, 796, 796)},
        {"2000,2000,2300,2200", QRect(498, 598, 300, 200)},
        {"-100,50,200,250", QRect(2, 50, 300, 200)},
        {"10,20,310,220", QRect(10, 20, 300, 200)},
    };
    // On the 800x800 screen with a 2-pixel frame, the client may run from 2 to 798.
    // -500,-300,3000,2500 (3500x2800) shrinks to 796x796 at 2,2. 2000,2000 with size 300x200 moves
    // to 800−2−300=498 and 800−2−200=598. Left -100 moves to 2, and the last case fits already.
    for (const Case &c : cases) {
        WriteIni(QStringLiteral("[Главное окно R9]\nNormPos=%1\n").arg(QString::fromLatin1(c.normPos)));
        // Read after WriteIni, so showing the window must leave the file exactly as written.
        const QByteArray before = IniBytes();
        TestWindow window(IniName());
        window.form->show();
        EXPECT_EQ(window.form->geometry(), c.expected) << c.normPos;
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(window.form->frameGeometry()))
            << c.normPos;
        EXPECT_EQ(IniBytes(), before) << c.normPos;
    }
}

// Stored version 1 below the store's version 2 makes the whole section be skipped:
// OnRestorePlacement is not called, and the form keeps its constructor geometry and Memo1's width
// of 120.
TEST_F(PlacementStore, LowerFormVersionIsIgnoredAndTheNextSaveWritesTheNewOne) {
    WriteIni(QStringLiteral("[Главное окно R9]\nFormVersion=1\nNormPos=10,10,110,110\nMemo1_Width=5\n"));
    TestWindow window(IniName());
    window.storage->SetVersion(2);
    bool restoredCalled = false;
    window.storage->OnRestorePlacement = [&restoredCalled] { restoredCalled = true; };
    window.form->show();
    EXPECT_FALSE(restoredCalled);
    EXPECT_EQ(window.form->geometry(), QRect(100, 120, 300, 200));
    EXPECT_EQ(window.form->findChild<QWidget *>(QStringLiteral("Memo1"))->width(), 120);
    ASSERT_TRUE(window.form->close());
    TIniFile ini(IniName());
    // Closing writes the store's current version, replacing the stored 1.
    EXPECT_EQ(ini.ReadInteger(kSection, QStringLiteral("FormVersion"), 0), 2);
}

// PixelsPerInch=120 differs from the screen's, so the stored NormPos is dropped. ShowCmd=3 still
// maximises, and normalGeometry stays the constructor's 100,120,300x200.
TEST_F(PlacementStore, OtherPixelsPerInchDropsThePositionButKeepsTheState) {
    WriteIni(QStringLiteral("[Главное окно R9]\nShowCmd=3\nPixelsPerInch=120\nNormPos=10,10,110,110\n"));
    TestWindow window(IniName());
    window.form->show();
    EXPECT_TRUE(window.form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window.form->normalGeometry(), QRect(100, 120, 300, 200));
}

// The right edge 300 equals the left edge 300, so the record is rejected as a whole:
// MinMaxPos=5,5,7,7 is not applied either, and the minimised position stays -1,-1.
TEST_F(PlacementStore, RightNotBeyondLeftAppliesNothingOfTheRecord) {
    WriteIni(QStringLiteral("[Главное окно R9]\nMinMaxPos=5,5,7,7\nNormPos=300,100,300,400\n"));
    TestWindow window(IniName());
    window.form->show();
    EXPECT_EQ(window.form->geometry(), QRect(100, 120, 300, 200));
    EXPECT_EQ(GetWindowPlacement(window.form.get()).minPosition, QPoint(-1, -1));
}

// With a fixed 300x200 size only the stored corner 40,30 is taken; the stored 460x570 size is
// dropped.
TEST_F(PlacementStore, FixedSizeWindowTakesOnlyTheStoredLeftAndTop) {
    WriteIni(QStringLiteral("[Главное окно R9]\nNormPos=40,30,500,600\n"));
    TestWindow window(IniName());
    window.form->setFixedSize(300, 200);
    window.form->show();
    EXPECT_EQ(window.form->geometry(), QRect(40, 30, 300, 200));
}

// A stored value that is no number (a place, a state, a property) leaves the window where it opens without it
// and its properties as they are. The keys of every window opened together are told in one message once the
// windows are up, and in a run only once; the window's next save writes them anew.
TEST_F(PlacementStore, ValuesThatAreNoNumbersKeepTheDefaultsAndAreToldOnce) {
    // The handler records each request and answers IdOk, so no real message box blocks the test.
    std::vector<MessageRequest> shown;
    SetMessageBoxHandler([&shown](const MessageRequest &request) {
        shown.push_back(request);
        return int(IdOk);
    });
    // A second window with its own section shows that the keys of both windows go into one
    // message.
    const QString second = QStringLiteral("Второе окно");
    // In the order read.
    const struct {
        QString section;
        const char *key, *text;
    } cases[] = {
        {kSection, "Flags", "0x"},
        {kSection, "MinMaxPos", "-1,-1"},
        {kSection, "NormPos", "50,шестьдесят,250,210"},
        {kSection, "ShowCmd", "max"},
        {kSection, "Memo1_Width", "широко"},
        {kSection, "ToolBar_Menu_Visible", "да"},
        {kSection, "Menu_Result_Tag", "3.5"},
        {second, "FormVersion", "x"},
        {second, "NormPos", "1,2,3"},
    };
    // Builds the INI text section by section and, in the same order, the "[section] key" names
    // that the message must list.
    QString text;
    QStringList named;
    for (const QString &section : {kSection, second}) {
        text += u'[' + section + QStringLiteral("]\n");
        for (const auto &c : cases)
            if (c.section == section) {
                text += QString::fromUtf8(c.key) + u'=' + QString::fromUtf8(c.text) + u'\n';
                named << u'[' + section + QStringLiteral("] ") + QString::fromUtf8(c.key);
            }
    }
    WriteIni(text);
    // Pumps events for up to 10 seconds until the first message arrives, then runs one more pass
    // so that a second queued message would also show up in the count.
    const auto waitForMessages = [&shown] {
        const QDeadlineTimer deadline(10000);
        while (shown.empty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
    };

    TestWindow first(IniName());
    TestWindow other(IniName());
    other.storage->SetIniSection(second);
    // Taken before show, so the check below can tell that the unreadable ToolBar_Menu_Visible left
    // the tool bar's visibility as it was.
    const bool toolBarVisible = first.form->findChild<QToolBar *>()->isVisibleTo(first.form.get());
    first.form->show();
    other.form->show();
    // Showing alone must not report anything; the message only comes once events are processed.
    EXPECT_TRUE(shown.empty()) << "told once the windows are up";
    waitForMessages();
    ASSERT_EQ(shown.size(), 1u);
    // The message is a heading line, then the file's path on its own line, then UnreadableKeysLine
    // for all nine keys in read order.
    EXPECT_EQ(
        shown[0].text.toStdString(),
        (QStringLiteral("Файл настроек поврежден:\n") + IniName() + u'\n' + UnreadableKeysLine(named)).toStdString());
    // Both windows keep their constructor geometry and a normal state because every placement
    // value was unreadable. WindowActive is masked out because only the placement state is under
    // test.
    for (const TestWindow *window : {&first, &other}) {
        EXPECT_EQ(window->form->geometry(), QRect(100, 120, 300, 200));
        EXPECT_EQ(window->form->windowState() & ~Qt::WindowActive, Qt::WindowNoState);
    }
    EXPECT_EQ(first.form->findChild<QWidget *>(QStringLiteral("Memo1"))->width(), 120);
    EXPECT_EQ(first.form->findChild<QToolBar *>()->isVisibleTo(first.form.get()), toolBarVisible);
    EXPECT_EQ(first.menu->property("Tag").toInt(), 3);

    // Saved, the keys are numbers again; the same damage later in the run is not told again.
    ASSERT_TRUE(first.form->close());
    // The close rewrote NormPos with the numbers of the current geometry, replacing the unreadable
    // text.
    EXPECT_EQ(TIniFile(IniName()).ReadString(kSection, QStringLiteral("NormPos"), QString()), "100,120,400,320");
    // The same damage, written again and read by a new window, must not bring a second message in
    // this run.
    WriteIni(text);
    TestWindow again(IniName());
    again.form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), 1u);
}

// ShowCmd acts differently on a plain form and on a main window whose central widget is an MDI
// area. On the plain form 2, 6 and 7 minimise, 3 maximises and the rest open normal. The MDI frame
// is also maximised for 0, 4, 8 and unreadable text.
TEST(ReadFormPlacement, ShowCmdMapsOntoTheWindowState) {
    struct Case {
        const char *showCmd;
        Qt::WindowState plainForm;
        Qt::WindowState mdiFrame;
    };
    const Case cases[] = {
        {"0", Qt::WindowNoState, Qt::WindowMaximized},   {"1", Qt::WindowNoState, Qt::WindowNoState},
        {"2", Qt::WindowMinimized, Qt::WindowMinimized}, {"3", Qt::WindowMaximized, Qt::WindowMaximized},
        {"4", Qt::WindowNoState, Qt::WindowMaximized},   {"5", Qt::WindowNoState, Qt::WindowNoState},
        {"6", Qt::WindowMinimized, Qt::WindowMinimized}, {"7", Qt::WindowMinimized, Qt::WindowMinimized},
        {"8", Qt::WindowNoState, Qt::WindowMaximized},   {"9", Qt::WindowNoState, Qt::WindowNoState},
        {"abc", Qt::WindowNoState, Qt::WindowMaximized},
    };
    TempProgramDir dir;
    for (const Case &c : cases) {
        // A fresh in-memory INI per case holds only this case's ShowCmd, so nothing carries over
        // between cases.
        TMemIniFile ini(dir.path(QStringLiteral("R9.ini")));
        ini.WriteString(QStringLiteral("W"), QStringLiteral("ShowCmd"), QString::fromLatin1(c.showCmd));

        QWidget form;
        ReadFormPlacement(&form, &ini, QStringLiteral("W"), true, false);
        EXPECT_EQ(form.windowState(), c.plainForm) << "plain form, ShowCmd " << c.showCmd;

        QMainWindow frame;
        frame.setCentralWidget(new QMdiArea);
        ReadFormPlacement(&frame, &ini, QStringLiteral("W"), true, false);
        if (c.mdiFrame == Qt::WindowMinimized) {
            // The main window opens normal; the minimising follows once it is up.
            EXPECT_EQ(frame.windowState(), Qt::WindowNoState) << "MDI frame, ShowCmd " << c.showCmd;
            // The frame is shown and events run so the deferred minimising happens before the
            // common check below.
            frame.show();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(frame.windowState() & ~Qt::WindowActive, c.mdiFrame) << "MDI frame, ShowCmd " << c.showCmd;
    }
}

TEST_F(PlacementStore, ActiveStoreNeverRestoredKeepsItsSectionAndInactiveStoreAlwaysWrites) {
    TestWindow window(IniName());
    // An active store that has not restored yet writes nothing, so an early save leaves the
    // section it never read untouched.
    window.storage->SaveFormPlacement();
    EXPECT_TRUE(IniBytes().isEmpty());

    // Once inactive, the store saves on an explicit call.
    window.storage->SetActive(false);
    window.storage->SaveFormPlacement();
    EXPECT_EQ(TIniFile(IniName()).ReadString(kSection, QStringLiteral("NormPos"), QString()), "100,120,400,320");
    // Not active: showing restores nothing and closing saves nothing.
    dir.write(QStringLiteral("R9.ini"), QByteArray());
    // The emptied file stays empty, showing that neither the show nor the close touched it.
    window.ShowAndClose();
    EXPECT_TRUE(IniBytes().isEmpty());
}

TEST_F(PlacementStore, CloseQueryVetoKeepsTheWindowOpenAndUnsaved) {
    TestWindow window(IniName());
    bool allow = false;
    // The handler answers through its reference parameter; a veto must keep the window visible and
    // skip the save.
    window.storage->OnCloseQuery = [&allow](bool &canClose) { canClose = allow; };
    window.form->show();
    EXPECT_FALSE(window.form->close());
    EXPECT_TRUE(window.form->isVisible());
    EXPECT_TRUE(IniBytes().isEmpty());
    allow = true;
    EXPECT_TRUE(window.form->close());
    EXPECT_FALSE(IniBytes().isEmpty());
}

TEST_F(PlacementStore, DestructionSavesVisibleOnlyWhenNoSaveHappened) {
    {
        TestWindow window(IniName());
        window.form->show();
        // A window that was shown but never closed is saved at destruction as visible: Visible=1
        // and ShowCmd=1.
        window.storage->FormDestroy();
    }
    TIniFile ini(IniName());
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("Visible"), QString()), "1");
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("ShowCmd"), QString()), "1");
    {
        TestWindow window(IniName());
        window.ShowAndClose();
        window.storage->FormDestroy();
    }
    // The close already saved Visible=0; FormDestroy after it writes nothing more, so the value
    // stays 0.
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("Visible"), QString()), "0");
}

TEST_F(PlacementStore, FailingSaveIsReportedAndTheWindowStillCloses) {
    std::vector<MessageRequest> shown;
    SetMessageBoxHandler([&shown](const MessageRequest &request) {
        shown.push_back(request);
        return int(IdOk);
    });
    TestWindow window(IniName());
    // The handler throws as a failing write would; the close must catch it, show its text with an
    // error icon, and still close.
    window.storage->OnSavePlacement = [] { throw std::runtime_error("Unable to write to R9.ini"); };
    window.form->show();
    EXPECT_TRUE(window.form->close());
    EXPECT_FALSE(window.form->isVisible());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Unable to write to R9.ini");
    EXPECT_EQ(shown[0].icon, MsgIcon::Error);
    // An explicit call lets the failure reach its caller.
    EXPECT_THROW(window.storage->SaveFormPlacement(), std::runtime_error);
    // The store has let go of its INI object even though the save threw.
    EXPECT_EQ(window.storage->GetIniFile(), nullptr);
    // A form's own close reports it as the automatic one does.
    EXPECT_NO_THROW(window.storage->SaveOnClose());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Unable to write to R9.ini");
}

// A window closed while its file cannot be written says so once: its destruction does not try again.
TEST_F(PlacementStore, CloseThatCannotWriteTheFileIsToldOnceAndNotRetriedAtDestruction) {
    std::vector<MessageRequest> shown;
    SetMessageBoxHandler([&shown](const MessageRequest &request) {
        shown.push_back(request);
        return int(IdOk);
    });
    // A plain file named "file" makes file/R9.ini impossible to create, which gives ENOTDIR.
    dir.write(QStringLiteral("file"), "not a folder");
    const QString unwritable = dir.path(QStringLiteral("file/R9.ini"));
    {
        TestWindow window(unwritable);
        window.ShowAndClose();
        window.storage->FormDestroy();
    }
    // Only one message: FormDestroy after the failed close does not try the write again.
    ASSERT_EQ(shown.size(), 1u);
    // The cause follows on a line of its own: a file stands where the folder should.
    EXPECT_EQ(shown[0].text, QStringLiteral("Не могу открыть файл ") + unwritable + u'\n' + FileErrorText(ENOTDIR));
}

TEST_F(PlacementStore, EraseSectionsRemovesTheSectionAndItsSubSectionsButNotWhileTheFileIsOpen) {
    // Form.Grid and Form\Sub count as sub-sections of Form. Form2 only shares the prefix and
    // stays, as does Other.
    WriteIni(QStringLiteral("[Form]\na=1\n[Form.Grid]\nb=1\n[Form\\Sub]\nc=1\n[Form2]\nd=1\n[Other]\ne=1\n"));
    QWidget form;
    TFormPlacement store(&form);
    store.SetIniFileName(IniName());
    store.SetIniSection(QStringLiteral("Form"));
    store.SetActive(false);

    // Inside OnSavePlacement the file is open, so this erase does nothing and Form.Grid survives
    // the save.
    store.OnSavePlacement = [&store] { store.EraseSections(); };
    store.SaveFormPlacement();
    EXPECT_TRUE(TIniFile(IniName()).SectionExists(QStringLiteral("Form.Grid")));

    store.EraseSections();
    // Outside a save the erase removes Form, including the keys the save just wrote, and both of
    // its sub-sections.
    EXPECT_EQ(TIniFile(IniName()).ReadSections(), QStringList({"Form2", "Other"}));
}

// The main window with its MDI area, and one child window in it.
struct MdiWindows {
    // The frame is shown before the child is added. addSubWindow wraps the child in a
    // QMdiSubWindow, which is why SubWindow() is the child's parent.
    MdiWindows() {
        frame.setCentralWidget(area);
        frame.setGeometry(20, 20, 700, 500);
        frame.show();
        child = new QWidget;
        area->addSubWindow(child);
    }
    QWidget *SubWindow() const { return child->parentWidget(); }
    // Another window of the area, shown and active.
    QMdiSubWindow *AddActiveOther() {
        auto *other = new QWidget;
        QMdiSubWindow *sub = area->addSubWindow(other);
        other->show();
        sub->setGeometry(0, 0, 300, 200);
        // Added last and made active, this window starts on top of the stacking order and active,
        // the state the BringFormToFront tests start from.
        area->setActiveSubWindow(sub);
        return sub;
    }

    QMainWindow frame;
    // setCentralWidget hands ownership of the area to frame, so the area is deleted with frame.
    QMdiArea *area = new QMdiArea;
    QWidget *child = nullptr;
};

TEST_F(PlacementStore, MdiChildKeepsItsSubWindowRectangleAndMinimisedFlag) {
    WriteIni(QStringLiteral("[Child]\nShowCmd=1\nNormPos=30,40,330,240\n"));
    MdiWindows mdi;
    auto *storage = new TFormPlacement(mdi.child);
    storage->SetIniFileName(IniName());
    storage->SetIniSection(QStringLiteral("Child"));
    mdi.child->show();
    // NormPos 30,40,330,240 places the sub-window, not the child, at 30,40 with size 300x200.
    EXPECT_EQ(mdi.SubWindow()->geometry(), QRect(30, 40, 300, 200));

    mdi.SubWindow()->showMaximized();
    storage->SaveFormPlacement();
    TIniFile ini(IniName());
    // Maximised saves ShowCmd=3 while NormPos still holds the normal rectangle, not the maximised
    // one.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Child"), QStringLiteral("ShowCmd"), QString()), "3");
    EXPECT_EQ(ini.ReadString(QStringLiteral("Child"), QStringLiteral("NormPos"), QString()), "30,40,330,240");

    mdi.SubWindow()->showMinimized();
    storage->SaveFormPlacement();
    EXPECT_EQ(ini.ReadString(QStringLiteral("Child"), QStringLiteral("ShowCmd"), QString()), "2");
    // Minimised saves ShowCmd=2 and sets Flags to 1.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Child"), QStringLiteral("Flags"), -1), 1);

    // Closing the sub-window closes the child, which saves once more.
    mdi.SubWindow()->showNormal();
    // Counting through the handler shows that closing the sub-window reaches the child's store
    // exactly once.
    int saves = 0;
    storage->OnSavePlacement = [&saves] { ++saves; };
    EXPECT_TRUE(mdi.SubWindow()->close());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Child"), QStringLiteral("ShowCmd"), QString()), "1");
    EXPECT_EQ(ini.ReadString(QStringLiteral("Child"), QStringLiteral("Visible"), QString()), "0");
}

// A sub-window's stored rectangle lies inside the MDI area's visible part, however large or far off it
// was stored (the frame's area is smaller than the screen), and reading it overflows nothing.
TEST_F(PlacementStore, MdiChildStoredBeyondTheAreaOpensInsideIt) {
    // In the last two cases right minus left lies beyond the int range; the sub-window must still
    // land inside the area.
    for (const char *norm : {"600,400,1600,1400", "-500,-300,100,200", "0,0,2147483647,999999999",
                             "-2147483648,-2147483648,2147483647,2147483647"}) {
        SCOPED_TRACE(norm);
        WriteIni(QStringLiteral("[Child]\nShowCmd=1\nNormPos=") + QLatin1String(norm) + u'\n');
        MdiWindows mdi;
        auto *storage = new TFormPlacement(mdi.child);
        storage->SetIniFileName(IniName());
        storage->SetIniSection(QStringLiteral("Child"));
        mdi.child->show();
        const QRect area = mdi.area->viewport()->rect();
        // The area is checked to be smaller than the screen, so a rectangle fitted only to the
        // screen could not pass the containment check.
        ASSERT_LT(area.height(), QGuiApplication::primaryScreen()->availableGeometry().height());
        EXPECT_TRUE(area.contains(mdi.SubWindow()->geometry()))
            << mdi.SubWindow()->geometry().x() << ',' << mdi.SubWindow()->geometry().y() << ' '
            << mdi.SubWindow()->width() << 'x' << mdi.SubWindow()->height();
    }
}

// A window that a command brings up comes out of its minimised state, back inside the area, above the
// others and active; a window brought up for a look only goes above the others and leaves the keyboard
// where it was.
TEST_F(PlacementStore, BringFormToFrontRaisesAndActivatesOnlyWhenAsked) {
    MdiWindows mdi;
    mdi.child->show();
    QMdiSubWindow *otherSub = mdi.AddActiveOther();
    // StackingOrder lists from bottom to top, so the last entry is the topmost sub-window.
    const auto top = [&] { return mdi.area->subWindowList(QMdiArea::StackingOrder).constLast(); };
    ASSERT_EQ(top(), otherSub);

    // Placed far outside the area, so the call must also move it back inside.
    mdi.SubWindow()->setGeometry(5000, 4000, 300, 200);
    // With false the window goes on top and back into the area, but otherSub keeps the activation.
    BringFormToFront(mdi.child, false);
    EXPECT_EQ(top(), mdi.SubWindow());
    EXPECT_EQ(mdi.area->activeSubWindow(), otherSub);
    EXPECT_TRUE(mdi.area->viewport()->rect().contains(mdi.SubWindow()->geometry()));

    // Giving the other window back its activation and top place makes the next call's effects
    // visible.
    mdi.area->setActiveSubWindow(otherSub);
    otherSub->raise();
    mdi.SubWindow()->showMinimized();
    // The one-argument call activates: it restores the window from minimised, raises it and
    // activates it.
    BringFormToFront(mdi.child);
    EXPECT_FALSE(mdi.SubWindow()->isMinimized());
    EXPECT_EQ(top(), mdi.SubWindow());
    EXPECT_EQ(mdi.area->activeSubWindow(), mdi.SubWindow());
}

// A window brought up while the program asks something in a modal dialog (a window arrangement that a pairing or a
// signal's change runs meanwhile) comes above its siblings in the area, and the dialog keeps the activation and the
// keyboard: the user's typing goes on into the dialog's field, whatever the window's activation asks for. A window
// inside the dialog is no such window: it is brought up as asked.
TEST_F(PlacementStore, BringFormToFrontLeavesTheKeyboardToAModalDialog) {
    MdiWindows mdi;
    mdi.child->show();
    QMdiSubWindow *otherSub = mdi.AddActiveOther();
    for (const bool activate : {true, false}) {
        SCOPED_TRACE(activate ? "brought up as a command does" : "brought up for a look");
        // A new dialog for each mode, parented to the frame and destroyed when the iteration ends.
        QDialog question(&mdi.frame);
        auto *field = new QLineEdit(&question);
        auto *inside = new QMdiArea(&question);
        auto *own = new QWidget;
        inside->addSubWindow(own);
        own->show();
        auto *layout = new QVBoxLayout(&question);
        layout->addWidget(field);
        layout->addWidget(inside);
        QWidget *focus = nullptr, *active = nullptr, *ownActive = nullptr;
        bool asked = false;
        // The single shot runs only once exec has started the dialog's loop, so everything inside
        // happens while the dialog is modal.
        QTimer::singleShot(0, &question, [&] {
            // asked keeps WaitUntil's result for the dialog being active with the field focused,
            // so a failed setup is told apart from the behaviour under test.
            asked = WaitUntil([&] {
                field->activateWindow();
                field->setFocus();
                return QApplication::activeWindow() == &question && field->hasFocus();
            });
            // otherSub is made active first, so raising the child is a change from the current
            // state.
            mdi.area->setActiveSubWindow(otherSub);
            BringFormToFront(mdi.child, activate);
            QCoreApplication::processEvents();
            focus = QApplication::focusWidget();
            active = QApplication::activeWindow();
            // own lives in an MDI area inside the dialog itself, so with activation it must become
            // that area's active window.
            BringFormToFront(own, activate);
            QCoreApplication::processEvents();
            // Null when the dialog's area has no active sub-window.
            ownActive = inside->activeSubWindow() ? inside->activeSubWindow()->widget() : nullptr;
            // reject ends exec, so the checks run after the loop.
            question.reject();
        });
        question.exec();
        ASSERT_TRUE(asked) << "the dialog had the keyboard";
        EXPECT_EQ(active, &question) << "the dialog stays the active window";
        EXPECT_EQ(focus, field) << "the keyboard stays in the dialog's field";
        EXPECT_EQ(mdi.area->subWindowList(QMdiArea::StackingOrder).constLast(), mdi.SubWindow())
            << "the window comes above its siblings";
        if (activate)
            EXPECT_EQ(ownActive, own) << "a window of the dialog's own is brought up as asked";
    }
}

TEST(FitRectInside, MovesAndShrinksIntoTheBounds) {
    const QRect bounds(0, 30, 1600, 970);
    const struct {
        QRect rect, fitted;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},   // inside already
        {{1500, 900, 400, 300}, {1200, 700, 400, 300}}, // beyond the right and bottom edges
        {{-50, 0, 400, 300}, {0, 30, 400, 300}},        // beyond the left and top edges
        {{10, 10, 5000, 5000}, {0, 30, 1600, 970}},     // larger than the bounds
    };
    // 1500,900 with size 400x300 moves to 1600−400=1200 and 30+970−300=700. -50,0 moves to the
    // bounds' corner 0,30. The 5000x5000 rectangle becomes the bounds themselves.
    for (const auto &c : cases)
        EXPECT_EQ(FitRectInside(c.rect, bounds), c.fitted) << c.rect.x() << ',' << c.rect.y();
    // WidgetCoordinate clamps into ±QWIDGETSIZE_MAX and leaves values inside that range, such as
    // -1, as they are.
    EXPECT_EQ(WidgetCoordinate(999999999), QWIDGETSIZE_MAX);
    EXPECT_EQ(WidgetCoordinate(-2147483647 - 1), -QWIDGETSIZE_MAX);
    EXPECT_EQ(WidgetCoordinate(-1), -1);
}

TEST_F(PlacementStore, MaximisedWidthLimitAndFixedSize) {
    MdiWindows mdi;
    auto *storage = new TFormPlacement(mdi.child);
    storage->SetIniFileName(IniName());
    // Both the maximised width and the dragging width are capped at 250.
    storage->MinMaxInfo().SetMinMaxInfo(TWinMinMaxInfo::MaxSizeWidth, 250);
    storage->MinMaxInfo().SetMinMaxInfo(TWinMinMaxInfo::MaxTrackWidth, 250);
    mdi.child->show();
    mdi.SubWindow()->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_EQ(mdi.SubWindow()->width(), 250);
    // Only the width is limited; the height still fills the viewport.
    EXPECT_EQ(mdi.SubWindow()->height(), mdi.area->viewport()->height());

    // Without limits the sub-window fills the area again.
    storage->MinMaxInfo().Assign(TWinMinMaxInfo());
    // Shown normal and then maximised again, so the maximising runs under the cleared limits.
    mdi.SubWindow()->showNormal();
    mdi.SubWindow()->showMaximized();
    EXPECT_EQ(mdi.SubWindow()->width(), mdi.area->viewport()->width());

    QWidget dialog;
    dialog.resize(320, 180);
    TFormPlacement fixed(&dialog);
    // The dialog's 320x180 becomes both its minimum and its maximum size.
    fixed.SetPreventResize(true);
    dialog.show();
    EXPECT_EQ(dialog.minimumSize(), QSize(320, 180));
    EXPECT_EQ(dialog.maximumSize(), QSize(320, 180));
    // The maximise button goes away with resizing; minimising stays allowed.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    fixed.SetPreventResize(false);
    // Turning it off frees the size again and brings the maximise button back.
    EXPECT_NE(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(IniWrappers, QuotedValuesRoundTrip) {
    TempProgramDir dir;
    TIniFile direct(dir.path(QStringLiteral("R9.ini")));
    TMemIniFile inMemory(dir.path(QStringLiteral("other.ini")));
    // Leading or trailing double or single quotes, unbalanced quotes and the empty string must all
    // read back unchanged, through a direct INI file and an in-memory one alike.
    const QStringList values = {"\"quoted\"", "'single'", "\"", "'", "plain", "\"half", "'mixed\"", ""};
    for (TCustomIniFile *ini : std::initializer_list<TCustomIniFile *>{&direct, &inMemory})
        for (const QString &value : values) {
            // The same key is written over and over, so each read also checks that the last write
            // replaced the one before.
            IniWriteString(ini, QStringLiteral("S"), QStringLiteral("K"), value);
            EXPECT_EQ(IniReadString(ini, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")), value);
        }
    // Without an INI object reads give the default and writes do nothing.
    IniWriteString(nullptr, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("x"));
    EXPECT_EQ(IniReadString(nullptr, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")), "def");
    EXPECT_EQ(IniReadInteger(nullptr, QStringLiteral("S"), QStringLiteral("K"), 7), 7);
}

TEST(DefaultNames, SectionsFollowFormsAndComponents) {
    QWidget form;
    auto *panel = new QWidget(&form);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QWidget(panel);
    grid->setObjectName(QStringLiteral("Grid"));
    QObject timer(&form);
    timer.setObjectName(QStringLiteral("Timer1"));
    // A form's section is its class name. A widget inside the form gets that name joined to its
    // own object name with nothing between, whatever widget lies in between (Panel1 does not
    // appear). A non-widget component gets a dot between.
    EXPECT_EQ(GetDefaultSection(&form), "QWidget");
    EXPECT_EQ(GetDefaultSection(grid), "QWidgetGrid");
    EXPECT_EQ(GetDefaultSection(&timer), "QWidget.Timer1");
    EXPECT_EQ(GetDefaultSection(nullptr), "");

    // OnGetDefaultIniName is global, so it is reset right after use; without a handler the default
    // name ends in ".INI".
    OnGetDefaultIniName = [] { return QStringLiteral("own.ini"); };
    EXPECT_EQ(GetDefaultIniName(), "own.ini");
    OnGetDefaultIniName = nullptr;
    EXPECT_TRUE(GetDefaultIniName().endsWith(QStringLiteral(".INI")));
}

TEST(IniLinks, NotifiedInOrderOfAttachment) {
    TempProgramDir dir;
    QWidget form;
    TFormPlacement store(&form);
    store.SetIniFileName(dir.path(QStringLiteral("R9.ini")));
    store.SetIniSection(QStringLiteral("Form"));
    // Inactive, so SaveFormPlacement writes even though the form is never shown.
    store.SetActive(false);
    QStringList calls;
    TIniLink first;
    TIniLink second;
    first.OnSaveToIni = [&calls](TIniLink *link) {
        // GetRootSection gives the store's section with a trailing backslash, written "Form\\" in
        // the C++ text below.
        calls << QStringLiteral("first ") + link->GetRootSection();
        IniWriteString(link->GetIniObject(), QStringLiteral("Links"), QStringLiteral("first"), QStringLiteral("1"));
    };
    second.OnSaveToIni = [&calls](TIniLink *) { calls << QStringLiteral("second"); };
    second.OnLoadFromIni = [&calls](TIniLink *) { calls << QStringLiteral("second load"); };
    // Links are attached in this order and notified in the same order.
    first.SetStorage(&store);
    second.SetStorage(&store);
    store.SaveFormPlacement();
    store.RestoreFormPlacement();
    // Save calls both links in order; restore calls only second, the only link with an
    // OnLoadFromIni.
    EXPECT_EQ(calls, QStringList({"first Form\\", "second", "second load"}));
    EXPECT_EQ(TIniFile(dir.path(QStringLiteral("R9.ini"))).ReadString("Links", "first", QString()), "1");
    {
        TIniLink gone;
        // The link leaves the store when it goes out of scope.
        gone.SetStorage(&store);
    }
    store.SaveFormPlacement(); // a destroyed link has left the store
    // Two more calls, one per remaining link: gone added none.
    EXPECT_EQ(calls.size(), 5);
}

} // namespace
