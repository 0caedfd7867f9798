#include "selective/MirvakLastingFault.h"

#include <utility>

namespace {

// The fault's text with how many of the passes it was in: short in the status bar, where the longest note of an
// AFC that lost its reference takes the width of a small screen, and whole in the protocol.
QString Counted(const QString &text, int32_t in, int32_t of, const QString &what) {
    return text + QStringLiteral(" (в %1 из %2%3)").arg(QString::number(in), QString::number(of), what);
}

// The passes from the one the fault came in to the last that ended.
int32_t PassesSince(const TMirvakLastingFault &fault) {
    return fault.Span + fault.Gone;
}

} // namespace

QStringList TMirvakLastingFaults::PassEnded(const QString &text) {
    QStringList told;
    TMirvakLastingFault latest{text, 1, 1, 0};
    bool lasts = false;
    std::vector<TMirvakLastingFault> kept;
    for (TMirvakLastingFault &fault : faults_) {
        if (!text.isEmpty() && fault.Text == text) {
            latest = std::move(fault);
            ++latest.PassesIn;
            latest.Span += latest.Gone + 1;
            latest.Gone = 0;
            lasts = true;
        } else if (runEnded_ || ++fault.Gone < MirvakFaultGonePasses) {
            // The run's end told it last: what comes after its end (what ended it) counts no pass of it.
            kept.push_back(std::move(fault));
        } else {
            told << Counted(fault.Text, fault.PassesIn, fault.Span, QStringLiteral(" проходов, прекратилось"));
        }
    }
    if (!text.isEmpty())
        kept.push_back(std::move(latest));
    faults_ = std::move(kept);
    if (!text.isEmpty() && !lasts)
        told << text;
    return told;
}

QStringList TMirvakLastingFaults::RunEnded() {
    QStringList told;
    if (std::exchange(runEnded_, true))
        return told;
    for (const TMirvakLastingFault &fault : faults_)
        if (PassesSince(fault) > 1)
            told << Counted(fault.Text, fault.PassesIn, PassesSince(fault),
                            QStringLiteral(" проходов, прогон завершён"));
    return told;
}

QString TMirvakLastingFaults::Shown() const {
    if (faults_.empty())
        return {};
    const TMirvakLastingFault &latest = faults_.back();
    const int32_t since = PassesSince(latest);
    return since > 1 ? Counted(latest.Text, latest.PassesIn, since, QString()) : latest.Text;
}
