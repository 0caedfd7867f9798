#include "CatalogueFixture.h"

#include "engine/catalogue/RowAnalysisLoan.h"

// A row the user left off is lent and given back; while lent, the user's setting reads off. A row the user
// has on is not lent, and giving back leaves it on. Setting the row by hand or by a load ends the loan:
// the later give-back leaves what the user set. A fresh catalogue forgets every loan.
TEST_F(Catalogue, ALentRowAnalysisGoesBackToTheUsersSetting) {
    ParamSettings &row = *GraphParamSettings[18][1];
    ParamSettings &other = *GraphParamSettings[19][1];
    row.Analyse = 0;
    other.Analyse = 1;
    EXPECT_TRUE(LendRowAnalysis(row));
    EXPECT_FALSE(LendRowAnalysis(other));
    EXPECT_EQ(row.Analyse, 1);
    EXPECT_EQ(UsersAnalyse(row), 0);
    EXPECT_EQ(UsersAnalyse(other), 1);
    EXPECT_FALSE(GiveBackRowAnalysis(other));
    EXPECT_EQ(other.Analyse, 1);
    EXPECT_TRUE(GiveBackRowAnalysis(row));
    EXPECT_EQ(row.Analyse, 0);
    EXPECT_FALSE(GiveBackRowAnalysis(row)) << "given back once";

    for (const uint8_t users : {uint8_t(0), uint8_t(1)}) {
        ASSERT_TRUE(LendRowAnalysis(row));
        row.Analyse = users;
        EndRowAnalysisLoan(row);
        EXPECT_EQ(UsersAnalyse(row), users);
        EXPECT_FALSE(GiveBackRowAnalysis(row));
        EXPECT_EQ(row.Analyse, users);
        row.Analyse = 0;
    }

    ASSERT_TRUE(LendRowAnalysis(row));
    BuildParamCatalogue();
    EXPECT_EQ(UsersAnalyse(*GraphParamSettings[18][1]), GraphParamSettings[18][1]->Analyse);
    EXPECT_FALSE(GiveBackRowAnalysis(*GraphParamSettings[18][1]));
}
