#pragma once

#include <cstdint>
#include <optional>

// Leave to write parts (SettingsLayerPart) of what is in force as the user's, for an editor or a dialog that stays
// open while a pairing, a playback or a load may come: it is asked of the owner's rule at the moment of writing and
// holds only while what is in force stays in the hands it was given in. After a change of hands the next write asks
// again: the question that breaks a pairing, or the user told that a recording's settings keep the write out. One
// answer serves every write until the next change of hands, so an edit of many steps asks once.
class TWriteLeave {
public:
    explicit TWriteLeave(unsigned parts) : parts_(parts) {}
    // True where the write may go ahead now, into what is in force, which is then the user's.
    bool Ask();
    // Whether leave was given for what is in force now; asks nothing.
    bool Holds() const;
    // Whether the rule was asked since the last change of hands, whatever it answered.
    bool Asked() const;
    // The answer of an editor that asks in its own way (its question may close it), given now.
    void Answer(bool given);
    // The next write asks afresh.
    void Drop() { askedAt_.reset(); }

private:
    unsigned parts_;
    std::optional<uint32_t> askedAt_;
    bool given_ = false;
};
