#pragma once

#include "platform/DateTime.h"

#include <QString>

// The texts of the chat between two analysers: the last one composed for sending (the remote link puts
// it into the message) and the last one received (the remote link's parser sets it; the text-message
// window shows it once and empties it), with the moment it came, which the window shows with it however
// long it waited (for the user's answer to a question, for the window). Both are emptied at every Start and
// Stop.
extern QString OutgoingTextMessage;
extern QString IncomingTextMessage;
extern TDateTime IncomingTextCame;

void ClearTextMessages();
