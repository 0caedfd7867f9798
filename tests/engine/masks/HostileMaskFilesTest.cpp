#include "engine/masks/PointFileBytes.h"
#include "engine/masks/TMASK.h"
#include "engine/masks/WeightingFile.h"

#include "platform/MessageService.h"
#include "support/HostileFiles.h"
#include "support/TempProgramDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <tuple>

namespace {

// What a reader of mask and weighting files told of the file at a path, and whether it took points from it.
struct Told {
    QString text;
    bool tookPoints = false;
};

class Chooser : public TMaskFileChooser {
public:
    QString ReplaceMissing(const QString &path) override {
        told << QStringLiteral("missing ") + path;
        return {};
    }
    void ReportDamaged(const QString &path, const QString &reason) override {
        told << QStringLiteral("Файл '") + path + QStringLiteral("': ") + reason;
    }
    void Dropped(int) override {}
    QStringList told;
};

struct Reader {
    const char *name, *extension;
    Told (*read)(const QString &path);
};

const Reader Readers[] = {
    {"the mask in force", ".9sf",
     [](const QString &path) {
         TMASK mask;
         mask.Names << QStringLiteral("mask.9sf");
         mask.Paths << path;
         Chooser chooser;
         mask.LoadFiles(chooser);
         return Told{chooser.told.join(u'|'), mask.Count() > 0};
     }},
    {"the weighting characteristic taken (meter page, configuration)", ".9wf",
     [](const QString &path) {
         QStringList told;
         SetMessageBoxHandler([&told](const MessageRequest &request) {
             told << request.text;
             return 0;
         });
         const bool took = TakeWeightingFile(path).has_value();
         SetMessageBoxHandler({});
         return Told{told.join(u'|'), took};
     }},
};

// A mask file lies in a folder others may write: whatever stands under its name there, a file far larger than any
// mask, a pipe nobody writes or a link to an endless device, every reader refuses it at once, telling the user the
// file and why, and takes no point from it; none waits on it or reads it without end. A row each, every reader
// against every shape, each row in a process of its own under ctest, as a read without a bound ends its process.
class HostileMaskFiles : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(HostileMaskFiles, EveryReaderRefusesWhatIsNoMaskFileAtOnceAndTellsIt) {
    const char *const why[] = {"слишком большой", "не обычный файл", "не обычный файл"};
    const Reader &reader = Readers[std::get<0>(GetParam())];
    const int shape = std::get<1>(GetParam());
    const HostileFile &hostile = HostileFiles[shape];
    const std::string row = std::string(reader.name) + ", " + hostile.shape;
    SCOPED_TRACE(row);
    TempProgramDir dir;
    const QString path = dir.path(QStringLiteral("Маска") + QLatin1String(reader.extension));
    ASSERT_TRUE(hostile.make(QFile::encodeName(path)));
    Told told;
    ReadWithinBounds(row, [&] { told = reader.read(path); });
    EXPECT_FALSE(told.tookPoints);
    EXPECT_TRUE(told.text.contains(path) && told.text.contains(QString::fromUtf8(why[shape])))
        << told.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryReaderAndShape, HostileMaskFiles,
                         ::testing::Combine(::testing::Range(0, int(std::size(Readers))),
                                            ::testing::Range(0, int(std::size(HostileFiles)))));

// The bound lies far above any real file: a graph's largest curve saved as a mask is read whole, and a file one
// byte over the bound is refused.
TEST(PointFileBound, LiesAboveTheLargestCurveAGraphSaves) {
    TempProgramDir dir;
    QByteArray curve = "==Маска\r\n";
    for (int i = 0; i < 16384; ++i)
        curve += QByteArray::number(i * 0.0625, 'f', 6) + "    " + QByteArray::number(-40 + i % 7, 'f', 6) + "\r\n";
    dir.write(QStringLiteral("curve.9sf"), curve);
    QByteArray bytes;
    EXPECT_EQ(ReadPointFileBytes(dir.path(QStringLiteral("curve.9sf")), bytes), QString());
    EXPECT_EQ(bytes, curve);

    QFile over(dir.path(QStringLiteral("over.9sf")));
    ASSERT_TRUE(over.open(QIODevice::WriteOnly) && over.resize(kLargestPointFile + 1));
    over.close();
    EXPECT_TRUE(ReadPointFileBytes(over.fileName(), bytes).contains(QString::fromUtf8("слишком большой")));
    EXPECT_TRUE(bytes.isEmpty());
}

} // namespace
