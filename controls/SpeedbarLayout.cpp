/*
 * Saves and restores a speed bar's layout in an INI file: the side it docks to, its thickness, the
 * button size and the position of each visible stored item. SaveLayout and RestoreLayout use the
 * bar's default section. IniSave and IniLoad go through the placement link and put the store's
 * root section in front of that section name. Both routes end in InternalSaveLayout and
 * InternalRestoreLayout, which must agree on key names because the one reads what the other
 * writes.
 */
#include "controls/Speedbar.h"

#include "controls/Apputils.h"
#include "controls/Placemnt.h"
#include "controls/Strutils.h"
#include "controls/WindowPlacement.h"
#include "platform/NumberFormat.h"

namespace {

// The fields of a ButtonN value may be split by spaces or commas; saving always writes commas.
const QString kButtonDelimiters = QStringLiteral(" ,");

} // namespace

void TSpeedBar::SaveLayout(TCustomIniFile *ini) {
    InternalSaveLayout(ini, GetDefaultSection(this));
}

void TSpeedBar::RestoreLayout(TCustomIniFile *ini) {
    InternalRestoreLayout(ini, GetDefaultSection(this));
}

// The keys and their order are a stored format: Position, Width (docked at a side only), Version,
// PixelsPerInch, BtnWidth, BtnHeight, Button1... of the visible stored items, Count.
void TSpeedBar::InternalSaveLayout(TCustomIniFile *ini, const QString &section) {
    // Erasing first removes ButtonN keys above the new Count that an earlier save with more items
    // left behind.
    IniEraseSection(ini, section);
    IniWriteInteger(ini, section, QStringLiteral("Position"), int(align_));
    // Width holds the bar's thickness across its docking side: the height for a top or bottom bar,
    // the width for a side bar. Other alignments write no Width key.
    if (align_ == alTop || align_ == alBottom)
        IniWriteInteger(ini, section, QStringLiteral("Width"), height());
    else if (align_ == alLeft || align_ == alRight)
        IniWriteInteger(ini, section, QStringLiteral("Width"), width());
    IniWriteInteger(ini, section, QStringLiteral("Version"), version_);
    IniWriteInteger(ini, section, QStringLiteral("PixelsPerInch"), ScreenPixelsPerInch(this));
    IniWriteInteger(ini, section, QStringLiteral("BtnWidth"), btnWidth_);
    IniWriteInteger(ini, section, QStringLiteral("BtnHeight"), btnHeight_);
    // Numbering starts at 1 and counts only the items that pass the filter, so Count equals the
    // highest ButtonN key written.
    int count = 0;
    ForEachItem(
        [&](TSpeedItem *item, qintptr) {
            if (!item->Visible() || !item->Stored())
                return;
            ++count;
            IniWriteString(ini, section, QStringLiteral("Button%1").arg(count),
                           QStringLiteral("%1,%2,%3").arg(item->objectName()).arg(item->Left()).arg(item->Top()));
        },
        0);
    IniWriteInteger(ini, section, QStringLiteral("Count"), count);
}

// An older layout is ignored whole; one from a screen of another resolution gives only the side.
void TSpeedBar::InternalRestoreLayout(TCustomIniFile *ini, const QString &section) {
    const TAlign oldAlign = align_;
    // The current version is also the default, so a missing Version key passes. A stored value
    // below version_ stops the restore before anything changes.
    if (IniReadInteger(ini, section, QStringLiteral("Version"), version_) < version_)
        return;
    // The side is restored only when dragging is allowed; a stored number outside alNone..alClient
    // falls back to alTop.
    if (options_ & sbAllowDrag) {
        const int stored = IniReadInteger(ini, section, QStringLiteral("Position"), int(align_));
        try {
            if (stored < alNone || stored > alClient)
                throw ESpeedbarError("Cannot set this property value while Position is bpAuto");
            SetAlign(TAlign(stored));
        } catch (const ESpeedbarError &) {
            SetAlign(alTop);
        }
    }
    const int screenPixelsPerInch = ScreenPixelsPerInch(this);
    // For a missing PixelsPerInch key the default is the top window's resolution. For a bar that
    // is its own window the default is 0, which counts as another resolution unless the screen
    // reports 0.
    const int ownerPixelsPerInch = window() != this ? ScreenPixelsPerInch(window()) : 0;
    const bool sameResolution =
        IniReadInteger(ini, section, QStringLiteral("PixelsPerInch"), ownerPixelsPerInch) == screenPixelsPerInch;
    if (sameResolution && (options_ & sbAllowResize)) {
        if (align_ == alTop || align_ == alBottom)
            SetThickness(
                ScreenLength(this, IniReadInteger(ini, section, QStringLiteral("Width"), height()), Qt::Vertical));
        else if (align_ == alLeft || align_ == alRight)
            SetThickness(
                ScreenLength(this, IniReadInteger(ini, section, QStringLiteral("Width"), width()), Qt::Horizontal));
    }
    // PosChanged runs once, after both side and thickness are set, and only if the side actually
    // changed.
    if (align_ != oldAlign)
        PosChanged();
    if (!sameResolution)
        return;

    const int count = IniReadInteger(ini, section, QStringLiteral("Count"), 0);
    if (count > 0) {
        // When any buttons are stored, every item is hidden first, so items not listed stay
        // hidden. A missing or zero Count leaves visibility as it is.
        ForEachItem([](TSpeedItem *item, qintptr) { item->SetVisible(false); }, 0);
        for (int i = 1; i <= count; ++i) {
            const QString value = IniReadString(ini, section, QStringLiteral("Button%1").arg(i), QString());
            if (value.isEmpty())
                continue;
            // Empty entries and unknown names are skipped.
            TSpeedItem *item = SearchItem(ExtractWord(1, value, kButtonDelimiters));
            if (!item)
                continue;
            // A coordinate that is not a number keeps the item's current value, and either way it
            // is raised to at least offsetX_ or offsetY_. For example, "Btn,3,40" with offsetX_ 5
            // sets Left to 5.
            item->SetLeft(std::max(TextToInt(ExtractWord(2, value, kButtonDelimiters), item->Left()), offsetX_));
            item->SetTop(std::max(TextToInt(ExtractWord(3, value, kButtonDelimiters), item->Top()), offsetY_));
            item->SetVisible(true);
        }
    }
    update();
}

TFormPlacement *TSpeedBar::IniStorage() const {
    return iniLink_ ? iniLink_->Storage() : nullptr;
}

void TSpeedBar::SetIniStorage(TFormPlacement *value) {
    if (iniLink_)
        iniLink_->SetStorage(value);
}

// With a placement store the layout goes into "<store section>\<bar section>" of the store's open file.
void TSpeedBar::IniSave() {
    // An unnamed bar, or a link with no open file, skips the save without any message.
    if (objectName().isEmpty() || !iniLink_->GetIniObject())
        return;
    InternalSaveLayout(iniLink_->GetIniObject(), iniLink_->GetRootSection() + GetDefaultSection(this));
}

void TSpeedBar::IniLoad() {
    if (objectName().isEmpty() || !iniLink_->GetIniObject())
        return;
    InternalRestoreLayout(iniLink_->GetIniObject(), iniLink_->GetRootSection() + GetDefaultSection(this));
}
