/*
 * Routes a widget's events through a chain of hooks. THookList keeps one TControlHook per widget,
 * created on demand. A TControlHook installs itself as the widget's event filter while at least
 * one TRxWindowHook is attached. For each filtered event it asks the hooks, newest first, to act
 * before delivery, then delivers the event to the widget itself and asks them again afterwards. A
 * hook that marks the event handled stops both the chain and the delivery, and exceptions from
 * hooks are reported without stopping the event.
 */
#include "controls/Rxhook.h"

#include "platform/IniFile.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>

#include <algorithm>

namespace {

// Holds the single hook list. It stays empty until THookList::Obtain first creates it, so
// Instance() returns null before then.
std::unique_ptr<THookList> &HookListInstance() {
    static std::unique_ptr<THookList> instance;
    return instance;
}

// Events whose delivery the application itself shapes: showing and hiding by the window system (a
// delivery of our own would lose their spontaneous mark, which widgets look at), and events that travel
// on to the parent widgets when the control does not accept them.
bool DeliveredByApplication(const QEvent *event) {
    if (dynamic_cast<const QInputEvent *>(event) != nullptr)
        return true;
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        // Only show and hide events from the window system keep normal delivery; ones sent by code
        // are redelivered like any other event.
        return event->spontaneous();
    case QEvent::DeferredDelete:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::QueryWhatsThis:
    case QEvent::StatusTip:
    case QEvent::WhatsThisClicked:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
        return true;
    default:
        return false;
    }
}

} // namespace

// Reports an escaped exception in an error message box that carries the exception's text and is
// captioned with the application's display name.
void ApplicationHandleException(const std::exception &error) {
    MessageRequest request;
    request.text = QString::fromUtf8(error.what());
    request.caption = QGuiApplication::applicationDisplayName();
    request.icon = MsgIcon::Error;
    // An INI file that could not be written tells why below its name.
    if (const auto *ini = dynamic_cast<const EIniFileException *>(&error))
        AddFileErrorCause(request, ini->Error());
    ShowMessage(request);
}

TControlHook::TControlHook(QWidget *control) : control_(control) {}

// Marking destruction first makes Subclass, Notify and eventFilter do nothing while the hooks are
// detached from the back.
TControlHook::~TControlHook() {
    destroying_ = true;
    while (!hooks_.empty())
        Detach(hooks_.back());
    Unsubclass();
    control_ = nullptr;
}

// Attaching twice keeps one entry. The hook's control becomes this object's control, so attaching
// a hook of another widget moves the filter there.
void TControlHook::Attach(TRxWindowHook *hook) {
    if (std::find(hooks_.begin(), hooks_.end(), hook) == hooks_.end())
        hooks_.push_back(hook);
    hook->controlHook_ = this;
    SetControl(hook->control_);
    Subclass();
}

// Detaching a hook that is not in the list only clears its back pointer. The filter goes when the
// last hook leaves, but this object stays until THookList frees it.
void TControlHook::Detach(TRxWindowHook *hook) {
    hook->controlHook_ = nullptr;
    hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end());
    if (hooks_.empty())
        Unsubclass();
}

// The filter moves with the control: it is removed from the old widget and installed on the new
// one only while hooks are attached.
void TControlHook::SetControl(QWidget *control) {
    if (control_ == control)
        return;
    Unsubclass();
    control_ = control;
    if (!hooks_.empty())
        Subclass();
}

// subclassed_ keeps the filter installed at most once.
void TControlHook::Subclass() {
    if (control_ && !subclassed_ && !destroying_) {
        control_->installEventFilter(this);
        subclassed_ = true;
    }
}

void TControlHook::Unsubclass() {
    if (control_ && subclassed_)
        control_->removeEventFilter(this);
    subclassed_ = false;
}

// Hooks are asked from the last attached to the first, and the walk ends as soon as one sets
// handled.
void TControlHook::Notify(Order order, QEvent *event, bool &handled) {
    if (hooks_.empty() || !control_ || destroying_)
        return;
    // A handler may attach or detach hooks; the walk covers the hooks attached when it began.
    const std::vector<TRxWindowHook *> hooks = hooks_;
    for (auto it = hooks.rbegin(); it != hooks.rend() && !handled; ++it) {
        // A hook that an earlier handler detached during this walk is skipped.
        if (std::find(hooks_.begin(), hooks_.end(), *it) == hooks_.end())
            continue;
        try {
            if (order == Order::Before)
                (*it)->DoBeforeMessage(event, handled);
            else
                (*it)->DoAfterMessage(event, handled);
        } catch (const std::exception &error) {
            // A throwing hook is reported, and the remaining hooks still run.
            ApplicationHandleException(error);
        }
    }
}

bool TControlHook::eventFilter(QObject *watched, QEvent *event) {
    if (watched != control_ || hooks_.empty() || destroying_)
        return false;
    // delivering_ holds the events this filter is sending itself, several when deliveries nest, so
    // the resent event reaches the control untouched.
    if (std::find(delivering_.begin(), delivering_.end(), event) != delivering_.end())
        return false; // our own delivery to the control: let it through

    bool handled = false;
    Notify(Order::Before, event, handled);
    // A handled event is swallowed, except a deferred delete, which still passes so that the
    // widget is still deleted.
    if (handled)
        return event->type() != QEvent::DeferredDelete;
    // These events keep their normal delivery and get no after-notification.
    if (DeliveredByApplication(event))
        return false;

    // The control may be destroyed while it handles the event; the guarded pointer then skips the
    // after-notification.
    const QPointer<QWidget> control = control_;
    delivering_.push_back(event);
    QCoreApplication::sendEvent(control, event);
    delivering_.erase(std::find(delivering_.begin(), delivering_.end(), event));
    if (control)
        Notify(Order::After, event, handled);
    // The event was already delivered above, so the original delivery is stopped.
    return true;
}

THookList *THookList::Instance() {
    return HookListInstance().get();
}

THookList &THookList::Obtain() {
    auto &instance = HookListInstance();
    if (!instance)
        instance.reset(new THookList);
    return *instance;
}

// Linear search by widget; null finds nothing.
TControlHook *THookList::FindFor(QWidget *control) const {
    if (!control)
        return nullptr;
    for (const auto &hook : hooks_)
        if (hook->Control() == control)
            return hook.get();
    return nullptr;
}

TControlHook *THookList::ObtainFor(QWidget *control) {
    if (!control)
        return nullptr;
    if (TControlHook *existing = FindFor(control))
        return existing;
    hooks_.push_back(std::make_unique<TControlHook>(control));
    return hooks_.back().get();
}

// Freeing is queued to the event loop, so a control hook is not destroyed while it may still be
// running. FreeNowIfUnused then frees it only if it is still listed and no hook has been attached
// meanwhile.
void THookList::FreeWhenUnused(TControlHook *controlHook) {
    QMetaObject::invokeMethod(
        this, [this, controlHook] { FreeNowIfUnused(controlHook); }, Qt::QueuedConnection);
}

void THookList::FreeNowIfUnused(TControlHook *controlHook) {
    const auto it = std::find_if(hooks_.begin(), hooks_.end(),
                                 [controlHook](const auto &hook) { return hook.get() == controlHook; });
    if (it != hooks_.end() && !(*it)->HasHooks())
        hooks_.erase(it);
}

TRxWindowHook::TRxWindowHook(QObject *owner) : QObject(owner) {}

// destroying_ stops HookControl from attaching again during teardown. Cutting the destroyed
// connection keeps the control's later destruction from calling back into this object.
TRxWindowHook::~TRxWindowHook() {
    destroying_ = true;
    SetActive(false);
    disconnect(controlDestroyed_);
    control_ = nullptr;
}

void TRxWindowHook::SetActive(bool value) {
    if (value == active_)
        return;
    if (value)
        HookControl();
    else
        UnhookControl();
}

// While attached, the control is the one that the control hook watches.
QWidget *TRxWindowHook::WinControl() const {
    return controlHook_ ? controlHook_->Control() : control_.data();
}

// Moves the hook to another control. It detaches from the old control's hook, follows the new
// control's destruction, frees the old control hook later if nothing else uses it, and attaches
// again if it was active. For example, an active hook moved from widget A to B empties A's hook
// list, which removes A's filter, and B gets a filter.
void TRxWindowHook::SetWinControl(QWidget *control) {
    if (control == WinControl())
        return;
    const bool wasActive = active_;
    TControlHook *left = DoUnhookControl();
    disconnect(controlDestroyed_);
    control_ = control;
    if (control)
        controlDestroyed_ = connect(control, &QObject::destroyed, this, [this] { SetWinControl(nullptr); });
    if (left && !left->HasHooks() && THookList::Instance())
        THookList::Instance()->FreeWhenUnused(left);
    if (wasActive)
        HookControl();
}

// active_ is set even without a control, so the hook attaches once SetWinControl gives it one.
void TRxWindowHook::HookControl() {
    if (control_ && !destroying_)
        THookList::Obtain().ObtainFor(control_)->Attach(this);
    active_ = true;
}

void TRxWindowHook::UnhookControl() {
    DoUnhookControl();
    active_ = false;
}

// Leaves active_ alone so SetWinControl can reattach. Returns the control hook it left, or null.
TControlHook *TRxWindowHook::DoUnhookControl() {
    TControlHook *controlHook = controlHook_;
    if (controlHook)
        controlHook->Detach(this);
    return controlHook;
}

void TRxWindowHook::DoBeforeMessage(QEvent *event, bool &handled) {
    if (BeforeMessage)
        BeforeMessage(this, event, handled);
}

void TRxWindowHook::DoAfterMessage(QEvent *event, bool &handled) {
    if (AfterMessage)
        AfterMessage(this, event, handled);
}
