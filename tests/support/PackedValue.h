#pragma once

// A field of a packed record (the settings records, the recording's index) may sit at any address, and
// gtest's assertions take their arguments by reference: handed such a field, they bind a reference to a
// misaligned address, which is undefined behaviour (clang's sanitizer stops there; g++ binds a copy).
// ValueOf copies the field first: EXPECT_EQ(ValueOf(s.AdcSize), 2048).
template <typename T> constexpr T ValueOf(T value) {
    return value;
}
