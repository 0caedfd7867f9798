// What a header hands out, planted for check_dropped_const.py beside DroppedConstPlants.cpp, which includes it: each
// line marked "hands" gives its caller, or a class's subclasses, a writable record of what is in force; the others
// give a const view, keep the writable record to the class itself, or hand out something else, and must pass.
#pragma once

#include "state/DeviceSettings.h"

class PageBase {
public:
    PageBase &operator=(const PageBase &) = default;

protected:
    MasterBlock &Block() const; // hands
    const MasterBlock &View() const;
    float &Scratch();

private:
    MasterBlock &Own();
};
GenBlock *WritableGenerator(int kind); // hands
const GenBlock *GeneratorView(int kind);
template <typename T> T &Lent(T &value) {
    return value;
}
inline const GenBlock &Kept(GenBlock &block) {
    return Lent(block);
}
