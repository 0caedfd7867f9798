// Records two blocks and saves the recording under "line" in the folder given, as Stop does (the save dialog
// answered, each question Yes), for a test that looks at its file calls under the file-call shim. Makes an
// empty file "step-save" in the program folder just before the save, so that the test tells the save's calls
// from the recorder's.
#include "RecordingFixture.h"

#include "support/SaveDialogAnswers.h"

#include "platform/ProgramDir.h"
#include "storage/recording/SaveRecordingAs.h"

#include <QApplication>

namespace {

class SaveOnce : public RecordingTest {
public:
    void TestBody() override {}

    bool Run(const QString &folder) {
        SetUp();
        std::vector<TSaveDialogRequest> requests;
        std::vector<QString> chosen{QDir(folder).filePath(QStringLiteral("line.idx"))};
        SetChartDialogs({AnswerSaveDialogs(requests, chosen), {}, {}});
        RecordingOn = true;
        BlockStep(1.0, 1);
        BlockStep(2.0, 2);
        QFile(QDir(ProgramDir()).filePath(QStringLiteral("step-save"))).open(QIODevice::WriteOnly);
        SaveRecordingAs();
        SetChartDialogs({});
        QFile copy(QDir(folder).filePath(QStringLiteral("line.adc")));
        const bool saved = requests.size() == 1 && copy.open(QIODevice::ReadOnly) && copy.readAll() == File(".adc") &&
                           !File(".adc").isEmpty();
        TearDown();
        return saved;
    }
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    SaveOnce save;
    return save.Run(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
