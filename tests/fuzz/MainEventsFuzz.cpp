// Any bytes as what the packet layer hands the main window: the identification with its EEPROM image, ADC
// blocks, meter frames and selective results, each taken as the link hands it over (a block of 1 to 32768
// samples, the 1024-word image, the date as the header's characters). The first two bytes set the state
// the items meet: the block size, a pending settings rebuild, event counting, the signal kind, the SYNC
// generator's state and the selective run's state and mode. Then each item is its kind (a byte) and its
// fields, little-endian, what the input lacks read as zeros. The main window runs in demo mode and is made
// once; every input starts from the default settings. Nothing may crash or read outside a buffer.
#include "FuzzGuiApplication.h"

#include "engine/EngineBuffers.h"
#include "link/Dspio9.h"
#include "link/LinkFrameCodec.h"
#include "platform/MessageService.h"
#include "shell/Main.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/SettingsLoadState.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The input read field by field; past its end every field reads as zero.
class Fields {
public:
    Fields(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return at_ >= size_; }
    template <typename T> T Take() {
        std::uint8_t bytes[sizeof(T)] = {};
        Copy(bytes, sizeof bytes);
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    void Copy(void *out, std::size_t count) {
        const std::size_t n = at_ < size_ ? std::min(count, size_ - at_) : 0;
        std::memcpy(out, data_ + at_, n);
        std::memset(static_cast<std::uint8_t *>(out) + n, 0, count - n);
        at_ += count;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

enum ItemKind { IdentItem, AdcItem, MeterItem, SelectiveItem, ItemKinds };

// The window lives until the process ends: its destructor needs the application, which the corpus
// replay's driver ends before the statics.
TMainForm &MainWindow() {
    static TMainForm *const window = [] {
        ProgramName = QString::fromUtf8(DefaultProgramName);
        ConnectionKind = 0;
        TechnologyMode = false;
        WritableDeviceSettings() = DefaultDeviceSettings();
        SetMessageBoxHandler([](const MessageRequest &) { return int(IdOk); });
        const QString started = QDir::currentPath();
        auto *made = new TMainForm(QStringList{QStringLiteral("/demo")});
        // The window makes the program folder the current one; the fuzzer reads its corpus by the paths
        // it was given, and the replay checks that the folder it was started in stays untouched.
        QDir::setCurrent(started);
        return made;
    }();
    return *window;
}

void SetState(Fields &in) {
    const auto first = in.Take<std::uint8_t>();
    const auto second = in.Take<std::uint8_t>();
    TDeviceSettings &s = WritableDeviceSettings();
    s = DefaultDeviceSettings();
    s.AdcSizeIndex = first & 7;
    RecomputeBlockSizeFields(s);
    SettingsLoadState = first & 8 ? 2 : 1;
    s.EventCounting = first >> 4 & 1;
    SignalKind = first >> 5;
    s.SyncGenState = second & 3;
    s.Mirvak.RunState = int8_t(second >> 2 & 3);
    s.Mirvak.SubMode = int8_t((second >> 4) - 1);
}

void HandItem(TMainForm &window, Fields &in) {
    switch (in.Take<std::uint8_t>() % ItemKinds) {
    case IdentItem: {
        const auto logic = in.Take<std::uint16_t>();
        const auto firmware = in.Take<std::uint16_t>();
        char date[LinkMaxPayload] = {};
        in.Copy(date, (LinkMaxPayload - 4) / 2);
        std::int16_t image[TDspIo9::IdentWordsMax];
        in.Copy(image, sizeof image);
        window.DspIdent(logic, firmware, date, image);
        break;
    }
    case AdcItem: {
        const auto time = in.Take<std::uint32_t>();
        const std::uint32_t count = in.Take<std::uint16_t>() % TDspIo9::FrameSamplesMax + 1;
        std::vector<std::int16_t> samples(count);
        in.Copy(samples.data(), count * sizeof(std::int16_t));
        window.DspAdcArray(samples.data(), count, time);
        break;
    }
    case MeterItem: {
        const auto flags = in.Take<std::int16_t>();
        const auto signal = in.Take<std::int32_t>();
        const auto noise = in.Take<std::int32_t>();
        const auto ratio = in.Take<std::int32_t>();
        const auto frequency = in.Take<std::int16_t>();
        const auto overflows = in.Take<std::int16_t>();
        window.DspMetCadr(flags, signal, noise, ratio, frequency, overflows, in.Take<std::uint32_t>());
        break;
    }
    case SelectiveItem: {
        const auto re = in.Take<double>();
        const auto im = in.Take<double>();
        const auto step = in.Take<std::uint32_t>();
        const auto time = in.Take<std::uint32_t>();
        const auto errors = in.Take<std::int16_t>();
        window.DspSstRez(re, im, step, time, errors, in.Take<std::int16_t>());
        break;
    }
    default:
        break;
    }
}

} // namespace

// What lives as long as the process is made before the first input, so that a leak reported after an
// input is that input's: the window, and the font database, which fontconfig loads the first time a text
// is drawn and keeps to the end.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    EnsureFuzzGuiApplication();
    MainWindow();
    QImage canvas(64, 16, QImage::Format_RGB32);
    QPainter(&canvas).drawText(0, 12, QStringLiteral("0 dB"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    EnsureFuzzGuiApplication();
    TMainForm &window = MainWindow();
    Fields in(data, size);
    SetState(in);
    while (!in.AtEnd())
        HandItem(window, in);
    return 0;
}
