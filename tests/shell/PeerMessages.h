#pragma once

// A peer's messages to this analyser, built in the test's own process: what a peer holding the settings in force
// here would put on the line for a list of records, and such a message arriving as the link hands one over.

#include "settings/remote/RemoteExchange.h"
#include "settings/remote/RemoteMessageCodec.h"
#include "settings/remote/RemoteMessageParts.h"
#include "shell/Form_textmsg.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "state/RemoteMessage.h"
#include "state/TextMessages.h"

#include <QString>
#include <QTextEdit>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// The bytes of `records` sent by a peer that holds what is in force now, leading the link.
inline std::vector<uint8_t> PeerMessageOf(const std::vector<uint8_t> &records) {
    TDeviceSettings sender = *DeviceSettings;
    sender.ConnectState = 2;
    sender.PeerConnectState = 0;
    TDeviceSettings *own = std::exchange(DeviceSettingsInForce(), &sender);
    TRemoteOutgoing message;
    for (uint8_t record : records)
        EncodeRemoteItem(record, message);
    if (message.Data.size() % 2)
        message.Data.push_back(0);
    DeviceSettingsInForce() = own;
    return message.Data;
}

// The message arrives: its records are read and the program they ask for runs.
inline void PeerMessageArrives(const std::vector<uint8_t> &bytes) {
    ParseRemoteMessage(bytes.data(), int32_t(bytes.size()));
    RunOwnProgram();
    DropRemoteMessages();
}

// A peer's text message as the link hands it to the main window's handler: the message's 16-bit words.
inline std::vector<int16_t> PeerTextWords(const QString &text) {
    OutgoingTextMessage = text;
    const std::vector<uint8_t> bytes = PeerMessageOf({SendTxt_R});
    OutgoingTextMessage.clear();
    std::vector<int16_t> words(bytes.size() / 2);
    std::memcpy(words.data(), bytes.data(), words.size() * 2);
    return words;
}

// The peer's text in the text message window, where the program shows what the peer sends.
inline bool PeerTextShown(const QString &text) {
    const auto *window = qobject_cast<TForm_Txt *>(Form_Txt.data());
    return window && window->RE_Get->toPlainText().contains(text);
}
