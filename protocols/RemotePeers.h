#pragma once

class TForm_Scenario;

// What the remote link reaches of the protocol and of the scenario run (its TRemoteLinkPeers entries).

// The protocol writer: whether a protocol is open and written under the peer's control, an entry of the
// local (0) or the peer's (1) results, and the open protocol filed (flag 1 without a dialog into the
// unsaved protocols; 0 as at Stop, a protocol written under the peer's control into the remote folder).
void RegisterProtocolPeers();

// The scenario window takes the peer's events as events of its run while it is registered (until it
// closes).
void RegisterScenarioPeerEvents(TForm_Scenario *window);
