#include "storage/ConfigWeighting.h"

#include "storage/DeviceSettingsKeys.h"
#include "storage/FilePaths.h"

#include "engine/EngineBuffers.h"
#include "engine/WeightingCurveWrite.h"
#include "engine/masks/WeightingFile.h"

bool LoadWeightingFile(QString &path, const ConfigFileNames &names) {
    SetWeightingCurve(0, nullptr, nullptr);
    if (!LocateFile(path, names.MaskDir, names.DirMaskFile))
        return false;
    // A file refused, told as the meter page tells it, leaves none in force, as none was found.
    const auto points = TakeWeightingFile(path);
    if (!points)
        return false;
    return SetWeightingCurve(int32_t(points->X.size()), points->X.data(), points->Y.data());
}
