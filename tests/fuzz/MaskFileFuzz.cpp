// Any bytes as a mask file: the reader of the masks in force and the mask editor's Open take them.
// Neither may crash or keep a number that is not finite, the reader's failure leaves no points, what the
// editor saves of a file of points reads back to the same bytes when saved again, and a table that shows
// a line that is no point does not pass the check of a save.
#include "engine/masks/MaskEditFile.h"
#include "engine/masks/MaskFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool AllFinite(const std::vector<TMaskPoint> &points) {
    for (const TMaskPoint &p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return true;
}

QByteArray SavedAgain(const TMaskEditContents &contents) {
    return MaskEditFileText(MaskCommentLines(contents.Comment), contents.Rows);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const TMaskFileContents read = ParseMaskPoints(bytes);
    if (!AllFinite(read.Points) || (!read.Error.isEmpty() && !read.Points.empty()))
        std::abort();

    const TMaskEditContents shown = ParseMaskEditFile(bytes);
    if (shown.Damaged.empty()) {
        const QByteArray saved = SavedAgain(shown);
        const TMaskEditContents reopened = ParseMaskEditFile(saved);
        if (reopened.Rows != shown.Rows || reopened.Comment.size() != shown.Comment.size() ||
            !reopened.Damaged.empty() || SavedAgain(reopened) != saved)
            std::abort();
    }

    for (const TMaskKind &kind : MaskKindTable) {
        std::vector<TMaskRow> checked = shown.Rows;
        const TMaskCheck check = CheckMaskRows(checked, kind);
        if (!check.Ok && (check.Row < -1 || check.Row >= int(checked.size())))
            std::abort();
        // A table that still shows a line that is no point is never written.
        if (check.Ok && !shown.Damaged.empty())
            std::abort();
    }
    return 0;
}
