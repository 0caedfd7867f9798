/*
 * Checks that each event-norm index points at the apply flag and norm of one row of the
 * random-event tables, with the case choosing the row's upper or lower pair. It also checks that
 * the writable accessors hand back those same addresses, and it reads the defaults through them:
 * timers apply 900, the others keep their norm off.
 */
#include "CatalogueFixture.h"

#include "engine/catalogue/ParamSettingsWrite.h"

TEST_F(Catalogue, EventNormPointersReachTheRandomEventRows) {
    struct EventCase {
        EventNormIndex Index;
        int32_t Kind, Row;
        bool Upper;
        uint8_t Apply;
        float Norm;
    };
    const EventCase cases[] = {
        {EventNoiseTimer, 5, 4, false, 1, 900},  {EventNoiseMaxNoise, 5, 5, true, 0, -40},
        {EventSinTimer, 1, 17, false, 1, 900},   {EventSinMinSignal, 1, 18, false, 0, -40},
        {EventSinMaxNoise, 1, 21, true, 0, -40}, {EventSinMinSnr, 1, 24, false, 0, 20},
        {EventMttsTimer, 3, 10, false, 1, 900},  {EventMttsMinSnr, 3, 11, false, 0, 20},
    };
    for (const EventCase &c : cases) {
        SCOPED_TRACE(c.Index);
        const ParamSettings &settings = Row(c.Kind, c.Row).Settings;
        // Addresses are compared, so a pointer to an equal copy of the settings would fail here.
        EXPECT_EQ(EventNormPointers.Apply[c.Index], c.Upper ? &settings.ApplyUpper : &settings.ApplyLower);
        EXPECT_EQ(EventNormPointers.Norm[c.Index], c.Upper ? &settings.UpperNorm : &settings.LowerNorm);
        // The writing side writes the very fields the counting reads.
        EXPECT_EQ(&WritableEventApply(c.Index), EventNormPointers.Apply[c.Index]);
        EXPECT_EQ(&WritableEventNorm(c.Index), EventNormPointers.Norm[c.Index]);
        EXPECT_EQ(*EventNormPointers.Apply[c.Index], c.Apply);
        EXPECT_EQ(*EventNormPointers.Norm[c.Index], c.Norm);
    }
}
