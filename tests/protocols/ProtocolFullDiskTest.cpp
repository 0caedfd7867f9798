// The open protocol on a full disk and after a kill: a file-size limit makes a write fail as a full disk
// does.
#include "ProtocolEntryFixture.h"

#include "support/FileSizeLimit.h"

#include <QFileInfo>

#include <algorithm>

namespace {

qint64 LargestFile(const QString &folder) {
    qint64 largest = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files))
        largest = std::max(largest, info.size());
    return largest;
}

const QString CannotWrite = QStringLiteral("Не могу открыть файл");

// The contents row fits, the data section does not: the row is taken back with it, and the next try
// writes the whole entry after the first one.
TEST_F(ProtocolEntryTest, AnEntryThatDoesNotFitIsTakenBackFromEveryPage) {
    Entry(March15(10, 22, 5));
    const auto before = Contents(Work());
    const qint64 contentsSize = QFileInfo(Work(QStringLiteral("cnt1_1.html"))).size();
    const qint64 limitSize = LargestFile(Work()) + 100;
    ASSERT_GT(limitSize - contentsSize, 1000) << "the contents row must fit for this test to mean anything";

    TProtocolSnapshot holder = Ready(March15(10, 22, 9));
    {
        const FileSizeLimit limit(limitSize);
        AddProtocolEntry(0, holder, 0, {});
    }
    EXPECT_EQ(Contents(Work()), before);
    EXPECT_EQ(ProtocolState, 1);
    EXPECT_EQ(holder.HasData, 1) << "the results wait for another try";
    ASSERT_EQ(messages.size(), 1u) << "one message for the entry";
    EXPECT_EQ(messages[0].text, CannotWrite + u' ' + Work(QStringLiteral("150313 102205 _data_1.html")))
        << "the message names the page that failed";

    AddProtocolEntry(0, holder, 0, {});
    EXPECT_EQ(holder.HasData, 0);
    for (const auto &[name, bytes] : before)
        EXPECT_TRUE(Read(Work(name)).startsWith(bytes)) << name.toStdString();
    const QString contents = Text(Work(QStringLiteral("cnt1_1.html")));
    EXPECT_EQ(contents.count(QStringLiteral("<tr align=center>")), 2);
    EXPECT_EQ(contents.count(QStringLiteral("#15.03.13_10:22:09__1\">")), 2); // data and settings links
    for (const char *page : {"150313 102205 _data_1.html", "150313 102205 _sett_1.html"})
        EXPECT_EQ(Text(Work(QString::fromLatin1(page))).count(QStringLiteral("<A NAME=\"15.03.13_10:22:09__1\">")), 1)
            << page;
}

// The first entry does not fit: the protocol it began goes with it, no page left empty or torn.
TEST_F(ProtocolEntryTest, AFirstEntryThatDoesNotFitLeavesNoProtocol) {
    TProtocolSnapshot holder = Ready(March15(10, 22, 5));
    {
        const FileSizeLimit limit(200);
        AddProtocolEntry(0, holder, 0, {});
    }
    EXPECT_EQ(Files(Work()), QStringList());
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_EQ(messages.size(), 1u);

    AddProtocolEntry(0, holder, 0, {});
    EXPECT_EQ(ProtocolState, 1);
    EXPECT_TRUE(Text(Work(QStringLiteral("_Start_1.html"))).contains(QStringLiteral("<FRAMESET")));
}

// A kill between creating a page and writing it leaves it empty or with a piece of its head; the next
// protocol writes it anew. A page that holds something else is not ours to rewrite.
TEST_F(ProtocolEntryTest, APageLeftEmptyOrTornIsWrittenAgainByTheNextProtocol) {
    Entry(March15(10, 22, 5));
    const QByteArray frameset = Read(Work(QStringLiteral("_Start_1.html")));
    ASSERT_TRUE(frameset.contains("<FRAMESET"));
    struct Case {
        const char *name;
        QByteArray left;
        QByteArray expected;
    };
    const Case cases[] = {
        {"empty", QByteArray(), frameset},
        {"torn", frameset.left(frameset.size() / 2), frameset},
        {"another page", QByteArray("<HTML>kept</HTML>\n"), QByteArray("<HTML>kept</HTML>\n")},
    };
    for (const Case &c : cases) {
        ResetProtocol();
        ASSERT_TRUE(QDir(Work()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(Work()));
        QFile page(Work(QStringLiteral("_Start_1.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(c.left);
        page.close();
        Entry(March15(11, 0, 0));
        EXPECT_EQ(ProtocolState, 1) << c.name;
        EXPECT_EQ(Read(Work(QStringLiteral("_Start_1.html"))), c.expected) << c.name;
    }
}

TEST_F(ProtocolEntryTest, CommentFillingThatDoesNotFitLeavesThePageAndSaysSo) {
    const QString path = dir.path(QStringLiteral("page.html"));
    const QByteArray page = "<NOBR/NOBR>" + QByteArray(48, ' ') + QByteArray(5000, 'p');
    dir.write(QStringLiteral("page.html"), page);
    ProtocolComment = QStringLiteral("Кабель 3");
    {
        const FileSizeLimit limit(page.size() / 2);
        FillCommentField(path);
    }
    EXPECT_EQ(Read(path), page);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, CannotWrite + u' ' + path);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("page.html*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("page.html")});
}

} // namespace
