/*
 * Saves and restores a form's geometry, state and chosen values in an INI file, and keeps the
 * form's size limits in force. TFormPlacement hooks the form's events: the first Show made by the
 * program runs RestoreFormPlacement, and an accepted Close or FormDestroy runs SaveFormPlacement.
 * Errors from this automatic work go to ApplicationHandleException. Reads and writes go through
 * IniSession, which opens the INI object on demand and frees it when the outermost session ends.
 * TIniLink objects and the OnSavePlacement/OnRestorePlacement handlers join each pass;
 * TFormStorage adds listed properties and named TStoredValue entries.
 */
#include "controls/Placemnt.h"

#include "controls/Apputils.h"
#include "controls/DestructionFocusGuard.h"
#include "controls/PlacementDamage.h"
#include "controls/Rxhook.h"
#include "controls/Strutils.h"
#include "controls/WindowPlacement.h"
#include "platform/IniFile.h"
#include "platform/IniFileUpdate.h"

#include <QDialog>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace {

// The store's automatic work runs inside the form's events; what it throws is reported and the event
// goes on.
template <typename Work> void Guarded(Work &&work) {
    try {
        work();
    } catch (const std::exception &error) {
        // Only std::exception is caught here; other thrown types leave the event.
        ApplicationHandleException(error);
    }
}

// The buttons a window without CustomizeWindowHint shows; they are added before the maximize bit
// changes, so setting CustomizeWindowHint does not drop the others.
constexpr Qt::WindowFlags kTitleBarHints = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

bool HasMaximizeButton(const QWidget *widget) {
    const Qt::WindowFlags flags = widget->windowFlags();
    // A window without CustomizeWindowHint uses the default title bar and counts as having the
    // button.
    return !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowMaximizeButtonHint);
}

void ShowMaximizeButton(QWidget *widget, bool show) {
    if (HasMaximizeButton(widget) == show)
        return;
    Qt::WindowFlags flags = widget->windowFlags();
    if (!(flags & Qt::CustomizeWindowHint))
        flags |= kTitleBarHints;
    flags.setFlag(Qt::WindowMaximizeButtonHint, show);
    const bool visible = widget->isVisible();
    // setWindowFlags hides a visible widget, so it is shown again.
    widget->setWindowFlags(flags);
    if (visible)
        widget->show();
}

} // namespace

// Opens the store's INI object for a save or restore unless one is open already, and closes what it
// opened, also when the work failed. What was read of it that is no number is told then, whether a
// restore or a window's own read outside one read it.
class TFormPlacement::IniSession {
public:
    // opened_ is true only for the session that found no INI open; nested sessions share its
    // object and leave the closing to it.
    explicit IniSession(TFormPlacement *store) : store_(store), opened_(!store->ini_) { store->IniNeeded(); }
    ~IniSession() {
        if (!opened_)
            return;
        // Reported before freeing, while the INI object still holds the keys it could not read.
        TellUnreadablePlacement(*store_->ini_);
        store_->IniFree();
    }
    IniSession(const IniSession &) = delete;
    IniSession &operator=(const IniSession &) = delete;
    TCustomIniFile *Ini() const { return store_->ini_.get(); }

private:
    TFormPlacement *store_;
    bool opened_;
};

void TWinMinMaxInfo::SetMinMaxInfo(int index, int value) {
    // at() throws std::out_of_range for a bad index; the owner is told only of a real change.
    if (values_.at(index) == value)
        return;
    values_.at(index) = value;
    if (owner_)
        owner_->MinMaxInfoModified();
}

void TWinMinMaxInfo::Assign(const TWinMinMaxInfo &source) {
    values_ = source.values_;
    if (owner_)
        owner_->MinMaxInfoModified();
}

bool TWinMinMaxInfo::DefaultMinMaxInfo() const {
    // All zero means no limit was set; ApplyLimits treats each zero as unset, one value at a time.
    return std::all_of(values_.begin(), values_.end(), [](int value) { return value == 0; });
}

TIniLink::~TIniLink() {
    // Unlinks from its store, so the store's list never keeps a destroyed link.
    OnSaveToIni = nullptr;
    OnLoadFromIni = nullptr;
    SetStorage(nullptr);
}

void TIniLink::SetStorage(TFormPlacement *storage) {
    // AddLink and RemoveLink set storage_; this method only routes the change to them.
    if (storage == storage_)
        return;
    if (storage_)
        storage_->RemoveLink(this);
    if (storage)
        storage->AddLink(this);
}

TCustomIniFile *TIniLink::GetIniObject() const {
    return storage_ ? storage_->GetIniFile() : nullptr;
}

QString TIniLink::GetRootSection() const {
    if (!storage_ || storage_->IniSection().isEmpty())
        return {};
    // The section plus a backslash, e.g. "MainForm" gives "MainForm\"; empty with no store or an
    // empty IniSection.
    return storage_->IniSection() + u'\\';
}

void TIniLink::SaveToIni() {
    if (OnSaveToIni)
        OnSaveToIni(this);
}

void TIniLink::LoadFromIni() {
    if (OnLoadFromIni)
        OnLoadFromIni(this);
}

TFormPlacement::TFormPlacement(QObject *owner) : QObject(owner) {
    // Created unattached; SetHook attaches it to the form only while limits are in force. A store
    // whose parent is not a form skips everything below.
    hook_ = new TRxWindowHook(this);
    hook_->AfterMessage = [this](TRxWindowHook *, QEvent *event, bool &) { WndMessage(event); };
    QWidget *form = GetForm();
    if (!form)
        return;
    options_ = fpState | fpPosition;
    // Remembered so UpdatePreventResize can give the maximize button back once resizing is allowed
    // again.
    defaultMaximize_ = HasMaximizeButton(form);
    formEvents_ = new TRxWindowHook(this);
    formEvents_->BeforeMessage = [this](TRxWindowHook *, QEvent *event, bool &handled) {
        FormBeforeEvent(event, handled);
    };
    formEvents_->AfterMessage = [this](TRxWindowHook *, QEvent *event, bool &) { FormAfterEvent(event); };
    formEvents_->SetWinControl(form);
}

TFormPlacement::~TFormPlacement() {
    IniFree();
    // RemoveLink clears each link's storage_, so no link points at the freed store.
    while (!links_.empty())
        RemoveLink(links_.back());
}

QWidget *TFormPlacement::GetForm() const {
    return IsForm(parent()) ? static_cast<QWidget *>(parent()) : nullptr;
}

void TFormPlacement::SetPreventResize(bool value) {
    // Has no effect without a form.
    if (!GetForm() || value == preventResize_)
        return;
    preventResize_ = value;
    UpdatePlacement();
    UpdatePreventResize();
}

QString TFormPlacement::GetIniFileName() const {
    return iniFileName_.isEmpty() ? GetDefaultIniName() : iniFileName_;
}

QString TFormPlacement::GetIniSection() const {
    return iniSection_.isEmpty() ? GetDefaultSection(parent()) : iniSection_;
}

void TFormPlacement::IniNeeded() {
    // Created only when none is open, so nested sessions reuse one object.
    if (!ini_)
        ini_ = std::make_unique<TIniFile>(GetIniFileName());
}

void TFormPlacement::IniFree() {
    ini_.reset();
}

void TFormPlacement::FormBeforeEvent(QEvent *event, bool &handled) {
    // Only the first show made by the program restores; shows from the window system and repeated
    // shows before a close are ignored, and FormAfterEvent clears shown_ after an accepted close.
    if (event->type() == QEvent::Show && !event->spontaneous() && !shown_) {
        shown_ = true;
        if (active_)
            Guarded([this] { RestoreFormPlacement(); });
        if (OnShow)
            Guarded(OnShow);
    } else if (event->type() == QEvent::Close) {
        bool canClose = true;
        if (OnCloseQuery)
            Guarded([this, &canClose] { OnCloseQuery(canClose); });
        // A veto from OnCloseQuery ignores the Close event and marks it handled, so the form stays
        // open.
        if (!canClose) {
            event->ignore();
            handled = true;
        }
    }
}

void TFormPlacement::FormAfterEvent(QEvent *event) {
    // Only a close that was accepted after the Before handlers ran is saved.
    if (event->type() != QEvent::Close || !event->isAccepted())
        return;
    if (active_ && GetForm())
        SaveOnClose();
    shown_ = false;
}

void TFormPlacement::FormDestroy() {
    DestructionBegins(GetForm());
    // Saves once if nothing was saved since the last restore; destroying_ makes SavePlacement
    // write Visible as "1".
    if (active_ && !saved_) {
        destroying_ = true;
        SaveOnClose();
        destroying_ = false;
    }
    if (OnDestroy)
        Guarded(OnDestroy);
}

void TFormPlacement::SaveFormPlacement() {
    // An active store whose form was never restored keeps the section as it is.
    if (!restored_ && active_)
        return;
    // The form's keys and those its handlers and links save go to the file in one write.
    TIniFileUpdate update(GetIniFileName());
    IniSession session(this);
    IniWriteInteger(session.Ini(), GetIniSection(), QStringLiteral("FormVersion"), version_);
    SavePlacement();
    Save();
    // Reached only if every step above returned; an exception skips the commit and leaves saved_
    // as it was.
    update.Commit();
    saved_ = true;
}

void TFormPlacement::SaveOnClose() {
    Guarded([this] { SaveFormPlacement(); });
    // Tried and, when it failed, told: the form's destruction does not try (and tell) it again.
    saved_ = true;
}

void TFormPlacement::RestoreFormPlacement() {
    // A restore starts an unsaved show, so a later destruction saves.
    saved_ = false;
    {
        IniSession session(this);
        const QString section = GetIniSection();
        // A section without FormVersion reads 0: with version_ 0 it restores, with version_ 1 it
        // does not.
        if (IniReadInteger(session.Ini(), section, QStringLiteral("FormVersion"), 0) >= version_) {
            RestorePlacement();
            restored_ = true;
            Restore();
            if ((options_ & fpActiveControl) && GetForm()) {
                const QString name = IniReadString(session.Ini(), section, QStringLiteral("ActiveControl"), QString());
                auto *control = qobject_cast<QWidget *>(FindComponent(GetForm(), name));
                // Focus goes only to a named control that can take it and is enabled; an unknown
                // name finds nothing.
                if (control && control->focusPolicy() != Qt::NoFocus && control->isEnabled())
                    control->setFocus();
            }
        }
        // Set even when the version check skipped restoring, so a later save can write a fresh
        // section.
        restored_ = true;
    }
    // Runs after the session has closed and reported what it could not read.
    UpdatePlacement();
}

void TFormPlacement::SavePlacement() {
    if (QWidget *form = GetForm()) {
        const QString section = GetIniSection();
        WriteFormPlacement(form, GetIniFile(), section);
        const QWidget *focused = form->focusWidget();
        if ((options_ & fpActiveControl) && focused && focused != form)
            IniWriteString(GetIniFile(), section, QStringLiteral("ActiveControl"), focused->objectName());
        // Visible is "1" only for a save made during destruction.
        IniWriteString(GetIniFile(), section, QStringLiteral("Visible"),
                       destroying_ ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Links save after the form's keys, also when there is no form.
    NotifyLinks(poSave);
}

void TFormPlacement::RestorePlacement() {
    if (QWidget *form = GetForm())
        ReadFormPlacement(form, GetIniFile(), GetIniSection(), options_ & fpState, options_ & fpPosition);
    NotifyLinks(poRestore);
}

void TFormPlacement::Save() {
    if (OnSavePlacement)
        OnSavePlacement();
}

void TFormPlacement::Restore() {
    if (OnRestorePlacement)
        OnRestorePlacement();
}

QString TFormPlacement::ReadString(const QString &ident, const QString &def) {
    return DoReadString(GetIniSection(), ident, def);
}

void TFormPlacement::WriteString(const QString &ident, const QString &value) {
    DoWriteString(GetIniSection(), ident, value);
}

int TFormPlacement::ReadInteger(const QString &ident, int def) {
    // Opens the INI for this one read unless a save or restore already holds it open.
    IniSession session(this);
    return IniReadInteger(session.Ini(), GetIniSection(), ident, def);
}

void TFormPlacement::WriteInteger(const QString &ident, int value) {
    IniSession session(this);
    IniWriteInteger(session.Ini(), GetIniSection(), ident, value);
}

QString TFormPlacement::DoReadString(const QString &section, const QString &ident, const QString &def) {
    IniSession session(this);
    return IniReadString(session.Ini(), section, ident, def);
}

void TFormPlacement::DoWriteString(const QString &section, const QString &ident, const QString &value) {
    IniSession session(this);
    IniWriteString(session.Ini(), section, ident, value);
}

void TFormPlacement::EraseSections() {
    // Does nothing while an INI object is open, that is, inside a save or restore.
    if (ini_)
        return;
    IniSession session(this);
    const QString section = GetIniSection();
    // Erases the section itself and every section matching "section.*" or "section\*".
    for (const QString &name : IniReadSections(session.Ini()))
        if (name == section || IsWild(name, section + QStringLiteral(".*"), false) ||
            IsWild(name, section + QStringLiteral("\\*"), false))
            IniEraseSection(session.Ini(), name);
}

void TFormPlacement::AddLink(TIniLink *link) {
    // A link moves between stores: it leaves its old store first, and is never listed twice.
    if (link->storage_ && link->storage_ != this)
        link->storage_->RemoveLink(link);
    if (std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
    link->storage_ = this;
}

void TFormPlacement::RemoveLink(TIniLink *link) {
    // Removes every occurrence; a link that was not listed just has storage_ cleared.
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
    link->storage_ = nullptr;
}

void TFormPlacement::NotifyLinks(TPlacementOperation operation) {
    for (TIniLink *link : links_) {
        if (operation == poSave)
            link->SaveToIni();
        else
            link->LoadFromIni();
    }
}

void TFormPlacement::UpdatePlacement() {
    QWidget *form = GetForm();
    // Skipped while resizing is prevented or CheckMinMaxInfo is true; otherwise the maximized
    // position is moved outward by the border size.
    if (form && !preventResize_ && !CheckMinMaxInfo())
        SetMaximizedPosition(form, -BorderSize(form));
}

void TFormPlacement::UpdatePreventResize() {
    QWidget *form = GetForm();
    if (!form)
        return;
    QWidget *widget = PlacementWidget(form);
    // The current button state is remembered before the button is hidden, so allowing resize again
    // brings it back.
    if (preventResize_)
        defaultMaximize_ = HasMaximizeButton(widget);
    // Dialogs never get the button.
    ShowMaximizeButton(widget, !preventResize_ && defaultMaximize_ && !qobject_cast<QDialog *>(form));
    CheckToggleHook();
}

void TFormPlacement::MinMaxInfoModified() {
    UpdatePlacement();
    CheckToggleHook();
}

void TFormPlacement::CheckToggleHook() {
    // The hook stays attached while limits or a fixed size must be held, and is detached
    // otherwise.
    if (CheckMinMaxInfo() || preventResize_)
        SetHook();
    else
        ReleaseHook();
}

void TFormPlacement::SetHook() {
    QWidget *form = GetForm();
    if (!form)
        return;
    // The widget's own limits are taken only when attaching, before any are applied, so
    // ReleaseHook can put them back.
    if (!hook_->WinControl()) {
        QWidget *widget = PlacementWidget(form);
        ownMinimumSize_ = widget->minimumSize();
        ownMaximumSize_ = widget->maximumSize();
        hook_->SetWinControl(form);
    }
    ApplyLimits();
}

void TFormPlacement::ReleaseHook() {
    QWidget *form = GetForm();
    if (!form || !hook_->WinControl())
        return;
    hook_->SetWinControl(nullptr);
    QWidget *widget = PlacementWidget(form);
    widget->setMinimumSize(ownMinimumSize_);
    widget->setMaximumSize(ownMaximumSize_);
}

// The limits are constraints of the widget in this platform; they are put in force again after each
// event that may have replaced them (showing, a state change, moving into an MDI sub-window).
void TFormPlacement::WndMessage(QEvent *event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowStateChange:
    case QEvent::ParentChange:
        ApplyLimits();
        break;
    default:
        break;
    }
}

void TFormPlacement::ApplyLimits() {
    QWidget *form = GetForm();
    if (!form)
        return;
    QWidget *widget = PlacementWidget(form);
    if (preventResize_) {
        // Minimum and maximum both become the current size.
        widget->setFixedSize(widget->size());
        return;
    }
    // A zero limit means unset and keeps the widget's own value: MinTrackWidth 0 with an own
    // minimum of 100 gives 100, and MinTrackWidth 300 gives 300.
    const auto limit = [this](int index, int own) {
        const int value = minMaxInfo_.GetMinMaxInfo(index);
        return value != 0 ? value : own;
    };
    widget->setMinimumSize(limit(TWinMinMaxInfo::MinTrackWidth, ownMinimumSize_.width()),
                           limit(TWinMinMaxInfo::MinTrackHeight, ownMinimumSize_.height()));
    widget->setMaximumSize(limit(TWinMinMaxInfo::MaxTrackWidth, ownMaximumSize_.width()),
                           limit(TWinMinMaxInfo::MaxTrackHeight, ownMaximumSize_.height()));
    // A maximized widget is also moved and sized to whichever MaxPos/MaxSize values are set.
    if (widget->windowState() & Qt::WindowMaximized) {
        const QRect current = widget->geometry();
        widget->setGeometry(limit(TWinMinMaxInfo::MaxPosLeft, current.x()),
                            limit(TWinMinMaxInfo::MaxPosTop, current.y()),
                            limit(TWinMinMaxInfo::MaxSizeWidth, current.width()),
                            limit(TWinMinMaxInfo::MaxSizeHeight, current.height()));
    }
}

void TStoredValue::SetName(const QString &value) {
    // Names are unique regardless of case. Renaming to the same name in another case is allowed,
    // and an empty name is not checked.
    if (!value.isEmpty() && value.compare(name_, Qt::CaseInsensitive) != 0 && storage_->IndexOfStoredValue(value) >= 0)
        throw std::invalid_argument("String list does not allow duplicates");
    name_ = value;
}

void TStoredValue::Save() {
    // OnSave may change the text written; Value itself stays as it was.
    QVariant value = Value;
    if (OnSave)
        OnSave(this, value);
    QString text = value.toString();
    if (!KeyString.isEmpty())
        text = XorEncode(KeyString, text);
    storage_->WriteString(name_, text);
}

void TStoredValue::Restore() {
    // The default is encoded the same way, so a missing key decodes back to the current Value.
    QString def = Value.toString();
    if (!KeyString.isEmpty())
        def = XorEncode(KeyString, def);
    QString text = storage_->ReadString(name_, def);
    if (!KeyString.isEmpty())
        text = XorDecode(KeyString, text);
    // Restored values come back as text; OnRestore can convert them before Value is set.
    QVariant value(text);
    if (OnRestore)
        OnRestore(this, value);
    Value = value;
}

TFormStorage::TFormStorage(QObject *owner) : TFormPlacement(owner) {}

TFormStorage::~TFormStorage() = default;

void TFormStorage::SetStoredProps(const QStringList &lines) {
    storedProps_.clear();
    for (const QString &line : lines)
        storedProps_.push_back({line, nullptr});
    UpdateStoredList(parent(), storedProps_, true);
}

QStringList TFormStorage::StoredProps() const {
    QStringList lines;
    for (const TStoredProp &item : storedProps_)
        lines << item.line;
    return lines;
}

TStoredValue *TFormStorage::AddStoredValue(const QString &name) {
    auto value = std::make_unique<TStoredValue>(this);
    // SetName may throw on a duplicate; the unique_ptr then frees the value before it is added.
    value->SetName(name);
    storedValues_.push_back(std::move(value));
    return storedValues_.back().get();
}

TStoredValue *TFormStorage::StoredValue(const QString &name) const {
    const int index = IndexOfStoredValue(name);
    // Null for an unknown name.
    return index < 0 ? nullptr : storedValues_[index].get();
}

int TFormStorage::IndexOfStoredValue(const QString &name) const {
    // Linear search, ignoring case.
    for (size_t i = 0; i < storedValues_.size(); ++i)
        if (storedValues_[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TFormStorage::SaveProperties() {
    TPropsStorage storage;
    storage.Section = GetIniSection();
    // Writes go through DoWriteString, which reuses the INI object a save already holds open.
    storage.OnWriteString = [this](const QString &section, const QString &key, const QString &value) {
        DoWriteString(section, key, value);
    };
    storage.OnEraseSection = [this](const QString &section) { IniEraseSection(GetIniFile(), section); };
    storage.StoreObjectsProps(parent(), storedProps_);
}

void TFormStorage::RestoreProperties() {
    TPropsStorage storage;
    storage.Section = GetIniSection();
    storage.OnReadString = [this](const QString &section, const QString &key, const QString &def) {
        return DoReadString(section, key, def);
    };
    // Unreadable values are noted on the open INI, so the closing session reports them; with none
    // open they are dropped.
    storage.OnUnreadable = [this](const QString &section, const QString &key) {
        if (TCustomIniFile *ini = GetIniFile())
            ini->NoteUnreadable(section, key);
    };
    storage.LoadObjectsProps(parent(), storedProps_);
}

void TFormStorage::SavePlacement() {
    // The form's keys and links come first, then the listed properties, then the stored values.
    TFormPlacement::SavePlacement();
    SaveProperties();
    for (const auto &value : storedValues_)
        value->Save();
}

void TFormStorage::RestorePlacement() {
    TFormPlacement::RestorePlacement();
    // The order mirrors saving: placement and links, then SetRestored, then properties and stored
    // values.
    SetRestored();
    RestoreProperties();
    for (const auto &value : storedValues_)
        value->Restore();
}
