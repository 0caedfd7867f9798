#pragma once

#include "engine/EngineBuffers.h"
#include "engine/SignalKindChange.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "shell/Main.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <initializer_list>
#include <string>

// Every shown control of the bar's bands inside its band, as wide as it asks to be and reached by a click at
// its middle; each fault named.
inline QStringList CutBandControls(TMainForm &form) {
    QStringList cut;
    QWidget *bar = form.ControlBar1;
    for (QToolBar *band : bar->findChildren<QToolBar *>()) {
        if (!band->isVisibleTo(bar))
            continue;
        for (QAction *action : band->actions()) {
            QWidget *control = band->widgetForAction(action);
            if (!control || !action->isVisible())
                continue;
            const QString name = band->objectName() + '.' + control->objectName();
            const QPoint middle = control->mapTo(&form, control->rect().center());
            QWidget *hit = form.childAt(middle);
            if (!control->isVisible() || !band->rect().contains(control->geometry()))
                cut << name + QStringLiteral(" outside its band");
            else if (control->width() < control->sizeHint().width())
                cut << name + QStringLiteral(" %1 < %2").arg(control->width()).arg(control->sizeHint().width());
            else if (!form.rect().contains(middle) || (hit != control && !control->isAncestorOf(hit)))
                cut << name + QStringLiteral(" cannot be reached");
        }
    }
    return cut;
}

// The control bar's bands as the user should find them: each shown band inside the bar and the bar inside
// the window, no band on another, and their controls as CutBandControls finds them. Each fault is named.
inline QStringList CutBands(TMainForm &form) {
    QStringList cut;
    QWidget *bar = form.ControlBar1;
    const QRect barInWindow(bar->mapTo(&form, QPoint(0, 0)), bar->size());
    if (!form.rect().contains(barInWindow))
        cut << QStringLiteral("the bar lies outside the window");
    const QList<QWidget *> bands = {form.ToolBar_Menu, form.PageControl1, form.ToolBar_SelfGen, form.ToolBar_SelfMeter,
                                    form.ToolBar_Error};
    for (qsizetype i = 0; i < bands.size(); ++i) {
        QWidget *band = bands[i];
        if (!band->isVisibleTo(bar))
            continue;
        const QRect g = band->geometry();
        if (!bar->rect().contains(g))
            cut << QStringLiteral("%1 at %2,%3 %4x%5 outside the bar %6x%7")
                       .arg(band->objectName())
                       .arg(g.x())
                       .arg(g.y())
                       .arg(g.width())
                       .arg(g.height())
                       .arg(bar->width())
                       .arg(bar->height());
        for (qsizetype j = i + 1; j < bands.size(); ++j)
            if (bands[j]->isVisibleTo(bar) && g.intersects(bands[j]->geometry()))
                cut << band->objectName() + QStringLiteral(" on ") + bands[j]->objectName();
    }
    return cut + CutBandControls(form);
}

// Every generator's summary with every meter mode's, as the link shows them, each with values of the most
// digits the settings window lets through; `look` is called at each with its name. The settings are left
// as they were found.
inline void ForEachSummary(const std::function<void(const std::string &)> &look) {
    const TDeviceSettings kept = *DeviceSettings;
    const std::int32_t keptKind = SignalKind;
    TDeviceSettings &s = WritableDeviceSettings();
    s.GenImpedance = 600;
    s.GenLowImpedance = 1;
    s.Sin.Level = -10.55f;
    s.Sin.F1 = 1023.99f;
    s.Sin2 = {-13.55f, 1023.99f, 1021.99f, 0, 0, 2, 0};
    s.Mtts = {-20.55f, 0.3f, 1023.99f, 0, 4, 100, 0};
    s.Rnd.Level = -10.55f;
    s.Noise.Level = -45.55f;
    s.MeterImpedance = 600;
    s.MeterHighImpedance = 1;
    s.BandF0 = 0.3f;
    s.BandF1 = 1023.99f;
    s.AveragingInterval = 3599;
    const std::pair<const char *, std::int32_t> generators[] = {
        {"block", EmuGenBlocked}, {"SIN", EmuGenSin}, {"SIN2", EmuGenSin2},
        {"МЧС", EmuGenMtts},      {"ПСС", EmuGenRnd}, {"ШУМ", EmuGenNoise},
    };
    // 0 stands for every kind without a name of its own: "Нет данных!".
    for (const auto &[generator, bit] : generators)
        for (std::int32_t kind = 0; kind <= 7; ++kind) {
            SignalKind = kind;
            RefreshModeState(true, bit | PendingMode);
            QApplication::processEvents();
            look(std::string(generator) + " / kind " + std::to_string(kind));
        }
    WritableDeviceSettings() = kept;
    SignalKind = keptKind;
}
