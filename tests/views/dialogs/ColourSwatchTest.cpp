#include "views/masks/ColourSwatch.h"

#include "support/ModalUser.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QTest>

// A click on a swatch opens the real colour dialog on the swatch's colour; the swatch takes the colour the
// user confirms, stored as the program stores colours, and keeps its own when the user cancels.
TEST(ColourSwatch, TheRealDialogOffersTheSwatchsColourAndTheSwatchTakesTheConfirmedOne) {
    ASSERT_FALSE(TColourSwatch::AskColour) << "the real dialog, not a stand-in";
    TColourSwatch swatch;
    swatch.resize(40, 20);
    swatch.show();
    const int32_t red = 0x0000FF; // 0x00BBGGRR
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        swatch.SetColour(red);
        QColor offered;
        ModalUser<QColorDialog> user([&](QColorDialog &dialog) {
            offered = dialog.currentColor();
            dialog.setCurrentColor(QColor(0x10, 0x80, 0xC0));
            ClickButtonOfRole(dialog, confirm ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
        });
        QTest::mouseClick(&swatch, Qt::LeftButton);
        EXPECT_EQ(user.seen, 1);
        EXPECT_EQ(offered, QColor(Qt::red));
        EXPECT_EQ(swatch.Colour(), confirm ? 0xC08010 : red);
    }
}
