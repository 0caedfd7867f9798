/*
 * Drives TNavigateView through its public calls and simulated key presses, with the tests
 * addressing a local rig's folder as drive X:, and checks the listing, selection, sort order,
 * checked totals, path shortening and file operations that result. LocalView pairs a view with a
 * TWin_FS over that folder and adds lookup by name and key sending, while Names flattens a listing
 * so it can be compared in one expectation. FakeNetwork serves a fixed tree of provider, group,
 * server, share and folder, so the combo tests can walk network levels without a network. The last
 * test checks that switching drives in a port combo creates, awaits and then closes the
 * instrument's file system.
 */
#include "NavigatorTestRig.h"
#include "SrvioTestRig.h"

#include "navigator/ComboBoxConnect.h"
#include "navigator/LCD_FS.h"
#include "navigator/NavigateView.h"
#include "navigator/Network_FS.h"
#include "navigator/Win_FS.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Collects each item's Name() in listing order, so that a whole listing compares against one
// QStringList literal.
QStringList Names(const TNavigateView &view) {
    QStringList names;
    for (const NavigatorItem &item : view.Items)
        names << item.Name();
    return names;
}

// Members are built in declaration order: the rig, then the view, whose address fs takes when it
// is constructed; the constructor then installs fs as the view's file system.
struct LocalView {
    LocalRig rig;
    TNavigateView view;
    TWin_FS fs{&view};
    LocalView() { view.SetFileSystem(&fs); }
    // Linear search by Name(); gives -1 when no item has that name.
    int IndexOf(const QString &name) const {
        for (std::size_t i = 0; i < view.Items.size(); ++i)
            if (view.Items[i].Name() == name)
                return int(i);
        return -1;
    }
    // sendEvent delivers the press synchronously, so the view has acted on it before the next
    // expectation; no release event follows.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&view, &press);
    }
};

TEST(NavigateView, EnteringAndLeavingDirectoriesSelects) {
    LocalView v;
    QDir().mkpath(v.rig.Path("top/inner"));
    v.rig.Write("top/inner/f.txt", "x");
    v.view.UpdateDir("X:\\top");
    v.view.Select(v.IndexOf("inner"));
    // ChangeDir acts on the selected item; entering a directory leaves ".." selected in it.
    v.view.ChangeDir();
    EXPECT_EQ(v.fs.CurrentPath(), "X:\\top\\inner");
    ASSERT_GE(v.view.Selected(), 0);
    EXPECT_EQ(v.view.Items[std::size_t(v.view.Selected())].Caption, "..");
    // Return on the selected ".." goes back up and selects the directory that was just left.
    v.Key(Qt::Key_Return);
    EXPECT_EQ(v.fs.CurrentPath(), "X:\\top");
    EXPECT_EQ(v.view.Items[std::size_t(v.view.Selected())].Caption, "inner");
}

// After UpdateDir, column 0 ascends while ignoring case (a, b, C), and ".." and the directories
// stay ahead of files under every column tried.
TEST(NavigateView, SortingKeepsDirectoriesFirstInListingOrder) {
    LocalView v;
    for (const char *dir : {"d1", "d2"})
        QDir().mkpath(v.rig.Path(QString("s/") + dir));
    v.rig.Write("s/b.txt", QByteArray(20, 'x'));
    v.rig.Write("s/a.txt", QByteArray(100, 'x'));
    v.rig.Write("s/C.txt", QByteArray(3, 'x'));
    v.view.UpdateDir("X:\\s");
    EXPECT_EQ(v.view.SortColumn(), 0);
    EXPECT_EQ(Names(v.view), (QStringList{"..", "d1", "d2", "a.txt", "b.txt", "C.txt"}));
    // ChangeSort on the column already in use reverses the file order to C.txt, b.txt, a.txt.
    v.view.ChangeSort(0);
    EXPECT_EQ(Names(v.view), (QStringList{"..", "d1", "d2", "C.txt", "b.txt", "a.txt"}));
    // Sizes 3, 20 and 100 ascend as C, b, a; as text, "100" < "20" < "3" would give a, b, C, so
    // the sort compares sizes as numbers.
    v.view.ChangeSort(2);
    EXPECT_EQ(Names(v.view), (QStringList{"..", "d1", "d2", "C.txt", "b.txt", "a.txt"})) << "numeric sizes";
    v.view.ChangeSort(2);
    EXPECT_EQ(Names(v.view), (QStringList{"..", "d1", "d2", "a.txt", "b.txt", "C.txt"}));
    // Rows of one day compare equal under the date column: the order stays a strict weak one.
    NavigatorItem x{"x", 2, {"", "1", "01.02.24 10:00", ""}}, y{"y", 2, {"", "1", "01.02.24 23:59", ""}};
    // Column 3 compares the "dd.mm.yy hh:mm" text in SubItems[2]; x and y differ only in their
    // times, so neither is less than the other.
    v.view.ChangeSort(3);
    EXPECT_FALSE(v.view.Less(x, y));
    EXPECT_FALSE(v.view.Less(y, x));
    // Two-digit years: 99 is 1999, 24 is 2024, 85 is 1985.
    NavigatorItem y1999{"a", 2, {"", "1", "31.12.99 23:59", ""}}, y1985{"b", 2, {"", "1", "01.01.85 00:00", ""}};
    EXPECT_TRUE(v.view.Less(y1999, x));
    EXPECT_FALSE(v.view.Less(x, y1999));
    EXPECT_TRUE(v.view.Less(y1985, y1999));
}

// 1000 + 2000 + 500 bytes are shown as "3 k" and 1000 + 2000 as "2 k", so sizes are divided by
// 1024 and truncated; 100 bytes stays in bytes.
TEST(NavigateView, CheckedTotalsMasksAndKeys) {
    LocalView v;
    v.rig.Write("c/a.txt", QByteArray(1000, 'x'));
    v.rig.Write("c/b.TXT", QByteArray(2000, 'x'));
    v.rig.Write("c/c.dat", QByteArray(500, 'x'));
    v.rig.Write("c/d.dat", QByteArray(100, 'x'));
    QDir().mkpath(v.rig.Path("c/sub"));
    v.view.UpdateDir("X:\\c");
    for (const char *name : {"a.txt", "b.TXT", "c.dat"})
        v.view.SetChecked(v.IndexOf(name), true);
    // SetChecked alone does not refresh the totals; CheckedInfo reflects the checks only after
    // CountCheckedFiles.
    v.view.CountCheckedFiles();
    EXPECT_EQ(v.view.CheckedInfo(), "3 k в 3 выделенных файлах");
    // Unchecking every entry with "*.*" empties CheckedInfo as well.
    v.view.SelectDeselect("*.*", false);
    EXPECT_FALSE(v.view.HasChecked());
    EXPECT_EQ(v.view.CheckedInfo(), "");
    v.view.SetChecked(v.IndexOf("d.dat"), true);
    v.view.CountCheckedFiles();
    EXPECT_EQ(v.view.CheckedInfo(), "100 байт в 1 выделенных файлах");
    v.view.SelectDeselect("*.*", false);

    // "*.txt" also matches b.TXT, and this time the totals are refreshed without a call to
    // CountCheckedFiles.
    v.view.SelectDeselect("*.txt", true);
    EXPECT_EQ(v.view.CheckedInfo(), "2 k в 2 выделенных файлах");
    v.view.SelectDeselect("*.*", false);
    v.view.SelectDeselect("txt", true);
    EXPECT_FALSE(v.view.HasChecked()) << "a mask without a dot checks nothing";
    // "*.*" also checks the directory sub, but not "..".
    v.view.SelectDeselect("*.*", true);
    EXPECT_TRUE(v.view.Items[std::size_t(v.IndexOf("sub"))].Checked);
    EXPECT_FALSE(v.view.Items[std::size_t(v.IndexOf(".."))].Checked);

    v.view.SelectDeselect("*.*", false);
    v.view.clearSelection();
    // Insert toggles the check on the selected item and then moves the selection down one row;
    // with nothing selected it does nothing.
    v.Key(Qt::Key_Insert);
    EXPECT_FALSE(v.view.HasChecked()) << "Insert without a selection";
    v.view.Select(v.IndexOf("a.txt"));
    v.Key(Qt::Key_Insert);
    EXPECT_TRUE(v.view.Items[std::size_t(v.IndexOf("a.txt"))].Checked);
    EXPECT_EQ(v.view.Selected(), v.IndexOf("a.txt") + 1);
    // Keypad "/" inverts the checks: a.txt goes off, c.dat comes on, and ".." stays unchecked.
    v.Key(Qt::Key_Slash, Qt::KeypadModifier);
    EXPECT_FALSE(v.view.Items[std::size_t(v.IndexOf("a.txt"))].Checked);
    EXPECT_TRUE(v.view.Items[std::size_t(v.IndexOf("c.dat"))].Checked);
    EXPECT_FALSE(v.view.Items[0].Checked) << "never ..";
    // Keypad "*" checks the four files and sub, so five entries are counted, and the files' 3600
    // bytes give 3 k.
    v.Key(Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(v.view.CheckedInfo(), "3 k в 5 выделенных файлах");
}

TEST(NavigateView, ShortenedPath) {
    LocalView v;
    QDir().mkpath(v.rig.Path("first/second/third/fourth/fifth"));
    v.view.UpdateDir("X:\\first\\second\\third\\fourth\\fifth");
    v.view.SetWidthPath(10000);
    EXPECT_EQ(v.view.StringPath(), "X:\\first\\second\\third\\fourth\\fifth");
    const QFontMetrics metrics(v.view.font());
    // One pixel over the shortened text lets it fit: the middle components collapse into "..."
    // while the drive and the last two components stay.
    v.view.SetWidthPath(metrics.horizontalAdvance("X:\\...\\fourth\\fifth") + 1);
    EXPECT_EQ(v.view.StringPath(), "X:\\...\\fourth\\fifth");
}

TEST(NavigateView, FileOperations) {
    LocalView v;
    v.rig.Write("A/B/f.txt", "1");
    v.rig.Write("A/page.html", "<p>");
    v.rig.Write("A/page2.Htm", "<p>");
    v.rig.Write("A/setup.EXE", "");
    QDir().mkpath(v.rig.Path("AB"));
    v.view.UpdateDir("X:");
    // Copying A into its own subdirectory is refused, and the refusal reaches the rig as a
    // message.
    v.view.CopyObj(v.IndexOf("A"), "X:\\A\\B", &v.view);
    EXPECT_EQ(v.rig.messages.last(), "Нельзя копировать каталог X:\\A в собственный подкаталог X:\\A\\B");
    // "X:\\AB\\x" begins with the text "X:\\A", so this copy checks that the ancestry test
    // compares whole components.
    v.view.CopyObj(v.IndexOf("A"), "X:\\AB\\x", &v.view);
    EXPECT_EQ(v.rig.Read("AB/x/B/f.txt"), "1") << "a sibling with the same beginning is no sub-directory";

    v.view.UpdateDir("X:\\A");
    QStringList opened, started;
    // The callbacks replace opening and starting, so the test records what would have been
    // launched and nothing is run.
    v.view.OpenPage = [&](const QString &p) { opened << p; };
    v.view.StartProgram = [&](const QString &p) { started << p; };
    // ChangeDir on a file sends page.html to OpenPage and setup.EXE to StartProgram; page2.Htm
    // reaches neither, and both callbacks get the rig's local path rather than the X: form.
    for (const char *name : {"page.html", "page2.Htm", "setup.EXE"}) {
        v.view.Select(v.IndexOf(name));
        v.view.ChangeDir();
    }
    EXPECT_EQ(opened, QStringList{v.rig.Path("A/page.html")});
    EXPECT_EQ(started, QStringList{v.rig.Path("A/setup.EXE")});
    QString editorPath;
    // IsViewEditor gives the selected entry, still setup.EXE, in the view's X: form.
    EXPECT_TRUE(v.view.IsViewEditor(editorPath));
    EXPECT_EQ(editorPath, "X:\\A\\setup.EXE");

    // A move whose store was declined keeps its source.
    v.rig.Write("dst/page.html", "old");
    // rig.answers supplies the replies to prompts in order; IdNo declines overwriting the existing
    // dst/page.html.
    v.rig.answers = {IdNo};
    v.view.MoveRenameObj(v.IndexOf("page.html"), "X:\\dst\\page.html", &v.view, 0);
    EXPECT_TRUE(QFileInfo::exists(v.rig.Path("A/page.html")));
    EXPECT_EQ(v.rig.Read("dst/page.html"), "old");
    // dst/page2.Htm does not exist yet, so no prompt is needed, and the move removes the source.
    v.view.MoveRenameObj(v.IndexOf("page2.Htm"), "X:\\dst\\page2.Htm", &v.view, 0);
    EXPECT_FALSE(QFileInfo::exists(v.rig.Path("A/page2.Htm")));
    EXPECT_EQ(v.rig.Read("dst/page2.Htm"), "<p>");

    // Checked entries are deleted whatever is selected; a checked ".." is skipped.
    v.view.UpdateDir("X:\\A");
    v.view.SetChecked(v.IndexOf("page.html"), true);
    // Index 0 is "..", checked here to show that deletion passes it over.
    v.view.SetChecked(0, true);
    v.view.CountCheckedFiles();
    v.view.Select(v.IndexOf("setup.EXE"));
    v.rig.answers = {IdYes};
    // One confirmation covers the checked set; IdYes accepts it, and the selected setup.EXE is
    // left in place because it is not checked.
    v.view.DeleteObj(nullptr);
    EXPECT_EQ(v.rig.messages.last(), "Удалить выделенные объекты из X:\\A?");
    EXPECT_FALSE(QFileInfo::exists(v.rig.Path("A/page.html")));
    EXPECT_TRUE(QFileInfo::exists(v.rig.Path("A/setup.EXE")));

    // MakeDir leaves the new directory selected.
    v.view.MakeDir("X:\\A\\made");
    EXPECT_EQ(v.view.Items[std::size_t(v.view.Selected())].Caption, "made");
    // The new file's Caption is "new" while it is created as new.txt, so Caption carries no
    // extension.
    v.view.MakeFile("X:\\A\\new.txt");
    EXPECT_TRUE(QFileInfo::exists(v.rig.Path("A/new.txt")));
    EXPECT_EQ(v.view.Items[std::size_t(v.view.Selected())].Caption, "new");
}

// A link to a folder is listed as the folder it leads to, and copied and moved as the link all the same.
TEST(NavigateView, ALinkToAFolderIsCopiedAndMovedAsTheLink) {
    LocalView v;
    v.rig.Write("other/keep.txt", "keep");
    // The relative target "other" resolves beside the link, inside the rig's folder.
    ASSERT_TRUE(QFile::link("other", v.rig.Path("link")));
    v.view.UpdateDir("X:");
    // The listing follows the link to its target and marks the entry as a directory.
    ASSERT_TRUE(v.view.Items[std::size_t(v.IndexOf("link"))].IsDir());
    v.view.CopyObj(v.IndexOf("link"), "X:\\copy", &v.view);
    v.view.UpdateDir("X:");
    // The listing is refreshed first, so that IndexOf finds "link" in the view's current items
    // before the move.
    v.view.MoveRenameObj(v.IndexOf("link"), "X:\\moved", &v.view, 0);
    for (const char *name : {"copy", "moved"}) {
        EXPECT_TRUE(QFileInfo(v.rig.Path(name)).isSymLink()) << name;
        EXPECT_EQ(QFileInfo(v.rig.Path(name)).symLinkTarget(), v.rig.Path("other")) << name;
    }
    // After the move, nothing is left at the link's old path.
    EXPECT_FALSE(QFileInfo(v.rig.Path("link")).isSymLink());
    // The target folder still holds only keep.txt: neither the copy nor the move went into it.
    EXPECT_EQ(QDir(v.rig.Path("other")).entryList(QDir::Files), QStringList{"keep.txt"});
    EXPECT_TRUE(v.rig.messages.isEmpty()) << v.rig.messages.join("|").toStdString();
}

// Top level (empty path) holds WORKGROUP, WORKGROUP holds \\srv, \\srv holds \\srv\share, and only
// the share has folder contents.
class FakeNetwork : public NetworkBrowser {
public:
    QString ProviderName() override { return "Microsoft Windows Network"; }
    // The empty top has no parent; WORKGROUP's parent is the provider name; a path with two
    // backslashes such as \\srv goes up to WORKGROUP; deeper paths drop their last component, so
    // \\srv\share gives \\srv.
    bool Parent(const QString &remote, QString &parent) override {
        if (remote.isEmpty())
            return false;
        if (remote == "WORKGROUP") {
            parent = ProviderName();
        } else if (remote.count('\\') == 2) {
            parent = "WORKGROUP";
        } else {
            parent = remote.left(remote.lastIndexOf('\\'));
        }
        return true;
    }
    // Paths below the server level cannot be enumerated and fail.
    bool Enumerate(const QString &remote, QStringList &children) override {
        if (remote.isEmpty())
            children = {"WORKGROUP"};
        else if (remote == "WORKGROUP")
            children = {"\\\\srv"};
        else if (remote == "\\\\srv")
            children = {"\\\\srv\\share"};
        else
            return false;
        return true;
    }
    // Lists docs as a folder and readme.txt as a 12-byte file.
    bool ListFolder(const QString &path, std::vector<Entry> &entries) override {
        if (path != "\\\\srv\\share")
            return false;
        entries = {{"docs", true, 0, QDateTime(QDate(2024, 3, 1), QTime(9, 30))},
                   {"readme.txt", false, 12, QDateTime(QDate(2024, 3, 2), QTime(10, 0))}};
        return true;
    }
};

TEST(NavigatorCombo, NetworkLevels) {
    LocalRig rig;
    TNavigateView view;
    TDriveComboBoxConnect combo;
    combo.SetNetworkBrowser(std::make_unique<FakeNetwork>());
    combo.SetNavigateView(&view);
    // Choosing the provider lists the top level, which holds only WORKGROUP.
    combo.SetDrive("Microsoft Windows Network");
    EXPECT_EQ(Names(view), QStringList{"WORKGROUP"}) << "the top has no ..";
    view.Select(0);
    view.ChangeDir();
    EXPECT_EQ(Names(view), (QStringList{"..", "srv"}));
    // SubItems[3] holds the remote path an entry leads to; for ".." that is the parent, with ""
    // being the top.
    EXPECT_EQ(view.Items[0].SubItems[3], "") << "a group's parent is the top";
    EXPECT_EQ(view.Items[1].SubItems[3], "\\\\srv");
    view.Select(1);
    view.ChangeDir();
    // The leading backslashes are dropped from names, so \\srv\share is shown as srv\share.
    EXPECT_EQ(Names(view), (QStringList{"..", "srv\\share"}));
    view.Select(1);
    view.ChangeDir();
    EXPECT_EQ(Names(view), (QStringList{"..", "docs", "readme.txt"}));
    EXPECT_EQ(view.Items[0].SubItems[3], "\\\\srv");
    // SubItems[1] holds the size as text.
    EXPECT_EQ(view.Items[2].SubItems[1], "12");
}

TEST(NavigatorCombo, DrivesPortsAndTheInstrument) {
    LocalRig rig;
    rig.Write("local.txt", "x");
    ServerRig server;
    server.Write("on_instrument.txt", "y");
    TNavigateView view;
    TPortDriveComboBoxConnect combo;
    combo.SetNavigateView(&view);
    // CreateWnd fills the combo with the drives, the network provider and the ports.
    combo.CreateWnd();
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_TRUE(items.contains("X:\\ []") || items.filter("X:\\ [").size() == 1) << items.join("|").toStdString();
    EXPECT_TRUE(items.contains("Microsoft Windows Network"));
    EXPECT_TRUE(items.contains("Порт:7")) << "the pseudo-terminal of port 7 opens";

    combo.SetDrive("X:");
    EXPECT_EQ(combo.Drive(), "X:");
    // The rig's root is listed with no ".." and its first entry selected.
    EXPECT_EQ(Names(view), QStringList{"local.txt"});
    EXPECT_EQ(view.Selected(), 0);

    // Another choice while the instrument's identification is awaited is refused: it would delete the
    // file system whose wait is running.
    bool duringWait = false;
    // The timer fires inside the event loop that SetDrive runs while waiting for identification;
    // at that point LcdFs exists but is not yet the view's file system, and another entry is
    // chosen.
    QTimer::singleShot(0, &combo, [&] {
        duringWait = combo.LcdFs() && view.FileSystem() != combo.LcdFs();
        combo.setCurrentIndex(0);
        emit combo.activated(0);
    });
    combo.SetDrive("Порт:7");
    EXPECT_TRUE(duringWait) << "the choice came while the identification was awaited";
    // That choice was refused, so the combo stays on the port.
    EXPECT_EQ(combo.currentText(), "Порт:7");
    EXPECT_EQ(combo.Drive(), "Порт:7");
    ASSERT_NE(combo.LcdFs(), nullptr);
    EXPECT_EQ(view.FileSystem(), combo.LcdFs());
    EXPECT_EQ(Names(view), QStringList{"on_instrument.txt"});

    // The window only borrows combo and view for the screenshot; they are then removed and
    // unparented, because a QWidget deletes its children and these are stack objects.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(&combo);
    layout->addWidget(&view);
    window.resize(560, 300);
    window.show();
    SaveScreenshot(window, "navigator_instrument");
    layout->removeWidget(&combo);
    layout->removeWidget(&view);
    combo.setParent(nullptr);
    view.setParent(nullptr);

    combo.SetDrive("X:");
    EXPECT_EQ(combo.LcdFs(), nullptr) << "choosing a drive closes the instrument";
    // Closing the instrument sends a goodbye; events are pumped until the server has seen it.
    EXPECT_TRUE(PumpUntil([&] { return server.server.GoodbyeSeen(); }));
    // An empty drive clears the combo's choice, but the view keeps a file system.
    combo.SetDrive("");
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_NE(view.FileSystem(), nullptr) << "the local file system stays";
}

} // namespace
