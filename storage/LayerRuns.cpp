/*
 * Keeps one TLayerRuns as a function-local static, so the entry registered at start persists.
 */
#include "storage/LayerRuns.h"

TLayerRuns &LayerRuns() {
    static TLayerRuns runs;
    return runs;
}
