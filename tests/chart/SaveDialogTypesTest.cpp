/*
 * Tests that drive the real Qt save dialogs of the chart and grid helpers through FileDialogUser,
 * which types names, picks a type and ends the dialog. The picture and table files are checked by
 * extension and by their first bytes, and the dialogs' start folder and proposed name are checked
 * for many folder names. Every message is recorded and answered Yes, so a question does not block,
 * and the tests expect none.
 */
#include "chart/Chart.h"
#include "chart/ChartlibChart.h"

#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "support/DiskNames.h"
#include "support/FileDialogUser.h"
#include "support/QStringPrinting.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QFileInfo>
#include <QTableWidget>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The chart and grid helpers' save dialogs as Qt shows them, a user choosing each type offered and
// typing a name without an extension: the type gives the name its extension, and the extension decides
// what is written.
class SaveDialogTypes : public ::testing::Test {
protected:
    SaveDialogTypes() {
        window.setWindowTitle(QStringLiteral("Спектр, 1:2/3.4"));
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages.push_back(request);
            return int(IdYes);
        });
        // Clears the dialog hooks, so the helpers open the Qt dialog that FileDialogUser operates.
        SetChartDialogs({});
    }
    // The chart dialogs were already cleared in the constructor, so only the message handler needs
    // resetting.
    ~SaveDialogTypes() override { SetMessageBoxHandler({}); }

    // Lists only the files of a subfolder of the temporary directory.
    QStringList Files(const QString &folder) const { return QDir(dir.path(folder)).entryList(QDir::Files); }

    TempProgramDir dir;
    QWidget window;
    std::vector<MessageRequest> messages;
};

bool IsEmf(const QByteArray &bytes) {
    // Requires at least 44 bytes, so both 32-bit little-endian reads, at offsets 0 and 40, stay
    // inside the data.
    return bytes.size() >= 44 && qFromLittleEndian<quint32>(bytes.constData()) == 1 &&
           qFromLittleEndian<quint32>(bytes.constData() + 40) == 0x464D4520;
}

TEST_F(SaveDialogTypes, ThePictureTypeChosenNamesAndDecidesThePicture) {
    TChart chart;
    chart.resize(320, 240);
    chart.show();
    chart.Repaint();
    // The picture dialog starts in this Picture folder, and the typed name is written there.
    QDir().mkpath(dir.path(QStringLiteral("Picture")));
    const struct {
        const char *type, *file;
        std::function<bool(const QByteArray &)> format;
    } cases[] = {
        {"*.jpg", "graph.jpg", [](const QByteArray &b) { return b.startsWith("\xFF\xD8\xFF"); }},
        {"*.bmp", "graph.bmp", [](const QByteArray &b) { return b.startsWith("BM"); }},
        {"*.emf", "graph.emf", IsEmf},
        {"*.wmf", "graph.wmf", [](const QByteArray &b) { return b.startsWith("\xD7\xCD\xC6\x9A"); }},
    };
    for (const auto &c : cases) {
        // Types "graph" and picks one type; the type adds its extension, and that extension
        // decides the format.
        FileDialogUser user({QStringLiteral("graph")}, {}, {QString::fromLatin1(c.type)});
        SaveChartPicture(&window, chart);
        EXPECT_EQ(user.offered, 1) << c.type;
        // Every case offers the same four types in this order, whichever one is picked.
        EXPECT_EQ(user.typeBox, (QStringList{QStringLiteral("Файлы (*.jpg)"), QStringLiteral("Файлы (*.bmp)"),
                                             QStringLiteral("Файлы (*.emf)"), QStringLiteral("Файлы (*.wmf)")}));
        const QString file = QStringLiteral("Picture/") + QString::fromLatin1(c.file);
        EXPECT_TRUE(c.format(dir.read(file))) << c.file;
        EXPECT_TRUE(messages.empty()) << c.type;
    }
    EXPECT_EQ(Files(QStringLiteral("Picture")).size(), 4);
}

// A name with a dot of its own, or none, typed into the real dialog takes the chosen type's extension; a name of no
// picture type, as an answer standing in for the dialog may give, is told and writes nothing.
TEST_F(SaveDialogTypes, APictureNameWithADotOfItsOwnIsWrittenOrTold) {
    TChart chart;
    chart.resize(320, 240);
    chart.show();
    chart.Repaint();
    QDir().mkpath(dir.path(QStringLiteral("Picture")));
    // A bare name too, each ended by the Save button and by Enter in the name field.
    for (const DialogEnd end : {DialogEnd::Button, DialogEnd::Enter}) {
        // A name with a dot still gets the chosen ".bmp", e.g. "graph.png.bmp". Three names times
        // two ways of ending the dialog give six files.
        for (const char *typed : {"graph", "line 12.5", "graph.png"}) {
            const QString name =
                (end == DialogEnd::Enter ? QStringLiteral("enter ") : QString()) + QString::fromLatin1(typed);
            FileDialogUser user({name}, {}, {QStringLiteral("*.bmp")}, end);
            SaveChartPicture(&window, chart);
            EXPECT_EQ(user.offered, 1) << name.toStdString();
            EXPECT_TRUE(dir.read(QStringLiteral("Picture/") + name + QStringLiteral(".bmp")).startsWith("BM"))
                << name.toStdString();
        }
    }
    EXPECT_EQ(Files(QStringLiteral("Picture")).size(), 6);
    EXPECT_TRUE(messages.empty());

    const QString png = dir.path(QStringLiteral("Picture/other.png"));
    // A hook returns a ".png" path directly. No picture type matches it, so one warning naming the
    // path is shown and no file is added.
    SetChartDialogs({[&png](QWidget *, const TSaveDialogRequest &) { return png; }, {}, {}});
    SaveChartPicture(&window, chart);
    SetChartDialogs({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(png)) << messages[0].text.toStdString();
    EXPECT_EQ(messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(Files(QStringLiteral("Picture")).size(), 6);
}

TEST_F(SaveDialogTypes, TheTableTypeChosenNamesAndDecidesTheTable) {
    QTableWidget grid(2, 2, &window);
    const QString cells[] = {QStringLiteral("Частота"), QStringLiteral("Уровень"), QStringLiteral("1000"),
                             QStringLiteral("-10")};
    for (int i = 0; i < 4; ++i)
        grid.setItem(i / 2, i % 2, new QTableWidgetItem(cells[i]));
    QDir().mkpath(dir.path(QStringLiteral("Report")));
    QString maskFolder = dir.path(QStringLiteral("Masks/"));
    QString reportFolder = dir.path(QStringLiteral("Report/"));
    const struct {
        const char *type, *file;
        QByteArray start;
    } cases[] = {
        {"*.txt", "tbl.txt", ToCp1251(QStringLiteral("Спектр, 1:2/3.4\nЧастота;Уровень\n1000;-10\n"))},
        {"*.html", "tbl.html", QByteArray("<HTML><HEAD>")},
    };
    for (const auto &c : cases) {
        FileDialogUser user({QStringLiteral("tbl")}, {}, {QString::fromLatin1(c.type)});
        SaveGridToFile(&window, &grid, maskFolder, reportFolder);
        EXPECT_EQ(user.offered, 1) << c.type;
        EXPECT_EQ(user.typeBox,
                  (QStringList{QStringLiteral("Текстовый файл (*.txt)"), QStringLiteral("Файл (*.html)")}));
        const QByteArray bytes = dir.read(QStringLiteral("Report/") + QString::fromLatin1(c.file));
        EXPECT_TRUE(bytes.startsWith(c.start)) << c.file << ": " << bytes.left(60).toStdString();
    }
    EXPECT_TRUE(dir.read(QStringLiteral("Report/tbl.html")).contains(ToCp1251(QStringLiteral(">Частота<"))));
    EXPECT_EQ(Files(QStringLiteral("Report")).size(), 2);
    EXPECT_TRUE(messages.empty());
}

// The picture and the table dialogs start in their folders (the program's Picture folder, the last report
// folder), whatever the first character of the folder's name (Qt's resources ':', '~', '-', '.', a space) and
// however long, with the window's caption proposed; the next name typed, ':' first, is written there.
TEST_F(SaveDialogTypes, ThePictureAndTableDialogsStartInTheirFoldersWhateverTheirNames) {
    TChart chart;
    chart.resize(320, 240);
    chart.show();
    chart.Repaint();
    QTableWidget grid(1, 1, &window);
    grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("1000")));
    FileDialogStart start;
    // Each name from StartNames becomes a program folder, and R9_PROGRAM_DIR points there for the
    // picture dialog.
    for (const QString &name : StartNames()) {
        SCOPED_TRACE(name.toStdString());
        window.setWindowTitle(name);
        const QString program = QFileInfo(dir.path(name)).absoluteFilePath();
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Picture")));
        qputenv("R9_PROGRAM_DIR", QFile::encodeName(program));
        {
            FileDialogUser user({QStringLiteral(":next")}, start.Look(), {QStringLiteral("*.bmp")});
            SaveChartPicture(&window, chart);
            EXPECT_EQ(user.offered, 1);
        }
        // The variable is set back to the temporary directory before the next name.
        qputenv("R9_PROGRAM_DIR", QFile::encodeName(dir.path()));
        EXPECT_EQ(start.folder, program + QStringLiteral("/Picture"));
        EXPECT_EQ(start.proposed, CaptionFileName(&window));
        EXPECT_TRUE(dir.read(name + QStringLiteral("/Picture/:next.bmp")).startsWith("BM"));

        QString maskFolder = program + u'/';
        QString reportFolder = program + u'/';
        // Clears the recorded start, so the table dialog's own folder and proposed name are
        // checked.
        start = {};
        {
            FileDialogUser user({QStringLiteral(":next")}, start.Look(), {QStringLiteral("*.txt")});
            SaveGridToFile(&window, &grid, maskFolder, reportFolder);
            EXPECT_EQ(user.offered, 1);
        }
        // The table dialog starts in the report folder without its trailing '/'. The file is
        // written there, so reportFolder keeps the same value.
        EXPECT_EQ(start.folder, program);
        EXPECT_EQ(start.proposed, CaptionFileName(&window));
        EXPECT_TRUE(dir.read(name + QStringLiteral("/:next.txt")).contains("1000"));
        EXPECT_EQ(reportFolder, program + u'/');
    }
    EXPECT_TRUE(messages.empty());
}

} // namespace
