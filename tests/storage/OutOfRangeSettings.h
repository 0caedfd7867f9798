/*
 * Table of configuration values stored outside the range a settings page offers, each with the
 * value expected in force. KeyOf finds a case's key in DeviceSettingsKeyTable by section and key.
 * KeyedValue and SetKeyedValue read and write the field at that key's offset and width in a
 * TDeviceSettings record, so a test can plant a stored value and check the result. ExpectInForce
 * compares within a float's precision.
 */
#pragma once

#include "state/DeviceSettings.h"
#include "storage/DeviceSettingsKeyTable.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// Values that a damaged or hand-edited configuration holds out of the range a settings page offers, in a
// record of 1024 kHz (a sample rate of 2560 kHz, the smallest block of 2048 samples), and the value each is
// put into force with: the nearest end of that range. The frequencies' ranges are fractions of the
// maximum frequency: the generator grids of SIN (fs / 1024), SIN2 (fs / 256, the two tones 4 steps
// apart) and MTTS (fs / 512, at most 32 steps apart), and the least span of the control tones, 25 x fs /
// 1024; the presentation step reaches an eighth of the block.
struct OutOfRangeCase {
    const char *Section;
    const char *Key;
    // The value written into the record, out of range.
    double Stored;
    // The value expected after loading: the nearest end of the range.
    double InForce;
};

// In kHz. From the grids in the comment above: the SIN step is 2560/1024 = 2.5; SIN2 steps by 10,
// so its first tone tops out at 1024 − 40 = 984 and its second starts at 2.5 + 40 = 42.5. MTTS
// steps by 5, up to 32 × 5 = 160. The control span is 62.5, giving 1024 − 62.5 = 961.5 and 2.5 +
// 62.5 = 65. The presentation step reaches 2048 / 8 = 256.
inline constexpr double OutOfRangeMaxFrequency = 1024;

// clang-format off
inline constexpr OutOfRangeCase OutOfRangeCases[] = {
    {"Общие R9", "Тип подключения", 40, 12},
    {"Генератор", "Опорный уровень список,дБмо", 9, 4},
    {"Генератор", "Опорный уровень,дБмо", -75, -60},
    {"Генератор", "Импеданс,Ом", 0, 30},
    {"Генератор", "Импеданс низкоомно", 7, 1},
    {"Генератор", "SIN уровень,дБм0", -300, -100},
    {"Генератор", "SIN частота,кГц", 0, 2.5},
    {"Генератор", "SIN частота,кГц", 5000, 1024},
    {"Генератор", "SIN2 уровень,дБм0", 120, 100},
    {"Генератор", "SIN2 частота1,кГц", 1000, 984},
    {"Генератор", "SIN2 частота2,кГц", 1, 42.5},
    {"Генератор", "МЧС уровень,дБм0", -101, -100},
    {"Генератор", "МЧС частота1,кГц", 1, 5},
    {"Генератор", "МЧС Шаг гармоник,кГц", 0, 5},
    {"Генератор", "МЧС Шаг гармоник,кГц", 500, 160},
    {"Генератор", "МЧС Количество гармоник", 1, 3},
    {"Генератор", "МЧС Количество гармоник", 1000, 255},
    {"Генератор", "ПСС уровень,дБм0", 1e9, 100},
    {"Генератор", "ШУМ уровень,дБм0", -1e9, -100},
    {"Измеритель", "Индекс шага представления спектра", 0, 1},
    {"Измеритель", "Индекс шага представления спектра", 5000, 256},
    {"Измеритель", "Опорный уровень,дБмо", 99, 40},
    {"Измеритель", "Опорный уровень список,дБмо", 200, 5},
    {"Измеритель", "Импеданс,Ом", 20000, 1500},
    {"Измеритель", "Импеданс высокоомно", 3, 1},
    {"Измеритель", "Индекс максимального измеряемого уровня", 7, 3},
    {"Измеритель", "Автомат максимального измеряемого уровня", 9, 1},
    {"Измеритель", "Минимальный уровень сигнала,дБм0", -200, -140},
    {"Измеритель", "Минимальная защищенность сигнала,дБ", 95, 80},
    {"Измеритель", "Скорость распространения, м/мкс", 0, 1},
    {"Измеритель", "Скорость распространения, м/мкс", 450, 300},
    {"Измеритель", "Интервал усреднения, сек", 47545, 3599},
    {"Измеритель", "Интервал объединения случайных событий, сек", 0, 0.1},
    {"Измеритель", "Интервал объединения случайных событий, сек", 60, 10},
    {"Измеритель", "Прецизионный спектр", 2, 1},
    {"Измеритель", "Построение фазограммы", 5, 1},
    {"Измеритель", "Фазограмма - Опорная частота", 0, 0.001},
    {"Измеритель", "Фазограмма - Опорная частота", 5, 1.024},
    {"Управление удаленным R9", "КМЧС уровень,дБм", -60, -40},
    {"Управление удаленным R9", "КМЧС частота1,кГц", 1000, 961.5},
    {"Управление удаленным R9", "КМЧС частотаN,кГц", 1, 65},
    {"Управление удаленным R9", "КМЧС режим достоверности", 5, 2},
    {"Мастер частоты", "Диапазон частот: N", 70000, 1000},
    {"Мастер частоты", "SIN вкл", 4, 1},
    {"Мастер частоты", "SIN уровень,дБм0", 150, 100},
    {"Мастер частоты", "Тип ширины полосы", 3, 1},
    {"Мастер частоты", "Интервал, сек", 0, 3},
    {"Мастер уровня", "Диапазон уровней: N", -4, 1},
    {"Мастер уровня", "уд.SIN вкл", 2, 1},
    {"Мастер уровня", "SIN частота,кГц", 2000, 1024},
    {"Мастер уровня", "Автомат по времени", 6, 1},
    {"Мастер уровня", "Интервал, сек", 86400, 3599},
    {"Мирвак", "Диапазон частот: N", 341, 340},
    {"Мирвак", "SIN вкл", 2, 1},
    {"Мирвак", "SIN уровень,дБм0", -500, -100},
    {"Мирвак", "Тип измерений", 9, 8},
    {"Мирвак", "Тип измерений", -5, -1},
    {"Мирвак", "Ширина полосы: B,кГц", 0, 0.001},
    {"Мирвак", "AFC калибровка уровень,дБ", -200, -140},
    {"Мирвак", "Импеданс калибровка,Ом", 10, 30},
    {"Мирвак", "Длина кабеля: Lкаб,кГц", 1e6, 100000},
    {"SYNC", "Тип измерений", 4, 3},
    {"SYNC", "Задержка_2", -25, 0},
    {"SYNC", "Задержка_4", 5e6, 1e6},
    {"SYNC", "Мониторинг", 3, 1},
    {"SYNC", "CountPulse", 0, 1},
    {"SYNC", "CountPulse", 20000, 10000},
};
// clang-format on

inline std::string CaseName(const OutOfRangeCase &c) {
    // For failure messages; to_string prints six decimals, e.g. "… = 5000.000000".
    return std::string(c.Section) + " / " + c.Key + " = " + std::to_string(c.Stored);
}

// The key of the configuration file that carries the case's field.
inline const DeviceSettingsKey &KeyOf(const OutOfRangeCase &c) {
    // The table's sections and keys are UTF-16, so the UTF-8 literals are converted before
    // comparing.
    const std::u16string section = QString::fromUtf8(c.Section).toStdU16String();
    const std::u16string key = QString::fromUtf8(c.Key).toStdU16String();
    const auto keys = DeviceSettingsKeyTable();
    const auto found = std::find_if(keys.begin(), keys.end(),
                                    [&](const DeviceSettingsKey &k) { return k.Section == section && k.Key == key; });
    // A case with no matching key fails the test, and the first key is returned so the caller
    // still gets a reference.
    EXPECT_NE(found, keys.end()) << CaseName(c);
    return found != keys.end() ? *found : keys.front();
}

// The key's field, at its offset and width.
inline double KeyedValue(const TDeviceSettings &record, const DeviceSettingsKey &key) {
    // The field's first byte, at the key's offset from the record's start.
    const auto *at = reinterpret_cast<const char *>(&record) + key.Offset;
    const auto get = [at](auto value) {
        // memcpy reads the field with no alignment demand, as the lambda argument's type.
        std::memcpy(&value, at, sizeof value);
        return double(value);
    };
    switch (key.FieldWidth) {
    case DeviceSettingsKey::Width::I8:
        return get(int8_t());
    case DeviceSettingsKey::Width::U8:
        return get(uint8_t());
    case DeviceSettingsKey::Width::I16:
        return get(int16_t());
    case DeviceSettingsKey::Width::F32:
        return get(float());
    case DeviceSettingsKey::Width::HighByte:
        // The upper half of a 16-bit field, e.g. 0x1234 gives 0x12 = 18.
        return double(uint16_t(get(int16_t())) >> 8);
    case DeviceSettingsKey::Width::LowByte:
        // The lower half: 0x1234 gives 0x34 = 52.
        return double(uint16_t(get(int16_t())) & 0xFF);
    default:
        // Any other width is read as a 32-bit int.
        return get(int32_t());
    }
}

inline void SetKeyedValue(TDeviceSettings &record, const DeviceSettingsKey &key, double value) {
    auto *at = reinterpret_cast<char *>(&record) + key.Offset;
    const auto set = [at](auto v) { std::memcpy(at, &v, sizeof v); };
    int16_t pair;
    // The current 16-bit pair is read first, so writing one byte half keeps the other.
    std::memcpy(&pair, at, sizeof pair);
    switch (key.FieldWidth) {
    case DeviceSettingsKey::Width::I8:
        // Integer widths take the value truncated toward zero.
        return set(int8_t(value));
    case DeviceSettingsKey::Width::U8:
        return set(uint8_t(value));
    case DeviceSettingsKey::Width::I16:
        return set(int16_t(value));
    case DeviceSettingsKey::Width::F32:
        return set(float(value));
    case DeviceSettingsKey::Width::HighByte:
        // Pair 0x1234 with value 7 becomes 0x0734.
        return set(int16_t((uint16_t(pair) & 0x00FF) | (int(value) & 0xFF) << 8));
    case DeviceSettingsKey::Width::LowByte:
        // Pair 0x1234 with value 7 becomes 0x1207.
        return set(int16_t((uint16_t(pair) & 0xFF00) | (int(value) & 0xFF)));
    default:
        return set(int32_t(value));
    }
}

// Equal to a float's precision.
inline void ExpectInForce(double value, double inForce) {
    // The band is 1e-6 relative to the expected value and never below 1e-6: 0.001 allows 1e-6,
    // while 100000 allows 0.1.
    EXPECT_NEAR(value, inForce, 1e-6 * std::max(1.0, std::abs(inForce)));
}
