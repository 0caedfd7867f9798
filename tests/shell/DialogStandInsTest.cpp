// A test's stand-in for a dialog asks the user as long as the dialog would: while it answers, the program counts a
// question open, and what came meanwhile waits for its answer, as under the dialog itself.
#include "MainFixture.h"

#include "platform/ModalQuestion.h"
#include "protocols/Form_cmt.h"
#include "state/SettingsLoadState.h"
#include "storage/StateCfgChoice.h"
#include "storage/Statecfg.h"
#include "support/WaitUntil.h"
#include "views/Form_parammeter.h"
#include "views/ParamGridCells.h"
#include "views/masks/Form_selectmask.h"

#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

class DialogStandInsTest : public MainWindowTest {};

TEST_F(DialogStandInsTest, AStandInAsksAsItsDialogDoes) {
    Start();
    bool open = false;
    int came = 0;
    // What an event brings while the stand-in answers: it comes once the answer is given.
    const auto answering = [&] {
        open = ModalQuestionOpen();
        AfterQuestions(window.get(), [&came] { ++came; });
        EXPECT_EQ(came, 0) << "an event done under the question";
    };
    const struct {
        const char *name;
        std::function<void()> ask;
    } cases[] = {
        {"the protocol's comment",
         [&] {
             CommentDialogAnswer = [&](TForm_Cmt &dialog) {
                 answering();
                 dialog.BitBtn2->click();
             };
             RunCommentDialog(0);
         }},
        {"the generator state a configuration keeps",
         [&] {
             StateCfgDialogAnswer = [&](TForm_StateCfg &dialog) {
                 answering();
                 dialog.BitBtn1->click();
             };
             ShowStateCfgDialog();
         }},
        {"a norm's mask, from the parameter window's button",
         [&] {
             // The SIN table's selective levels, whose upper norm is a mask.
             constexpr int SelectiveLevelsRow = 28;
             const auto params = std::make_unique<TForm_MeasPar>(0);
             ASSERT_EQ(SettingsLoadState, 1);
             ASSERT_TRUE(params->SGSelectCell(ColUpperNorm, SelectiveLevelsRow));
             ASSERT_NE(params->MaskButton(), nullptr);
             params->RunMaskDialog = [&](TForm_SetMask &) { answering(); };
             params->MaskButton()->click();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open = false;
        came = 0;
        c.ask();
        EXPECT_TRUE(open) << "the stand-in asked no question";
        EXPECT_FALSE(ModalQuestionOpen());
        EXPECT_TRUE(WaitUntil([&] { return came == 1; })) << "what came under it after the answer";
    }
}

} // namespace
