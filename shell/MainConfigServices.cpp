/*
 * Connects configuration loading and saving to the main window's child windows. A window is named
 * by a kind and an index: RegistrySlot and WindowOf turn that into the registry slot or live
 * window, and TMainConfigWindowHost answers the loader's requests through them (section names in
 * the ini file, open state, placement, creating, closing, text windows, bringing forward,
 * arranging). InstallConfigServices installs one static host together with the graph-arranging
 * hook and the two file-path questions. When MainForm is null, the host's methods that use it
 * return empty results or do nothing.
 */
#include "shell/MainConfigServices.h"

#include "controls/Placemnt.h"
#include "controls/WindowPlacement.h"
#include "engine/SignalKindChange.h"
#include "engine/catalogue/GraphKindTable.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "settings/window/Form_SetDev.h"
#include "shell/FileChoice.h"
#include "shell/Form_messagebox.h"
#include "shell/Main.h"
#include "shell/WindowRegistries.h"
#include "state/MainGlobals.h"
#include "storage/ConfigWindows.h"
#include "storage/FilePaths.h"
#include "storage/WindowArrangement.h"
#include "views/Fgraph.h"
#include "views/Form_parambase.h"
#include "views/Form_parammeter.h"
#include "views/Form_timediagr.h"
#include "views/ResultTableCells.h"
#include "views/Scalelabel.h"
#include "views/Setting.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The single windows' slots ignore the index, while registries are bounds-checked; the main window
// has no slot and gets nullptr, as does any kind not listed.
QPointer<QWidget> *RegistrySlot(TConfigWindow window) {
    const auto at = [&](auto &registry) -> QPointer<QWidget> * {
        // A negative index or one past the end gives nullptr: with a 3-slot registry, Index 3
        // finds no slot.
        return window.Index >= 0 && std::size_t(window.Index) < registry.size() ? &registry[std::size_t(window.Index)]
                                                                                : nullptr;
    };
    switch (window.Kind) {
    case ConfigWindowKind::ResultTable:
        return at(BaseParWindows);
    case ConfigWindowKind::ParamWindow:
        return at(MeasParWindows);
    case ConfigWindowKind::SettingsWindow:
        return &Form_SetDev;
    case ConfigWindowKind::ProgramSettings:
        return &Form_Settings;
    case ConfigWindowKind::Graph:
        return at(GraphWindows);
    case ConfigWindowKind::TextWindow:
        return at(ScaleLabelWindows);
    case ConfigWindowKind::TimeDiagram:
        return at(TimeDiagramWindows);
    case ConfigWindowKind::Main:
        break;
    }
    return nullptr;
}

// The main window is MainForm itself; any other is the slot's current pointer, which is null when
// the slot is missing, empty or its window has been destroyed.
QWidget *WindowOf(TConfigWindow window) {
    if (window.Kind == ConfigWindowKind::Main)
        return MainForm;
    QPointer<QWidget> *slot = RegistrySlot(window);
    return slot ? slot->data() : nullptr;
}

// The frame that is shown and closed: the MDI sub-window around a child.
QWidget *FrameOf(QWidget *window) {
    // Falls back to the window itself when it has no MDI sub-window or MainForm does not exist.
    QMdiSubWindow *sub = MainForm ? MainForm->SubWindowOf(window) : nullptr;
    return sub ? static_cast<QWidget *>(sub) : window;
}

TFormPlacement *PlacementOf(QWidget *window) {
    // Only a direct child TFormPlacement counts; a store nested deeper is not found.
    return window->findChild<TFormPlacement *>(QString(), Qt::FindDirectChildrenOnly);
}

class TMainConfigWindowHost : public TConfigWindowHost {
public:
    QString IniFileName() override { return MainForm ? MainForm->IniFileName : QString(); }

    QString SectionName(TConfigWindow window) override {
        QString unitText;
        switch (window.Kind) {
        case ConfigWindowKind::ResultTable:
            return ResultsCaption(window.Index == 1);
        case ConfigWindowKind::ParamWindow:
            return ParamTableCaption(window.Index);
        case ConfigWindowKind::SettingsWindow:
            return LoadStr(446);
        case ConfigWindowKind::ProgramSettings:
            return LoadStr(447);
        case ConfigWindowKind::Graph:
            // An index outside GraphKindTable gives an empty section name.
            return window.Index >= 0 && window.Index < GraphKindCount ? GraphText(GraphKindTable[window.Index].Caption)
                                                                      : QString();
        case ConfigWindowKind::TextWindow:
            // A text window's section is its current title, so it is empty while the window is
            // closed.
            return WindowOf(window) ? WindowOf(window)->windowTitle() : QString();
        case ConfigWindowKind::TimeDiagram:
            return TimeDiagramCaption(window.Index, unitText);
        case ConfigWindowKind::Main:
            // The main window keeps its keys in the section of the program's name, whatever its caption.
            return ProgramName;
        }
        return {};
    }

    bool IsOpen(TConfigWindow window) override { return WindowOf(window) != nullptr; }

    // Each window saves through its own mechanism: the main window writes its layout, the settings
    // window its own storage, others their placement child; a window with none of these saves
    // nothing.
    void SavePlacement(TConfigWindow window) override {
        QWidget *w = WindowOf(window);
        if (!w)
            return;
        if (window.Kind == ConfigWindowKind::Main)
            MainForm->SaveLayout();
        else if (auto *settings = qobject_cast<TForm_SetDev *>(w))
            settings->FormStorage1SavePlacement();
        else if (TFormPlacement *store = PlacementOf(w))
            store->SaveFormPlacement();
    }

    void Replace(TConfigWindow window) override {
        QWidget *w = WindowOf(window);
        if (!w || window.Kind == ConfigWindowKind::Main)
            return;
        // The placement is restored before the frame is shown, so the window appears at its
        // restored place; a graph is redrawn once visible.
        if (auto *settings = qobject_cast<TForm_SetDev *>(w))
            settings->FormStorage1RestorePlacement();
        else if (TFormPlacement *store = PlacementOf(w))
            store->RestoreFormPlacement();
        FrameOf(w)->show();
        if (auto *graph = qobject_cast<TForm_Graphic *>(w))
            graph->RedrawGraph();
    }

    void Create(TConfigWindow window) override {
        if (!MainForm)
            return;
        // CurrentIndex is set first because the Show calls below take no index of their own.
        MainForm->CurrentIndex = window.Index;
        switch (window.Kind) {
        case ConfigWindowKind::ResultTable:
            MainForm->ShowBaseParWindow();
            break;
        case ConfigWindowKind::ParamWindow:
            MainForm->ShowMeasParWindow();
            break;
        case ConfigWindowKind::SettingsWindow:
            MainForm->N_GenClick(nullptr);
            // The settings window is opened by the menu handler and only then given its stored
            // placement, which needs the window to exist.
            if (auto *settings = qobject_cast<TForm_SetDev *>(Form_SetDev.data()))
                settings->FormStorage1RestorePlacement();
            break;
        case ConfigWindowKind::ProgramSettings:
            MainForm->N_Settings(nullptr);
            if (Form_Settings)
                if (TFormPlacement *store = PlacementOf(Form_Settings))
                    store->RestoreFormPlacement();
            break;
        case ConfigWindowKind::Graph:
            MainForm->ShowGraphWindow();
            break;
        case ConfigWindowKind::TimeDiagram:
            MainForm->ShowTimeDiagramWindow();
            break;
        // Text windows are not created here; point-value windows come back through
        // OpenPointValueWindow.
        case ConfigWindowKind::TextWindow:
        case ConfigWindowKind::Main:
            break;
        }
    }

    void Close(TConfigWindow window) override {
        // Closing the frame closes the sub-window along with its child; the main window is never
        // closed this way.
        if (QWidget *w = WindowOf(window); w && window.Kind != ConfigWindowKind::Main)
            FrameOf(w)->close();
    }

    std::optional<TTextWindowEntry> TextWindow(int32_t slot) override {
        auto *w = qobject_cast<TFormScaleLabel *>(WindowOf({ConfigWindowKind::TextWindow, slot}));
        if (!w)
            return std::nullopt;
        TTextWindowEntry entry;
        entry.Caption = w->windowTitle();
        entry.RowWindow = w->ShowsRow();
        // A parameter row's window is found again through the row's own switch.
        if (!entry.RowWindow) {
            entry.IndexNorm = w->IndexNorm;
            entry.IndexValue = w->IndexValue;
            entry.FormIndexPar = w->FormIndexPar;
            entry.IndexMask = w->IndexMask;
        }
        return entry;
    }

    void OpenPointValueWindow(const TTextWindowEntry &entry) override {
        QString name = entry.Caption;
        const QString suffix = QStringLiteral(" - ") + LoadStr(441);
        // A caption ending in " - " plus string 441 loses that ending, e.g. "Name - <441>" becomes
        // "Name"; a caption without it passes unchanged.
        if (name.endsWith(suffix))
            name.chop(suffix.size());
        ShowPointScaleLabel(name, entry.IndexNorm, entry.IndexValue, entry.FormIndexPar, entry.IndexMask);
    }

    void BringForward(int32_t tag) override {
        if (!MainForm)
            return;
        // Every child carrying the tag is brought forward, not only the first found.
        for (QWidget *child : MainForm->MdiChildren())
            if (WindowTag(child) == tag)
                BringFormToFront(child);
    }

    void ProcessMessages() override { PumpMessages(); }

    void Cascade() override {
        if (MainForm)
            MainForm->NCascadeClick();
    }

    void Tile(bool vertical) override {
        if (MainForm)
            MainForm->TileSubWindows(vertical ? Qt::Vertical : Qt::Horizontal);
    }

    // Re-applies the configuration's settings to one row of one parameter table; the false
    // argument is passed through as given.
    void ReapplyRowSettings(int32_t tableIndex, int32_t row) override { SetParamFromConfig(row, false, tableIndex); }

    // The playback bar shows its options once the playback window exists; the dialog refreshes here.
    void RefreshProgramSettingsViews() override {
        if (auto *dialog = qobject_cast<TForm_Settings *>(Form_Settings.data()))
            dialog->ShowSettings();
    }
};

int ChooseFolder(const QString &caption, const QString &text) {
    const int answer =
        AskWithMesBox(caption, text, QStringLiteral("1."), QStringLiteral("2."), QStringLiteral("Отмена"), MainForm);
    // Only the answers 1 and 2 are kept; Cancel or any other result becomes 0.
    return answer == 1 || answer == 2 ? answer : 0;
}

QString AskForFile(const QString &missingPath, const QString &folder) {
    // Backslashes become slashes so QFileInfo splits the stored path on any platform: "cfg\a.msk"
    // gives the filter "*.msk" and the name "a.msk".
    const QFileInfo file(QString(missingPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    TFileChoice choice;
    choice.Filter = QStringLiteral("*.") + file.suffix();
    choice.DefaultExt = choice.Filter;
    choice.Folder = folder;
    choice.FileName = file.fileName();
    return ChooseFile(MainForm, choice);
}

} // namespace

void InstallConfigServices() {
    // The host is static, so the pointer handed to SetConfigWindowHost stays valid for the rest of
    // the program; repeated calls reinstall the same object.
    static TMainConfigWindowHost host;
    SetConfigWindowHost(&host);
    // The same graph-arranging function serves both a change of signal kind and the program
    // settings.
    SignalKindChangeViews().ArrangeGraphWindows = ArrangeGraphWindows;
    ProgramSettingsHost.ArrangeGraphWindows = ArrangeGraphWindows;
    SetFilePathQuestions({ChooseFolder, AskForFile});
}
