/*
 * Adapts the main form to the connection view: the setters write captions, image indexes or
 * status-bar text into the form's widgets, and PauseDown reads the stop button.
 * InstallMainConnectionView creates one view, registers it, and deletes it when the form is
 * destroyed.
 */
#include "shell/MainConnectionView.h"

#include "shell/Main.h"
#include "shell/StatusBar2.h"

#include <QApplication>
#include <QObject>
#include <QToolButton>

void TMainConnectionView::SetCounterPanel(const QString &panelName, const QString &text) {
    if (auto *panel = form_.findChild<QWidget *>(panelName))
        panel->setProperty("text", text);
}

void TMainConnectionView::SetGeneratorSummary(const QString &caption, int image) {
    form_.ShowSummary(form_.ToolButton1, caption);
    form_.Button_Gen->setProperty("ImageIndex", image);
}

void TMainConnectionView::SetMeterSummary(const QString &caption) {
    form_.ShowSummary(form_.ToolButton20, caption);
}

void TMainConnectionView::SetOverloadText(const QString &text) {
    form_.StatusBar2->SetPanelText(3, text);
}

bool TMainConnectionView::PauseDown() const {
    return form_.Button_Stop->isChecked();
}

void TMainConnectionView::Beep() {
    QApplication::beep();
}

void InstallMainConnectionView(TMainForm &form) {
    auto *view = new TMainConnectionView(form);
    SetConnectionView(view);
    QObject::connect(&form, &QObject::destroyed, [view] {
        // Another view may have been registered since; only a registration that still points here
        // is cleared, while this view is deleted either way.
        if (ConnectionView() == view)
            SetConnectionView(nullptr);
        delete view;
    });
}
