#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// A fault that the ends of a run's passes tell (what a pass could not measure, or the overload), known by its
// text. A line that drops results now and then tells the same text pass after pass with clean passes between:
// that is one lasting fault, told once when it comes, and once more, with how many of its passes it was in, when
// it has been gone for MirvakFaultGonePasses passes, or when the run ends while it lasts. The stretch is ten times the
// gap of a line that loses one pass in ten (five times one of a fault every tenth pass), so that a fault that comes
// back at random at such a rate is seldom taken for a new one, and short enough that a fast run (some eight passes a
// second) tells within seconds that a fault ended.
inline constexpr int32_t MirvakFaultGonePasses = 50;

struct TMirvakLastingFault {
    QString Text;
    int32_t PassesIn = 0; // the passes that ended with it, from the one it came in
    int32_t Span = 0;     // the passes from the one it came in to the last one it was in
    int32_t Gone = 0;     // the passes ended since the last one it was in

    bool operator==(const TMirvakLastingFault &) const = default;
};

// The faults of a run that last, the one a pass ended with most recently last.
class TMirvakLastingFaults {
public:
    // A pass ended with `text` (empty: it met nothing): what it tells the protocol anew, in order: the faults
    // that have been gone long enough now, with their counts, then `text` where it comes.
    QStringList PassEnded(const QString &text);
    // The run ended: what it tells the protocol anew, once, of each fault that lasted into its end, with how many
    // of the passes since it came it was in. A fault that came in the run's last pass alone has been told whole by
    // its entry. Nothing at a later call; the status bar goes on telling the faults while their results stand.
    QStringList RunEnded();
    // What the status bar tells: the fault a pass ended with most recently while it lasts, with how many of the
    // passes since it came it was in once that is more than one; empty while none lasts.
    QString Shown() const;
    const std::vector<TMirvakLastingFault> &Faults() const { return faults_; }

    bool operator==(const TMirvakLastingFaults &) const = default;

private:
    std::vector<TMirvakLastingFault> faults_;
    bool runEnded_ = false; // the run's end told what lasted into it
};
