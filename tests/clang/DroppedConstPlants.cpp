// The planted writes that check-dropped-const.py must report, and nothing else: every line marked "drops" takes
// const away in one of the forms that the matchers of dropped-const.query look for, every line marked "rowbytes"
// writes a parameter table's row as raw bytes or rebuilds it in place, every line marked "carries" carries the
// address a const view gives out of its type and back, every line marked "hands" hands out a writable record of
// what is in force; the other lines cast without taking const away, carry or hand out what is writable already, or
// write bytes of something else, and must pass. The check fails unless exactly the marked lines are reported, so a matcher that
// stops matching (a new clang, an edited query) turns it red. Only clang-query reads this file; it is never
// compiled into a program.
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "state/DeviceSettings.h"
#include "tests/clang/DroppedConstPlants.h"

#include <QVariant>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>

template <typename T> T &Writable(const T &value) {
    return const_cast<T &>(value); // drops
}
template <typename T> T &WritableByCStyle(const T &value) {
    return (T &)value; // drops
}
template <typename T> T &AsIs(T &value) {
    return (T &)value;
}

struct Holder {
    int Value;
    void Set() const { ((Holder *)this)->Value = 1; } // drops
    void Keep() const { (void)(const Holder *)this; }
};

void Plants(FILE *file, int slot, float *writable) {
    const float *n = EventNormPointers.Norm[EventSinTimer];
    *const_cast<float *>(n) = 900; // drops
    std::memcpy((void *)n, writable, sizeof *n); // drops
    std::fread((void *)n, sizeof *n, 1, file); // drops
    (void)(char *)n; // drops
    using FloatPointer = float *;
    *FloatPointer(n) = 1; // drops
    const ParamSettings &settings = ParamTableSin[3].Settings;
    ((ParamSettings &)settings).Analyse = 1; // drops
    ((ParamSettings *)&settings)->Analyse = 1; // drops
    Writable(settings).Analyse = 1;
    WritableByCStyle(settings).LowerNorm = 1;
    auto *rows = ParameterTableOf(1).Rows;
    ParamDescriptor copy = rows[0];
    std::memcpy(rows + slot, &copy, sizeof copy); // rowbytes
    std::memset(&rows[slot], 0, sizeof copy); // rowbytes
    std::fread(rows, sizeof copy, 1, file); // rowbytes
    std::memcpy(std::addressof(rows[slot].Settings), &copy.Settings, sizeof copy.Settings); // rowbytes
    (void)reinterpret_cast<char *>(rows); // rowbytes
    ParamDescriptor &row = rows[2];
    std::memcpy(&row, &copy, sizeof copy); // rowbytes
    std::construct_at(&rows[slot], copy); // rowbytes
    new (&rows[slot]) ParamDescriptor(copy); // rowbytes
    std::as_writable_bytes(std::span(&rows[slot], 1))[0] = std::byte{0}; // rowbytes
    std::construct_at(DeviceSettings.get(), DefaultDeviceSettings()); // drops

    // An address carried out of its type and back.
    *std::bit_cast<float *>(n) = 1; // carries
    const auto address = reinterpret_cast<std::uintptr_t>(n); // carries
    *reinterpret_cast<float *>(address) = 1;
    using Address = quintptr;
    *reinterpret_cast<float *>(Address(n)) = 1; // carries
    QVariant carried = QVariant::fromValue(n); // carries
    **static_cast<float **>(carried.data()) = 1;
    union {
        const float *in; // carries
        float *out;
    } both{n};
    *both.out = 1;
    float *bits = nullptr;
    std::memcpy(&bits, &n, sizeof n); // carries
    **(float **)&n = 1; // carries

    // Casts that keep const, of what is writable already, and bytes of a row's result.
    float local[2] = {};
    (void)(const float *)local;
    (void)static_cast<const void *>(n);
    (void)reinterpret_cast<const char *>(rows);
    (void)(float *)local;
    (void)AsIs(local[0]);
    std::memcpy(&rows[slot].Result, &copy.Result, sizeof copy.Result);
    std::memcpy(writable, n, sizeof *n);
    (void)std::bit_cast<std::uint64_t>(1.5);
    (void)std::bit_cast<const char *>(n);
    (void)static_cast<bool>(n);
    (void)reinterpret_cast<std::uintptr_t>(writable);
    std::memcpy(&bits, &writable, sizeof bits);
    (void)std::as_writable_bytes(std::span(local));
    std::construct_at(&local[0], 1.0f);
    (void)QVariant::fromValue(writable);
    auto lent = [](MasterBlock &m) -> MasterBlock & { return m; };
    (void)lent;
}
