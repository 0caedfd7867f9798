#include "CatalogueFixture.h"

#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/RowAnalysisLoan.h"

// A row the user left off is lent and given back; while lent, the user's setting reads off. A row the user
// has on is not lent, and giving back leaves it on. Setting the row by hand or by a load ends the loan:
// the later give-back leaves what the user set. A fresh catalogue forgets every loan. A key that names no row
// lends nothing.
TEST_F(Catalogue, ALentRowAnalysisGoesBackToTheUsersSetting) {
    const TRowKey key{18, 1}, otherKey{19, 1};
    ParamSettings &row = *WritableGraphParamSettings(18, 1);
    ParamSettings &other = *WritableGraphParamSettings(19, 1);
    row.Analyse = 0;
    other.Analyse = 1;
    EXPECT_TRUE(LendRowAnalysis(key));
    EXPECT_FALSE(LendRowAnalysis(otherKey));
    EXPECT_EQ(row.Analyse, 1);
    EXPECT_EQ(UsersAnalyse(row), 0);
    EXPECT_EQ(UsersAnalyse(other), 1);
    EXPECT_FALSE(GiveBackRowAnalysis(otherKey));
    EXPECT_EQ(other.Analyse, 1);
    EXPECT_TRUE(GiveBackRowAnalysis(key));
    EXPECT_EQ(row.Analyse, 0);
    EXPECT_FALSE(GiveBackRowAnalysis(key)) << "given back once";

    for (const uint8_t users : {uint8_t(0), uint8_t(1)}) {
        ASSERT_TRUE(LendRowAnalysis(key));
        row.Analyse = users;
        EndRowAnalysisLoan(row);
        EXPECT_EQ(UsersAnalyse(row), users);
        EXPECT_FALSE(GiveBackRowAnalysis(key));
        EXPECT_EQ(row.Analyse, users);
        row.Analyse = 0;
    }

    for (const TRowKey none : {TRowKey{-1, 1}, TRowKey{GraphKindCount, 1}, TRowKey{18, 8}, TRowKey{18, -1}}) {
        EXPECT_FALSE(LendRowAnalysis(none)) << none.GraphKind << " " << none.SignalKind;
        EXPECT_FALSE(GiveBackRowAnalysis(none)) << none.GraphKind << " " << none.SignalKind;
    }

    ASSERT_TRUE(LendRowAnalysis(key));
    BuildParamCatalogue();
    EXPECT_EQ(UsersAnalyse(*GraphParamSettings[18][1]), GraphParamSettings[18][1]->Analyse);
    EXPECT_FALSE(GiveBackRowAnalysis(key));
}
