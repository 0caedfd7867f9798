#include "storage/ConfigParamKeys.h"
#include "storage/ConfigWeighting.h"

#include "ConfigFixture.h"
#include "support/QStringPrinting.h"
#include "support/StoredPlaces.h"
#include "support/WorkingFolder.h"

#include "platform/IniFile.h"
#include "state/FileNameListWrite.h"

#include <QTemporaryDir>

namespace {

// A configuration names its weighting file and its norm masks' templates by their paths, relative to the mask
// folder where they lie in it; loaded again, it takes the very files the user chose wherever they stand.
class StoredFilePaths : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        row = MaskRow(&table);
        ASSERT_NE(row, nullptr);
    }

    // The weighting file the configuration names once saved and loaded again, and its first attenuation.
    QString WeightingRoundTrip(const QString &chosen, float *attenuation) {
        StoreWeighting(chosen);
        return WeightingLoaded(attenuation);
    }
    void StoreWeighting(const QString &chosen) {
        WritableFileNameList() = {chosen};
        live.WeightingIndex = 0;
        {
            TMemIniFile ini(ConfigName());
            WriteDeviceSettingsKeys(ini, live, Names());
            ini.UpdateFile();
        }
        WritableFileNameList().clear();
    }
    QString WeightingLoaded(float *attenuation) {
        TMemIniFile ini(ConfigName());
        TDeviceSettings copy = live;
        ReadDeviceSettingsKeys(ini, copy, Names());
        QString path = FileNameList.value(copy.WeightingIndex);
        *attenuation = LoadWeightingFile(path, Names()) ? WeightingCurve.Attenuations[0] : 0;
        return path;
    }

    // The templates the row's lower norm takes once saved and loaded again.
    QStringList TemplateRoundTrip(const QString &chosen) {
        StoreTemplate(chosen);
        return TemplatesLoaded();
    }
    void StoreTemplate(const QString &chosen) {
        auto mask = std::make_unique<TMASK>();
        mask->Paths = {chosen};
        mask->Names = {QFileInfo(chosen).fileName()};
        mask->Scale = 100;
        MaskArray[row->MaskSlot][MaskLowerSide] = std::move(mask);
        {
            TMemIniFile ini(ConfigName());
            WriteParamRow(*row, ini, table, Names());
            ini.UpdateFile();
        }
        FreeAllMasks();
    }
    QStringList TemplatesLoaded() {
        TMemIniFile ini(ConfigName());
        ReadParamRow(*row, row->Settings, ini, table, Names());
        const TMASK *mask = PendingMaskArray[row->MaskSlot][MaskLowerSide].get();
        return mask ? mask->Paths : QStringList();
    }

    void Store(const QString &section, const QString &key, const QString &value) {
        TMemIniFile ini(ConfigName());
        ini.WriteString(section, key, value);
        ini.UpdateFile();
    }

    static QByteArray Weighting(int attenuation) {
        return QByteArray("1 ") + QByteArray::number(attenuation) + "\n2 " + QByteArray::number(attenuation) + '\n';
    }

    QString table;
    ParamDescriptor *row = nullptr;
    OtherRoot other;
};

TEST_F(StoredFilePaths, TheWeightingAndTheTemplatesLoadAsTheFilesChosenWhereverTheyStand) {
    const std::vector<StoredPlace> weightings = StoredPlaces(maskDir, root.path(), other, QStringLiteral("w.9wf"));
    const std::vector<StoredPlace> templates = StoredPlaces(maskDir, root.path(), other, QStringLiteral("t.9pf"));
    for (std::size_t i = 0; i < weightings.size(); ++i) {
        SCOPED_TRACE(weightings[i].what);
        boxes.clear();
        fileDialogs = 0;
        const int own = int(i) + 1;
        PlantFile(weightings[i].path, Weighting(own));
        PlantFile(templates[i].path, "10 -20\n100 -30\n");
        if (weightings[i].decoyBeside) {
            PlantFile(maskDir + QStringLiteral("w.9wf"), Weighting(-99));
            PlantFile(maskDir + QStringLiteral("t.9pf"), "50 -25\n200 -35\n");
        }
        float attenuation = 0;
        EXPECT_EQ(WeightingRoundTrip(weightings[i].path, &attenuation), weightings[i].path);
        EXPECT_EQ(attenuation, float(own));
        EXPECT_EQ(TemplateRoundTrip(templates[i].path), QStringList{templates[i].path});
        EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
        EXPECT_EQ(fileDialogs, 0);
    }
}

// A name a configuration stores relative to the mask folder is that folder's file, or, where it is gone, the same
// name in the last mask folder, or told: never the file of that name in the working folder, which holds one under
// each name the rows store. A folder not known (the services give none) holds nothing.
TEST_F(StoredFilePaths, ARelativeNameIsTheMaskFoldersNeverTheWorkingFolders) {
    QTemporaryDir workingDir;
    const WorkingFolder working(workingDir.path());
    const QString w = QStringLiteral("w.9wf");
    const QString t = QStringLiteral("t.9pf");
    for (const QString &name : {w, t, QStringLiteral("sub/") + w, QStringLiteral("sub/") + t}) {
        PlantFile(workingDir.path() + u'/' + name, name.endsWith(w) ? Weighting(-99) : QByteArray("1 -99\n2 -99\n"));
    }
    enum Kept { InMaskFolder, InSubFolder, InLastMaskFolder, Nowhere };
    struct Case {
        const char *what;
        Kept kept;
        bool maskDirKnown, lastKnown; // at the load
    };
    const Case cases[] = {
        {"the mask folder's", InMaskFolder, true, true},
        {"a sub-folder's", InSubFolder, true, true},
        {"gone: the last mask folder's", InLastMaskFolder, true, true},
        {"gone, the last mask folder not known: told", Nowhere, true, false},
        {"the mask folder not known: the last mask folder's", InLastMaskFolder, false, true},
        {"no folder known: told", Nowhere, false, false},
    };
    const QString savedMaskDir = maskDir;
    const QString savedLast = dirMaskFile;
    for (const bool weighting : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(weighting ? "weighting, " : "template, ") + c.what);
            maskDir = savedMaskDir;
            dirMaskFile = savedLast;
            const QString name = weighting ? w : t;
            const QString chosen = maskDir + (c.kept == InSubFolder ? QStringLiteral("sub/") : QString()) + name;
            const QByteArray own = weighting ? Weighting(7) : QByteArray("1 7\n2 7\n");
            PlantFile(chosen, own);
            weighting ? StoreWeighting(chosen) : StoreTemplate(chosen);
            QString expected = chosen;
            if (c.kept == InLastMaskFolder || c.kept == Nowhere) {
                QFile::remove(chosen);
                expected = c.kept == Nowhere ? QString() : dirMaskFile + name;
                if (c.kept == InLastMaskFolder)
                    PlantFile(expected, own);
            }
            if (!c.maskDirKnown)
                maskDir.clear();
            if (!c.lastKnown)
                dirMaskFile.clear();
            boxes.clear();
            fileDialogs = 0;
            float attenuation = 0;
            if (weighting) {
                EXPECT_EQ(WeightingLoaded(&attenuation), expected);
                EXPECT_EQ(attenuation, expected.isEmpty() ? 0.0f : 7.0f);
            } else {
                EXPECT_EQ(TemplatesLoaded(), expected.isEmpty() ? QStringList() : QStringList{expected});
            }
            EXPECT_EQ(fileDialogs, expected.isEmpty() ? 1 : 0);
            QFile::remove(chosen);
            QFile::remove(savedLast + name);
        }
    }
    maskDir = savedMaskDir;
    dirMaskFile = savedLast;
}

// A path the original platform stored, with its drive and backslashes, names a file that is not here: its name is
// looked for in the last mask folder, then in the mask folder, without regard to case as that platform named
// files, but a file of the exact name wins over one that differs in case, in whichever folder. One found nowhere
// is told, and the user's choice of none leaves none.
TEST_F(StoredFilePaths, APathTheOriginalPlatformStoredIsFoundByItsNameOrTold) {
    PlantFile(maskDir + QStringLiteral("w.9wf"), Weighting(1));
    PlantFile(maskDir + QStringLiteral("sub/s.9wf"), Weighting(2));
    PlantFile(dirMaskFile + QStringLiteral("W.9WF"), Weighting(3));
    PlantFile(dirMaskFile + QStringLiteral("Only.9wf"), Weighting(4));
    struct Case {
        const char *stored;
        QString found;
        int attenuation;
    };
    const Case cases[] = {
        {"C:\\R9\\Masks\\w.9wf", maskDir + QStringLiteral("w.9wf"), 1},
        {"c:\\r9\\masks\\w.9wf", maskDir + QStringLiteral("w.9wf"), 1},
        {"sub\\s.9wf", maskDir + QStringLiteral("sub/s.9wf"), 2},
        {"C:\\R9\\Masks\\ONLY.9WF", dirMaskFile + QStringLiteral("Only.9wf"), 4},
        {"D:\\x\\only.9wf", dirMaskFile + QStringLiteral("Only.9wf"), 4},
        {"C:\\R9\\Masks\\gone.9wf", QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        boxes.clear();
        fileDialogs = 0;
        Store(QStringLiteral("Измеритель"), QStringLiteral("Взвешивающая характеристика"), QString::fromUtf8(c.stored));
        float attenuation = 0;
        EXPECT_EQ(WeightingLoaded(&attenuation), c.found);
        EXPECT_EQ(attenuation, float(c.attenuation));
        EXPECT_EQ(boxes.size(), c.found.isEmpty() ? 1u : 0u);
        EXPECT_EQ(fileDialogs, c.found.isEmpty() ? 1 : 0);
        if (c.found.isEmpty())
            EXPECT_EQ(boxes.front(), QStringLiteral("Файл '") + QString::fromUtf8(c.stored) +
                                         QStringLiteral("' не найден!\nУкажите путь к файлу или его замену!"));
    }
    // A name stored here is a name of this file system: a file differing from it in case is another file.
    Store(QStringLiteral("Измеритель"), QStringLiteral("Взвешивающая характеристика"),
          root.path() + QStringLiteral("/gone/only.9wf"));
    boxes.clear();
    float attenuation = 0;
    EXPECT_EQ(WeightingLoaded(&attenuation), QString());
    EXPECT_EQ(boxes.size(), 1u);
}

} // namespace
