#pragma once

// The generator's output stages between its converter and its socket, as the program's commands set them: the
// DSP board's stage, 30 dB down for the generator packet's range word 1 and 14 dB up for -1, and, where the BC
// board carries the generator, the board's 20 dB attenuator, in while bit 1 of its relay register is clear.
struct SimOutputStages {
    bool down = false;
    bool up = false;
    bool bcAttenuator = false;

    double GainDb() const;
    // The factor by which the stages scale the generator's voltage.
    double Gain() const;
};

// What the BC board's relay register and relay word have to say, -1 for what the program has not written: the
// register before its first write, the relay word (packet 4) since the last mode packet.
struct SimBoardRelays {
    int registerValue = -1;
    int relayWord = -1;
};

// Whether the BC board carries the generator in this connection mode (word 0 of the mode packet): the coaxial
// generators of modes 6 and 8, and of mode 9 but where the relay word 10 puts the generator on the balanced
// socket (and the meter on the coaxial one).
bool SimBcGenerator(int connectionMode, int relayWord);

SimOutputStages SimOutputStagesFor(int rangeWord, int connectionMode, SimBoardRelays relays);
