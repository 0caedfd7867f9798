/*
 * Defines the chat texts and their arrival time; ClearTextMessages empties all three.
 */
#include "state/TextMessages.h"

QString OutgoingTextMessage;
QString IncomingTextMessage;
TDateTime IncomingTextCame = 0;

void ClearTextMessages() {
    OutgoingTextMessage.clear();
    IncomingTextMessage.clear();
    IncomingTextCame = 0;
}
