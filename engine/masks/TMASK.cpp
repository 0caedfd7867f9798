#include "engine/masks/TMASK.h"

#include "engine/masks/MaskCombine.h"
#include "engine/masks/MaskFile.h"
#include "platform/StoredPath.h"

#include <QFileInfo>

void TMASK::LoadFiles(TMaskFileChooser &chooser) {
    for (int i = 0; i < Names.size();) {
        const QString path = Paths.value(i);
        // A name without its folder (as a peer sends it) is no file of the working folder: the chooser finds it
        // where such names are kept.
        if (!NamesFileAsItStands(path) || !QFileInfo::exists(path)) {
            // The same path again would be asked for without end.
            const QString replacement = chooser.ReplaceMissing(path);
            if (!replacement.isEmpty() && replacement != path) {
                Paths[i] = replacement;
                continue;
            }
        } else {
            const TMaskFileContents contents = ReadMaskPoints(path);
            if (contents.Error.isEmpty()) {
                CombineMaskPoints(*this, i, contents.Points);
                ++i;
                continue;
            }
            chooser.ReportDamaged(path, contents.Error);
        }
        chooser.Dropped(i);
        Names.removeAt(i);
        if (i < Paths.size())
            Paths.removeAt(i);
    }
}
