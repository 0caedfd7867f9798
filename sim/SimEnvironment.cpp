/*
 * Reads the simulated instrument's selective settings from environment text.
 * SimConfigFromEnvironment starts from a default SimConfig and looks up each variable. When a
 * variable is set, its parser from the anonymous namespace runs on the text. A parser returns an
 * empty optional for any text it does not accept; the field then keeps its default and a complaint
 * line is added. The parsers share Number for bounded numeric reading.
 */
#include "sim/SimEnvironment.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// Bounds for parsed values; the complaint texts below quote the ohm and farad limits, so they must
// change together.
constexpr long long MaxPlace = 1000000;
constexpr long long MaxEvery = 1000000;
constexpr double MaxOhms = 1e9;
constexpr double MaxFarads = 1;
// Of a value that does not read, the complaint shows this much.
constexpr std::size_t ShownChars = 80;

// A whole text as a number within [low, high]; std::from_chars reads the C way in every locale.
template <typename T> std::optional<T> Number(std::string_view text, T low, T high) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, a parse error or trailing characters all fail, so "12x" is refused rather than
    // read as 12.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // from_chars accepts "inf" and "nan". A NaN would also slip through the range test below,
    // since its comparisons are false.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return std::nullopt;
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<SimSstFault> Fault(std::string_view text) {
    SimSstFault fault;
    fault.on = true;
    const std::size_t slash = text.find('/');
    // The part after the slash is the pass interval, for example "3/2" gives every 2 and then
    // place 2.
    if (slash != std::string_view::npos) {
        const auto every = Number<long long>(text.substr(slash + 1), 1, MaxEvery);
        if (!every)
            return std::nullopt;
        fault.every = std::uint32_t(*every);
        text = text.substr(0, slash);
    }
    if (text == "all")
        return fault;
    const auto place = Number<long long>(text, 1, MaxPlace);
    if (!place)
        return std::nullopt;
    // Places are given from 1 but kept from 0.
    fault.place = int(*place - 1);
    return fault;
}

// The end item has no place of the plan: every pass's, or every n-th pass's.
std::optional<SimSstFault> EndFault(std::string_view text) {
    const std::optional<SimSstFault> fault = Fault(text);
    // Any numbered place becomes 0 or more and is refused here. "all" passes only if the place it
    // keeps from SimSstFault's default is negative.
    return fault && fault->place < 0 ? fault : std::nullopt;
}

std::optional<SimSstLine> Line(std::string_view text) {
    SimSstLine line;
    if (text == "open") {
        line.ohms = std::numeric_limits<double>::infinity();
        return line;
    }
    if (text == "short") {
        line.ohms = 0;
        return line;
    }
    std::string_view parts[3];
    std::size_t count = 0;
    // Splits on commas into at most three parts; finding a fourth part fails at count 3.
    // "50,1e-6,series" gives three parts with count 2.
    for (std::size_t from = 0;; ++count) {
        const std::size_t comma = text.find(',', from);
        if (count == 3)
            return std::nullopt;
        parts[count] = text.substr(from, comma == std::string_view::npos ? comma : comma - from);
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
    const auto ohms = Number<double>(parts[0], 0, MaxOhms);
    if (!ohms)
        return std::nullopt;
    line.ohms = *ohms;
    if (count >= 1) {
        const auto farads = Number<double>(parts[1], 0, MaxFarads);
        if (!farads)
            return std::nullopt;
        line.farads = *farads;
    }
    // Series is refused without a positive capacitance.
    if (count == 2) {
        if (parts[2] != "series" || line.farads <= 0)
            return std::nullopt;
        line.series = true;
    }
    return line;
}

std::optional<bool> BlocksWithheld(std::string_view text) {
    // "none" means blocks are withheld, so it maps to true.
    if (text == "none")
        return true;
    if (text == "room")
        return false;
    return std::nullopt;
}

} // namespace

SimConfig SimConfigFromEnvironment(const std::function<const char *(const char *)> &lookUp,
                                   std::vector<std::string> &complaints) {
    SimConfig config;
    SimSstConfig &selective = config.dsp.selective;
    // An unset variable (nullptr) leaves the default silently. A set but empty value reaches the
    // parser and is refused.
    const auto take = [&](const char *name, const char *takes, const auto &read, auto &into) {
        const char *value = lookUp(name);
        if (!value)
            return;
        if (const auto read_ = read(std::string_view(value)))
            into = *read_;
        else
            complaints.push_back(std::string(name) + "=" + std::string(std::string_view(value).substr(0, ShownChars)) +
                                 " is left out: it takes " + takes);
    };
    const char *fault = "\"<place of the plan from 1>\" or \"all\", then \"/<n>\" for every n-th pass only";
    take(SimSstLostVariable, fault, Fault, selective.faults.lost);
    take(SimSstCutVariable, fault, Fault, selective.faults.cut);
    take(SimSstClippedVariable, fault, Fault, selective.faults.clipped);
    take(SimSstEndLostVariable, "\"all\", then \"/<n>\" for every n-th pass only", EndFault, selective.faults.endLost);
    take(SimSstLineVariable,
         "\"open\", \"short\", \"<ohms>\", \"<ohms>,<farads>\" or \"<ohms>,<farads>,series\" (ohms up to 1e9, "
         "farads up to 1)",
         Line, selective.line);
    take(SimSstBlocksVariable, "\"none\" or \"room\"", BlocksWithheld, selective.blocksWithheld);
    return config;
}
