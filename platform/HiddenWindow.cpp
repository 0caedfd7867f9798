/*
 * Carries link messages from any thread to a HiddenWindow as posted Qt events typed QEvent::User
 * plus the message's offset from WM_APP. In the main thread each one runs WndProc under the
 * window's DeferredDelete, or, while LinkMessagesHeld, waits in heldMessages until
 * ReleaseHeldLinkMessages posts it again at high priority.
 */
#include "platform/HiddenWindow.h"

#include "platform/CommandWait.h"

#include <QCoreApplication>
#include <QPointer>

#include <vector>

namespace {

class LinkMessageEvent : public QEvent {
public:
    LinkMessageEvent(uint32_t msg, uintptr_t wParam, intptr_t lParam)
        : QEvent(static_cast<QEvent::Type>(QEvent::User + (msg - WM_APP))), msg(msg), wParam(wParam), lParam(lParam) {}
    const uint32_t msg;
    const uintptr_t wParam;
    const intptr_t lParam;
};

bool IsLinkMessageType(int type) {
    return type >= QEvent::User && type <= QEvent::MaxUser;
}

struct HeldMessage {
    // A window deleted while its messages were held reads as null, and those messages are dropped
    // on release.
    QPointer<HiddenWindow> target;
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
};
std::vector<HeldMessage> heldMessages; // main thread only

} // namespace

HiddenWindow::HiddenWindow(QObject *parent) : QObject(parent) {}

void HiddenWindow::Release(HiddenWindow *window) {
    if (window && window->lifetime_.Release())
        delete window;
}

bool HiddenWindow::event(QEvent *event) {
    if (!IsLinkMessageType(event->type()))
        return QObject::event(event);
    if (auto *message = dynamic_cast<LinkMessageEvent *>(event)) {
        if (LinkMessagesHeld())
            heldMessages.push_back({this, message->msg, message->wParam, message->lParam});
        else if (lifetime_.Dispatch([&] { WndProc(message->msg, message->wParam, message->lParam); }))
            delete this;
        return true;
    }
    return QObject::event(event);
}

void ReleaseHeldLinkMessages() {
    std::vector<HeldMessage> held;
    // Taken out whole, so a message held after this call goes into a fresh list.
    held.swap(heldMessages);
    for (const HeldMessage &m : held)
        if (m.target)
            QCoreApplication::postEvent(m.target, new LinkMessageEvent(m.msg, m.wParam, m.lParam),
                                        Qt::HighEventPriority);
}

bool PostLinkMessage(HiddenWindow *target, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // Checked in this order because msg - WM_APP is unsigned and would wrap below WM_APP; with
    // User 1000 and MaxUser 65535, WM_APP+64535 is the highest message accepted.
    if (!target || msg < WM_APP || msg - WM_APP > uint32_t(QEvent::MaxUser - QEvent::User))
        return false;
    QCoreApplication::postEvent(target, new LinkMessageEvent(msg, wParam, lParam));
    return true;
}
