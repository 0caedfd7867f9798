#include "settings/WriteLeave.h"

#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "settings/SettingsInterlocks.h"
#include "storage/SettingsLayer.h"

#include <QString>

bool TWriteLeave::Ask() {
    if (Asked())
        return given_;
    const UserWrite rule = UserWriteOf(parts_);
    const bool given = UserMayWrite(parts_);
    if (rule == UserWrite::Refused)
        ShowMessage({QStringLiteral("Изменение не сохранено: действуют настройки воспроизводимой записи."), LoadStr(7),
                     MsgIcon::Warning, MsgButtons::Ok});
    Answer(given);
    return given;
}

// The answer that broke a pairing handed what is in force back to the user: the leave is given for that.
void TWriteLeave::Answer(bool given) {
    given_ = given;
    askedAt_ = InForceHandovers();
}

bool TWriteLeave::Holds() const {
    return Asked() && given_;
}

bool TWriteLeave::Asked() const {
    return askedAt_ == InForceHandovers();
}
