#include "ProtocolEntryFixture.h"

#include "ProtocolLinks.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int Count(const QString &text, const QString &what) {
    return int(text.count(what));
}

TEST_F(ProtocolEntryTest, TwoOwnEntriesMakeOneProtocolWithTwoContentsRowsAndOneDataPage) {
    Entry(March15(10, 22, 5), QStringLiteral("линия <1> & 2"));
    Entry(March15(10, 22, 9));
    ASSERT_EQ(ProtocolState, 1);
    EXPECT_EQ(Files(Work()), (QStringList{QStringLiteral("150313 102205 _data_1.html"),
                                          QStringLiteral("150313 102205 _sett_1.html"), QStringLiteral("_Start_1.html"),
                                          QStringLiteral("cnt0_1.html"), QStringLiteral("cnt1_1.html")}));
    const QString list = Text(Work(QStringLiteral("cnt0_1.html")));
    EXPECT_EQ(Count(list, QStringLiteral("<LI>")), 1);
    EXPECT_TRUE(list.contains(
        QStringLiteral("<A NAME=\"15.03.13_10:22:05__1\"></A><A href=\".\\cnt1_1.html#15.03.13_10:22:05__1\">")));
    EXPECT_TRUE(list.contains(QStringLiteral("<NOBR><STRONG><SMALL>15.03.13 10:22:05 <NOBR/NOBR>") + QString(48, ' ') +
                              QStringLiteral("</SMALL></STRONG></NOBR></A></LI>\n")));

    const QString contents = Text(Work(QStringLiteral("cnt1_1.html")));
    EXPECT_EQ(Count(contents, QStringLiteral("<tr align=center>")), 2);
    EXPECT_EQ(Count(contents, QStringLiteral("<H5 align=left>")), 1);
    // The comment stands escaped in the first title; the second entry has none.
    EXPECT_TRUE(contents.contains(QStringLiteral(
        "<tr align=center><td align=left><A href=\".\\150313 102205 _data_1.html#15.03.13_10:22:05__1\">"
        "<STRONG><SMALL><NOBR>15.03.13 10:22:05 </NOBR> <NOBR>SIN/2_Г_И_симм/1024 кГц"
        "<FONT COLOR=\"#008000\">&nbsp(линия &lt;1&gt; &amp; 2)</FONT></NOBR></SMALL></STRONG></A></td>\n"
        "<td>12.50 дБ</td><td>Норма</td><td><A href=\".\\150313 102205 _sett_1.html#15.03.13_10:22:05__1\">\n")));
    EXPECT_TRUE(contents.contains(QStringLiteral("<NOBR>SIN/2_Г_И_симм/1024 кГц</NOBR></SMALL>")));

    const QString data = Text(Work(QStringLiteral("150313 102205 _data_1.html")));
    EXPECT_EQ(Count(data, QStringLiteral("<A NAME=\"15.03.13_10:22:05__1\">")), 1);
    EXPECT_EQ(Count(data, QStringLiteral("<A NAME=\"15.03.13_10:22:09__1\">")), 1);
    const QString settings = Text(Work(QStringLiteral("150313 102205 _sett_1.html")));
    EXPECT_EQ(Count(settings, QStringLiteral("<A NAME=\"15.03.13_10:22:0")), 2);
    // Every page is windows-1251 and says so.
    for (const QString &name : Files(Work()))
        EXPECT_TRUE(Read(Work(name)).contains("charset=windows-1251")) << name.toStdString();
    EXPECT_TRUE(Read(Work(QStringLiteral("cnt1_1.html"))).contains(ToCp1251(QStringLiteral("Результаты измерений"))));
}

TEST_F(ProtocolEntryTest, ARemoteEntryIsStampedWithThisAnalysersLastDataTime) {
    LastDataTime = March15(11, 0, 1);
    TProtocolSnapshot holder = Ready(March15(3, 4, 5));
    AddProtocolEntry(1, holder, 0, QStringLiteral("не показан"));
    EXPECT_EQ(ProtocolPageStamp, QStringLiteral("15.03.13_11:00:01_REMOTE_R9_1"));
    EXPECT_EQ(ProtocolEntryTitle, QStringLiteral("<NOBR>15.03.13 11:00:01 </NOBR> <NOBR>SIN/2_Г_И_симм/1024 кГц"
                                                 "<FONT COLOR=\"#008000\"> (уд.R-9)</FONT></NOBR>"));
    EXPECT_TRUE(
        Text(Work(QStringLiteral("cnt1_1.html"))).contains(QStringLiteral("#15.03.13_11:00:01_REMOTE_R9_1\">")));
    EXPECT_TRUE(QFileInfo::exists(Work(QStringLiteral("150313 110001 _data_1.html"))));
    EXPECT_EQ(holder.HasData, 0);
    EXPECT_EQ(holder.MasterDone, 0);
}

// While a measurement is being ended nothing is written, the refusal is told and the results wait; once the
// stop has ended (the outer one, where a stop was asked for within it), the same results are written.
TEST_F(ProtocolEntryTest, NothingIsWrittenWhileStoppingAndTheHolderStaysReady) {
    TProtocolSnapshot holder = Ready(March15(10, 22, 5));
    {
        const TStoppingScope stopping;
        // A stop asked for again while one runs ends before it: the first stop still refuses.
        { const TStoppingScope again; }
        EXPECT_FALSE(AddProtocolEntry(0, holder, 0, {}));
        EXPECT_FALSE(QDir(Work()).exists());
        EXPECT_EQ(ProtocolState, 0);
        EXPECT_EQ(holder.HasData, 1);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Запись в протокол не произведена"))) << messages[0].text.toStdString();
    }
    EXPECT_FALSE(Stopping);
    EXPECT_TRUE(AddProtocolEntry(0, holder, 0, {}));
    EXPECT_EQ(ProtocolState, 1);
    EXPECT_EQ(holder.HasData, 0);
    EXPECT_EQ(messages.size(), 1u);
}

// A block from a peer or a damaged recording: only a kind 1..7 with all its rows is taken; anything else
// is logged and dropped, and the holder is cleared so that it is not offered again.
TEST_F(ProtocolEntryTest, ABlockThatDoesNotDecodeIsLoggedAndDropped) {
    struct Case {
        const char *name;
        int kind;
        int cut; // bytes taken off the end
        bool written;
    };
    const Case cases[] = {
        {"kind 0", 0, 0, false},         {"kind 8", 8, 0, false},      {"header only", 1, 12 * 32, false},
        {"last row short", 1, 1, false}, {"complete SIN", 1, 0, true}, {"complete SYNC", 7, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetProtocol();
        QDir(Work()).removeRecursively();
        TProtocolSnapshot holder;
        holder.Results = ResultsBlock(March15(10, 22, 5), c.kind, 32).Bytes;
        holder.Results.resize(holder.Results.size() - std::size_t(c.cut));
        holder.HasData = 1;
        AddProtocolEntry(1, holder, 0, {});
        EXPECT_EQ(ProtocolState, c.written ? 1 : 0);
        EXPECT_EQ(holder.HasData, 0);
        EXPECT_EQ(holder.Results.empty(), !c.written);
        EXPECT_EQ(QDir(Work()).exists(), c.written);
        if (!c.written) {
            EXPECT_TRUE(Text(dir.path(QStringLiteral("debug.txt"))).contains(QStringLiteral("не принят")));
        }
    }
    // A peer's block with more rows than the SYNC table has: its rows beyond the table are dropped.
    std::vector<ParamResult> results;
    TProtocolHeader header;
    ASSERT_TRUE(DecodeProtocolResults(ResultsBlock(March15(1, 2, 3), 7, 40).Bytes, header, results));
    EXPECT_EQ(header.RowCount, 40);
    EXPECT_EQ(results.size(), std::size_t(ParamTableRowCounts[7]));
    EXPECT_EQ(ProtocolEntryRows(7, results).size(), std::size_t(ParamTableRowCounts[7]));
}

// The quality cell shows "-" without a measured quality, a failing one with its minus; the compliance cell follows
// row 1's verdict.
TEST_F(ProtocolEntryTest, ContentsRowCells) {
    struct Case {
        float quality;
        uint8_t verdict;
        const char *cells;
    };
    const Case cases[] = {
        {NoValue, 1, "<td>-</td><td>Норма</td>"},
        {-3.25f, 0, "<td>-3.25 дБ</td><td bgcolor=\"lightpink\">Ненорма</td>"},
        {0.0f, 3, "<td>0.00 дБ</td><td>&nbsp</td>"},
        // A quality that fails keeps its minus where it rounds to zero.
        {-0.001f, 0, "<td>-0.00 дБ</td><td bgcolor=\"lightpink\">Ненорма</td>"},
        {0.001f, 1, "<td>0.00 дБ</td><td>Норма</td>"},
    };
    for (const Case &c : cases) {
        ResetProtocol();
        QDir(Work()).removeRecursively();
        TProtocolSnapshot holder = Ready(March15(10, 22, 5), 1, c.quality, c.verdict);
        AddProtocolEntry(0, holder, 0, {});
        EXPECT_TRUE(Text(Work(QStringLiteral("cnt1_1.html"))).contains(QString::fromUtf8(c.cells))) << c.cells;
    }
}

// The entry titles and the protocol header for scenario entries, under remote control and with a named
// remote scenario; the scenario is a hand-made one behind the scenario hooks.
TEST_F(ProtocolEntryTest, ScenarioAndRemoteControlTitlesAndHeaders) {
    ProtocolScenario().RowConfigPath = [] { return QStringLiteral("/cfg/Линия <A>.cfg"); };
    ProtocolScenario().ScenarioPath = [] { return QStringLiteral("/scn/Проверка.scn"); };
    ProtocolScenario().RepeatNumber = [] { return 7; };
    struct Case {
        const char *name;
        int remote, scenarioRow, peerState;
        bool peerLink; // made by the remote link (the peer's request), not by this analyser
        const char *remoteScenario;
        const char *title;  // after "<NOBR>15.03.13 10:22:05 </NOBR> "
        const char *header; // after the stamp
    };
    const Case cases[] = {
        {"scenario, own", 0, 3, 0, false, "", "<NOBR>Линия &lt;A&gt;</NOBR>", "<NOBR>Проверка №0007</NOBR>  "},
        {"scenario, remote", 1, 3, 0, false, "", "<NOBR>Линия &lt;A&gt; <FONT COLOR=\"#008000\">(уд.R-9)</FONT></NOBR>",
         "<NOBR>Проверка №0007</NOBR>  "},
        {"under control", 0, 0, 2, true, "", "<NOBR>SIN/2_Г_И_симм/1024 кГц</NOBR>", ""},
        {"under control, remote scenario", 0, 0, 2, true, "Дальний", "<NOBR>конф&amp;1</NOBR>",
         "<NOBR>Дальний №0012</NOBR>  "},
        {"scenario under control, remote scenario wins", 0, 3, 2, true, "Дальний", "<NOBR>Линия &lt;A&gt;</NOBR>",
         "<NOBR>Дальний №0012</NOBR>  "},
        // The user's own entry while the peer controls this analyser is no entry of the peer's control.
        {"own entry while paired", 0, 0, 2, false, "Дальний",
         "<NOBR>SIN/2_Г_И_симм/1024 кГц<FONT COLOR=\"#008000\">&nbsp(комментарий)</FONT></NOBR>", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolState = 0;
        UnderRemoteControl = 0;
        Settings.PeerConnectState = c.peerState;
        PeerScenario.Name = QString::fromUtf8(c.remoteScenario);
        PeerScenario.ConfigName = QStringLiteral("конф&1");
        PeerScenario.Number = 12;
        TProtocolSnapshot holder = Ready(March15(10, 22, 5));
        LastDataTime = March15(10, 22, 5);
        AddProtocolEntry(c.remote, holder, c.scenarioRow, QStringLiteral("комментарий"), c.peerLink);
        EXPECT_EQ(UnderRemoteControl, c.peerLink && c.peerState > 0 ? 1 : 0);
        EXPECT_EQ(ProtocolEntryTitle, QStringLiteral("<NOBR>15.03.13 10:22:05 </NOBR> ") + QString::fromUtf8(c.title));
        EXPECT_EQ(ProtocolHeaderText,
                  QStringLiteral("15.03.13 10:22:05 ") + QString::fromUtf8(c.header) + ProtocolCommentField());
    }
}

// Entries of one second (the protocol button right after a master run, two batch commands in a row): the
// first keeps the names of its stamp, a later one gets a suffix in its anchor and its picture names, and
// each contents row links to its own section and settings. An entry of the next second has none.
TEST_F(ProtocolEntryTest, EntriesOfOneSecondKeepTheirOwnAnchorsAndPictures) {
    for (const int second : {5, 5, 5, 6})
        EntryWithPicture(March15(10, 22, second));
    const QStringList anchors = {QStringLiteral("15.03.13_10:22:05__1"), QStringLiteral("15.03.13_10:22:05__1-2"),
                                 QStringLiteral("15.03.13_10:22:05__1-3"), QStringLiteral("15.03.13_10:22:06__1")};
    const QString contents = Text(Work(QStringLiteral("cnt1_1.html")));
    const QString data = Text(Work(QStringLiteral("150313 102205 _data_1.html")));
    const QString settings = Text(Work(QStringLiteral("150313 102205 _sett_1.html")));
    for (const QString &anchor : anchors) {
        SCOPED_TRACE(anchor.toStdString());
        const QString name = QStringLiteral("<A NAME=\"") + anchor + QStringLiteral("\"></A>");
        EXPECT_EQ(Count(data, name), 1);
        EXPECT_EQ(Count(settings, name), 1);
        EXPECT_EQ(Count(contents, QStringLiteral("_data_1.html#") + anchor + '"'), 1);
        EXPECT_EQ(Count(contents, QStringLiteral("_sett_1.html#") + anchor + '"'), 1);
    }
    // Each entry has a picture of its own, shown once.
    const QStringList pictures = QDir(Work()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pictures.size(), 4) << pictures.join(' ').toStdString();
    for (const char *stem : {"150313_102205_1_", "150313_102205_1-2_", "150313_102205_1-3_", "150313_102206_1_"})
        EXPECT_EQ(pictures.filter(QRegularExpression(QStringLiteral("^") + QString::fromLatin1(stem))).size(), 1)
            << stem;
    for (const QString &picture : pictures)
        EXPECT_EQ(Count(data, QStringLiteral("<IMG SRC=\".\\") + picture + '"'), 1) << picture.toStdString();
    ExpectLinksResolve({Work()});
}

// The pieces a file lies in on its disk (its bytes synced first), or -1 where its file system does not tell.
int PiecesOnDisk(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct fiemap map {};
    map.fm_length = FIEMAP_MAX_OFFSET;
    map.fm_flags = FIEMAP_FLAG_SYNC;
    const int result = ::ioctl(fd, FS_IOC_FIEMAP, &map);
    ::close(fd);
    return result == 0 ? int(map.fm_mapped_extents) : -1;
}

// An entry appends a few kilobytes to each page; a page whose appends landed each in a piece of its own would
// be given back to the device piece by piece when the filing removes it from the work folder, and a filing of
// a long protocol would keep the user waiting many times as long at Stop.
TEST_F(ProtocolEntryTest, APageGrownByManyEntriesLiesInFewPiecesOnItsDisk) {
    for (int i = 0; i < 100; ++i)
        EntryWithPicture(March15(10, i / 60, i % 60));
    for (const QString &page : {Work(QStringLiteral("150313 100000 _data_1.html")),
                                Work(QStringLiteral("150313 100000 _sett_1.html"))}) {
        const int pieces = PiecesOnDisk(page);
        if (pieces < 0)
            GTEST_SKIP() << "the file system of " << page.toStdString() << " does not tell where a file lies";
        EXPECT_LE(pieces, 30) << page.toStdString();
    }
}

// A long comment (a batch command carries any length) is cut in the titles of all three pages as in the
// comment field, without splitting an entity, so that the columns beside the title stay on the screen.
TEST_F(ProtocolEntryTest, ALongCommentIsCutInTheTitles) {
    const QString comment = QString(57, u'к') + QStringLiteral("&") + QString(242, u'д');
    Entry(March15(10, 22, 5), comment);
    const QString shown =
        QStringLiteral("<FONT COLOR=\"#008000\">&nbsp(") + QString(57, u'к') + QStringLiteral(")</FONT></NOBR>");
    EXPECT_TRUE(ProtocolEntryTitle.endsWith(shown)) << ProtocolEntryTitle.toStdString();
    for (const char *page : {"cnt1_1.html", "150313 102205 _data_1.html", "150313 102205 _sett_1.html"}) {
        const QString text = Text(Work(QString::fromUtf8(page)));
        EXPECT_EQ(Count(text, shown), 1) << page;
        EXPECT_FALSE(text.contains(QStringLiteral("кд"))) << page;
    }
    EXPECT_EQ(ProtocolCommentText(comment) + QString(2, ' '), CommentFieldText(comment));
}

// Names with characters that windows-1251 lacks (possible in Linux file names, and in a peer's names)
// stand in the pages as character references, so that they read as they were typed.
TEST_F(ProtocolEntryTest, NamesOutsideWindows1251ReadAsTyped) {
    const QString snowman = QStringLiteral("Линия ☃ 日");
    const QString face = QString::fromUcs4(U"Пара 😀");
    ProtocolScenario().RowConfigPath = [snowman] { return QStringLiteral("/cfg/") + snowman + QStringLiteral(".cfg"); };
    ProtocolScenario().ScenarioPath = [face] { return QStringLiteral("/scn/") + face + QStringLiteral(".scn"); };
    ProtocolScenario().RepeatNumber = [] { return 1; };
    TProtocolSnapshot holder = Ready(March15(10, 22, 5));
    AddProtocolEntry(0, holder, 3, {});
    Entry(March15(10, 22, 6), QStringLiteral("комментарий ★"));
    const QByteArray list = Read(Work(QStringLiteral("cnt0_1.html")));
    const QByteArray contents = Read(Work(QStringLiteral("cnt1_1.html")));
    EXPECT_TRUE(list.contains(ToCp1251(QStringLiteral("Пара &#128512; №0001"))));
    EXPECT_TRUE(contents.contains(ToCp1251(QStringLiteral("<NOBR>Линия &#9731; &#26085;</NOBR>"))));
    EXPECT_TRUE(contents.contains(ToCp1251(QStringLiteral("&nbsp(комментарий &#9733;)"))));
    for (const QByteArray &page : {list, contents})
        EXPECT_FALSE(page.contains('?'));
}

// A folder that cannot be made: the entry is dropped with the file's message and its results wait.
TEST_F(ProtocolEntryTest, AProtocolThatCannotBeOpenedKeepsTheResultsReady) {
    QDir().mkpath(dir.path(QStringLiteral("Report")));
    dir.write(QStringLiteral("Report/Temp1"), "a file where the folder belongs");
    TProtocolSnapshot holder = Ready(March15(10, 22, 5));
    AddProtocolEntry(0, holder, 0, {});
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_EQ(holder.HasData, 1);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Не могу открыть файл")));
}

} // namespace
