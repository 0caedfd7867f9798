#include "protocols/ScenarioFiles.h"

#include "chartlib/Chartlib.h"
#include "engine/catalogue/ParamDescriptor.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramDir.h"
#include "platform/StoredPath.h"
#include "platform/StringTable.h"
#include "protocols/PauseMessage.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ScenarioLegacyReader.h"
#include "state/FileNameList.h"
#include "state/MainGlobals.h"
#include "storage/ConfigDamage.h"
#include "storage/FilePaths.h"
#include "storage/FoldersLeftOut.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QString Section = QStringLiteral("Сценарий");
const QString NameKey = QStringLiteral("Имя сценария");
const QString RepeatKindKey = QStringLiteral("Тип автоповтора сценария");
const QString RepeatIntervalKey = QStringLiteral("Интервал автоповтора, сек");
const QString RepeatCountKey = QStringLiteral("Количество автоповторов");
const QString CommentKey = QStringLiteral("Комментарий");
const QString RowCountKey = QStringLiteral("Количество конфигураций");
const QString DirReportKey = QStringLiteral("DirReport");
const QString NameIdxKey = QStringLiteral("NameIdx");

// Every stored message line takes at least its " \n " in the 450-byte field.
constexpr int MaxMessageLines = PauseMessageSize / 3;

QString RowKey(int row, const QString &suffix) {
    return QStringLiteral("Конфигурация №") + QString::number(row + 1) + suffix;
}

QString MessageLineKey(int row, int line) {
    return RowKey(row, QStringLiteral(" Сообщение при паузе #") + QString::number(line + 1));
}

bool IsSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

// The folder part of a path with its separator ('/' or '\'), empty when it has none.
QString FolderOf(const QString &path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsSeparator(path[i]))
            return path.left(i + 1);
    return {};
}

QString FileNameOf(const QString &path) {
    return path.mid(FolderOf(path).size());
}

QString ProtocolLinkValue(const std::function<QString *()> &link, const QString &fallback) {
    const QString *value = link ? link() : nullptr;
    return value ? *value : fallback;
}

void SetProtocolLink(const std::function<QString *()> &link, const QString &value) {
    if (QString *target = link ? link() : nullptr)
        *target = value;
}

QString ThisCopysFramesetName() {
    return QStringLiteral("_Start_") + QString::number(InstanceNumber) + QStringLiteral(".html");
}

// A row's configuration path found again (in Config/ first, then in the scenario's folder) and pooled,
// found or not. The caller made sure that the list has room for every row.
void StoreConfigPath(TScenarClass &scenario, ScenarioRow &row, QString path) {
    ResolveFilePath(path, FolderOf(scenario.Name), ScenarioConfigFolder());
    row.ConfigIndex = TakeFileNameEntry(path);
}

// The scenario is not taken at all: a part of it run or saved back would lose the rest.
void ReportDamaged(const QString &fileName, const QString &detail) {
    DebugLog(QStringLiteral("Damaged scenario file ") + fileName + QStringLiteral(": ") + detail);
    MessageRequest request{QStringLiteral("Файл сценария поврежден:\n") + fileName, LoadStr(5), MsgIcon::Warning,
                           MsgButtons::Ok, BatchCloseCode, 1};
    // What the file lacks goes below the name, in the batch log on a line of its own.
    if (!detail.isEmpty())
        request.lines << detail;
    ShowMessage(request);
}

// What the scenario took in place of a value it could not take as stored.
struct ValuesNotTaken {
    QStringList OutOfRange; // a number out of its range, or a choice the program does not know
    QStringList Unfit;      // a text its field cannot hold whole
};

// The scenario is taken with what a missing key gives where a value is no number, as the window shows it where
// a value is out of the window's range, and without what a text's field cannot hold; the user is told which, so
// that it is not saved back unseen; a batch run goes on.
void ReportValuesNotTaken(const QString &fileName, const QStringList &unreadable, const ValuesNotTaken &taken) {
    if (unreadable.isEmpty() && taken.OutOfRange.isEmpty() && taken.Unfit.isEmpty())
        return;
    DebugLog(QStringLiteral("Values not taken from scenario file ") + fileName + QStringLiteral(": ") +
             (taken.OutOfRange + taken.Unfit + unreadable).join(QStringLiteral("; ")));
    MessageRequest request{QStringLiteral("Файл сценария поврежден:\n") + fileName, LoadStr(7)};
    request.batchLogSource = 1;
    if (!taken.OutOfRange.isEmpty())
        request.lines << OutOfRangeValuesLine(taken.OutOfRange);
    if (!taken.Unfit.isEmpty())
        request.lines << QStringLiteral("Тексты, которые не умещаются в свои поля (в кодировке windows-1251): ") +
                             taken.Unfit.join(QStringLiteral("; ")) + u'.';
    if (!unreadable.isEmpty())
        request.lines << UnreadableKeysLine(unreadable);
    ShowMessage(request);
}

// How the window shows a stored value: a flag's box is ticked for any value but 0; a counter, a time field
// or the repeat menu holds the nearest value of its range, and the pause message at most the lines its
// field holds. A repeat kind or count of 0 stands for none chosen (the old program wrote it so, and a file
// without the key reads it) and stays.
struct WindowRange {
    int Min = 0;
    int Max = 1;
    bool Flag = false;
    bool ZeroIsNoneChosen = false;
};
constexpr WindowRange FlagBox{0, 1, true, false};
constexpr WindowRange RepeatKindRange{1, 3, false, true};
constexpr WindowRange RepeatIntervalRange{0, MaxRepeatIntervalSeconds};
constexpr WindowRange RepeatCountRange{1, MaxRepeatCount, false, true};
constexpr WindowRange MessageLineCountRange{0, MaxMessageLines};

int AsShown(int value, const WindowRange &range) {
    if (range.Flag)
        return value != 0 ? 1 : 0;
    if (range.ZeroIsNoneChosen && value == 0)
        return 0;
    return std::clamp(value, range.Min, range.Max);
}

// A key's value as the window shows it, read before it is narrowed to its field, so that no value wraps;
// one the window cannot show is named with the value taken.
int ReadShown(TMemIniFile &ini, const QString &key, int def, const WindowRange &range, QStringList &outOfRange) {
    const int value = ini.ReadInteger(Section, key, def);
    const int shown = AsShown(value, range);
    if (shown != value)
        outOfRange << u'[' + Section + QStringLiteral("] ") + key + QStringLiteral(" = ") + QString::number(shown);
    return shown;
}

// The stored scenario name of a results file; when that file is gone, its name in the results file's
// folder.
QString ResultsScenarioName(const QString &stored, const QString &resultsFile) {
    if (const QString native = QString(stored).replace(u'\\', u'/');
        NamesFileAsItStands(native) && QFileInfo(native).isFile())
        return stored;
    return FolderOf(resultsFile) + FileNameOf(stored);
}

void ReadResultsLinks(TMemIniFile &ini) {
    const TScenarioProtocolLinks &links = ScenarioProtocolLinks();
    QString dirReport = ini.ReadString(Section, DirReportKey, ProtocolLinkValue(links.DirReport, QString()));
    if (dirReport.isEmpty() || !IsSeparator(dirReport.back()))
        dirReport += u'/';
    SetProtocolLink(links.DirReport, dirReport);
    TellFoldersLeftOut();
    SetProtocolLink(links.FramesetName, ini.ReadString(Section, NameIdxKey,
                                                       ProtocolLinkValue(links.FramesetName, ThisCopysFramesetName())));
}

// A row's results as its run left them: a state the run gives, a verdict judged or not, a quality that is a
// number, a link to the protocol that its field holds whole. Anything else is read before it is narrowed to its
// field, so that nothing wraps (65539 is no "Выполнена") and no link is cut to lead nowhere, and is taken as a
// row never run would hold it, named with the value taken.
void ReadRowResults(TMemIniFile &ini, int i, ScenarioRow &row, ValuesNotTaken &notTaken) {
    const auto named = [&notTaken](const QString &key, const QString &taken) {
        notTaken.OutOfRange << u'[' + Section + QStringLiteral("] ") + key + QStringLiteral(" = ") + taken;
    };
    const auto readChoice = [&](const QString &suffix, int def, const std::function<bool(int)> &known) {
        const QString key = RowKey(i, suffix);
        const int value = ini.ReadInteger(Section, key, def);
        if (known(value))
            return int16_t(value);
        named(key, QString::number(def));
        return int16_t(def);
    };
    const auto isVerdict = [](int verdict) {
        return verdict == ParamFailed || verdict == ParamPassed || verdict == ParamNotJudged;
    };
    const auto readQuality = [&](const QString &suffix) {
        const QString key = RowKey(i, suffix);
        const auto quality = float(ini.ReadFloat(Section, key, 0));
        if (std::isfinite(quality))
            return quality;
        named(key, FloatToText(NoValue));
        return NoValue;
    };
    row.State = readChoice(QStringLiteral(" Результаты: Состояние"), 0, IsRowState);
    row.NormOk = readChoice(QStringLiteral(" Результаты: Норма Ок"), ParamNotJudged, isVerdict);
    row.Quality = readQuality(QStringLiteral(" Результаты: Качество"));
    row.RemoteNormOk = readChoice(QStringLiteral(" Результаты: уд.Норма Ок"), ParamNotJudged, isVerdict);
    row.RemoteQuality = readQuality(QStringLiteral(" Результаты: уд.Качество"));
    const auto readLink = [&](char(&field)[ProtocolRefSize], const QString &suffix) {
        const QString key = RowKey(i, suffix);
        const QString link = ini.ReadString(Section, key, QString());
        const bool fits = FitsFixedText(link, sizeof field);
        if (!fits)
            notTaken.Unfit << u'[' + Section + QStringLiteral("] ") + key +
                                  QStringLiteral(": ссылка на протокол длиннее %1 байт не взята").arg(sizeof field);
        SetFixedText(field, fits ? link : QString());
    };
    readLink(row.M_Cnt0, QStringLiteral(" Результаты: M_Cnt0"));
    readLink(row.M_Data, QStringLiteral(" Результаты: M_Data"));
    readLink(row.R_Cnt0, QStringLiteral(" Результаты: R_Cnt0"));
    readLink(row.R_Data, QStringLiteral(" Результаты: R_Data"));
}

bool LoadIni(TScenarClass &scenario, bool withResults, TMemIniFile &ini, const QString &fileName) {
    // No count at all is an empty scenario; one that is not a count is damage.
    const QString countText = ini.ReadString(Section, RowCountKey, QString());
    const int rows = ini.ReadInteger(Section, RowCountKey, countText.trimmed().isEmpty() ? 0 : -1);
    if (rows < 0) {
        ReportDamaged(fileName, RowCountKey + u'=' + countText);
        return false;
    }
    if (RefuseRowCount(scenario, rows))
        return false;
    // A count above the rows the file holds, or a file cut short, leaves rows that name nothing; nothing of
    // the file is taken then, and no path is looked for.
    QStringList paths;
    for (int i = 0; i < rows; ++i) {
        paths << ini.ReadString(Section, RowKey(i, QStringLiteral(" Имя")), QString());
        if (paths.back().trimmed().isEmpty()) {
            ReportDamaged(fileName, QStringLiteral("Не задано имя конфигурации №") + QString::number(i + 1));
            return false;
        }
    }
    if (withResults) {
        scenario.Name = ResultsScenarioName(ini.ReadString(Section, NameKey, QString()), fileName);
        ReadResultsLinks(ini);
    }
    ValuesNotTaken notTaken;
    const auto read = [&ini, &notTaken](const QString &key, int def, const WindowRange &range) {
        return ReadShown(ini, key, def, range, notTaken.OutOfRange);
    };
    scenario.RepeatKind = int16_t(read(RepeatKindKey, 0, RepeatKindRange));
    scenario.RepeatInterval = read(RepeatIntervalKey, 0, RepeatIntervalRange);
    scenario.RepeatCount = int16_t(read(RepeatCountKey, 0, RepeatCountRange));
    StoreScenarioComment(scenario, ini.ReadString(Section, CommentKey, QString()));
    for (int i = 0; i < rows; ++i) {
        if (!InsertConfigRow(scenario, scenario.RowCount()))
            return false;
        ScenarioRow &row = scenario.Rows.back();
        row.Prt = int16_t(read(RowKey(i, QStringLiteral(" Прт")), 1, FlagBox));
        row.RemotePrt = int16_t(read(RowKey(i, QStringLiteral(" уд.Прт")), 0, FlagBox));
        row.PauseBefore = int16_t(read(RowKey(i, QStringLiteral(" Пауза")), 0, FlagBox));
        const int lineCount = read(RowKey(i, QStringLiteral(" N строк")), 0, MessageLineCountRange);
        QStringList lines;
        for (int k = 0; k < lineCount; ++k)
            lines << ini.ReadString(Section, MessageLineKey(i, k), QString());
        if (!SetPauseMessage(row, lines))
            notTaken.Unfit << u'[' + Section + QStringLiteral("] ") + RowKey(i, QStringLiteral(" Сообщение при паузе")) +
                                  QStringLiteral(": сообщение обрезано до %1 байт").arg(sizeof row.PauseMessage);
        if (withResults)
            ReadRowResults(ini, i, row, notTaken);
        StoreConfigPath(scenario, row, paths[i]);
    }
    ReportValuesNotTaken(fileName, ini.UnreadableKeys(), notTaken);
    return true;
}

bool LoadLegacy(TScenarClass &scenario, bool withResults, const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage({LoadStr(413) + u' ' + fileName, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok, BatchCloseCode, 1});
        return false;
    }
    const LegacyScenario read = ReadLegacyScenario(file.readAll(), withResults);
    if (!read.Complete) {
        ReportDamaged(fileName, QString());
        return false;
    }
    if (RefuseRowCount(scenario, int(read.Rows.size())))
        return false;
    scenario.RepeatKind = read.RepeatKind;
    scenario.RepeatInterval = read.RepeatInterval;
    scenario.RepeatCount = read.RepeatCount;
    StoreScenarioComment(scenario, read.Comment);
    if (withResults)
        scenario.Name = ResultsScenarioName(read.Name, fileName);
    for (const LegacyScenarioRow &item : read.Rows) {
        if (!InsertConfigRow(scenario, scenario.RowCount()))
            return false;
        ScenarioRow &row = scenario.Rows.back();
        row = item.Row;
        StoreConfigPath(scenario, row, item.ConfigPath);
    }
    return true;
}

} // namespace

TScenarioProtocolLinks &ScenarioProtocolLinks() {
    static TScenarioProtocolLinks links;
    return links;
}

QString ScenarioConfigFolder() {
    return ProgramDir() + QStringLiteral("Config/");
}

QString StoredConfigPath(const QString &path, const QString &scenarioFile) {
    for (const QString &folder : {FolderOf(scenarioFile), ScenarioConfigFolder()})
        if (const TPathFolder base(folder); base.Holds(path))
            return base.Relative(path);
    return path;
}

bool SaveScenarioIni(const TScenarClass &scenario, const QString &fileName, int *error, QString *unfit) {
    IniDocument ini;
    const auto put = [&ini](const QString &key, const QString &value) { ini.SetValue(Section, key, value); };
    const auto putInt = [&put](const QString &key, int value) { put(key, QString::number(value)); };
    const TScenarioProtocolLinks &links = ScenarioProtocolLinks();
    put(NameKey, scenario.Name);
    putInt(RepeatKindKey, scenario.RepeatKind);
    putInt(RepeatIntervalKey, scenario.RepeatInterval);
    putInt(RepeatCountKey, scenario.RepeatCount);
    if (scenario.CommentIndex >= 0 && scenario.CommentIndex < FileNameList.size())
        put(CommentKey, FileNameList[scenario.CommentIndex]);
    putInt(RowCountKey, scenario.RowCount());
    // A protocol folder the file cannot hold is left out: its load then keeps the folder in force, as R9.ini
    // holds it.
    if (const QString dirReport = ProtocolLinkValue(links.DirReport, QString()); HeldInCp1251Line(dirReport))
        put(DirReportKey, dirReport);
    else
        TellFoldersLeftOut();
    put(NameIdxKey, ProtocolLinkValue(links.FramesetName, ThisCopysFramesetName()));
    for (int i = 0; i < scenario.RowCount(); ++i) {
        const ScenarioRow &row = scenario.Rows[std::size_t(i)];
        const QString path =
            row.ConfigIndex >= 0 && row.ConfigIndex < FileNameList.size() ? FileNameList[row.ConfigIndex] : QString();
        put(RowKey(i, QStringLiteral(" Имя")), StoredConfigPath(path, scenario.Name));
        putInt(RowKey(i, QStringLiteral(" Прт")), row.Prt);
        putInt(RowKey(i, QStringLiteral(" уд.Прт")), row.RemotePrt);
        putInt(RowKey(i, QStringLiteral(" Пауза")), row.PauseBefore);
        const QStringList lines = PauseMessageLines(row);
        for (int k = 0; k < lines.size(); ++k)
            put(MessageLineKey(i, k), lines[k]);
        putInt(RowKey(i, QStringLiteral(" N строк")), int(lines.size()));
        putInt(RowKey(i, QStringLiteral(" Результаты: Состояние")), row.State);
        putInt(RowKey(i, QStringLiteral(" Результаты: Норма Ок")), row.NormOk);
        put(RowKey(i, QStringLiteral(" Результаты: Качество")), FloatToText(row.Quality));
        putInt(RowKey(i, QStringLiteral(" Результаты: уд.Норма Ок")), row.RemoteNormOk);
        put(RowKey(i, QStringLiteral(" Результаты: уд.Качество")), FloatToText(row.RemoteQuality));
        put(RowKey(i, QStringLiteral(" Результаты: M_Cnt0")), FixedText(row.M_Cnt0));
        put(RowKey(i, QStringLiteral(" Результаты: M_Data")), FixedText(row.M_Data));
        put(RowKey(i, QStringLiteral(" Результаты: R_Cnt0")), FixedText(row.R_Cnt0));
        put(RowKey(i, QStringLiteral(" Результаты: R_Data")), FixedText(row.R_Data));
    }
    if (QString refusal = Cp1251Refusal(QStringLiteral("файл сценария"), ini.Unkept()); !refusal.isEmpty()) {
        if (unfit)
            *unfit = std::move(refusal);
        return false;
    }
    return WriteFileAtomically(fileName, ini.ToBytes(), error);
}

bool LoadScenarioIni(TScenarClass &scenario, bool withResults, const QString &fileName) {
    const auto readFile = [&] {
        if (QFileInfo(fileName).isFile()) {
            TMemIniFile ini(fileName);
            if (ini.SectionExists(Section))
                return LoadIni(scenario, withResults, ini, fileName);
        }
        return LoadLegacy(scenario, withResults, fileName);
    };
    const bool read = readFile();
    if (!read)
        ClearScenario(scenario);
    return read;
}
