#include "InstrumentCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace Halvorn;

TEST(InstrumentCatalogueTest, OwnRowIsFenmarV)
{
    const InstrumentCatalogue::Row* row = InstrumentCatalogue::GetRow(25);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->mStem, "Fenmar");
    EXPECT_EQ(row->mEdition, 1);
    EXPECT_STREQ(row->mCodeName, "fenmar");
    EXPECT_EQ(row->mKind, 2);
    EXPECT_STREQ(row->mSuffix, " V");
    EXPECT_STREQ(row->mSlug, "fenmar-v");
    EXPECT_FALSE(InstrumentCatalogue::HidesEdition(25));
    EXPECT_EQ(InstrumentCatalogue::GetShortNames().count(25), 0u);
    EXPECT_EQ(InstrumentCatalogue::GetVariants().count(25), 0u);

    EXPECT_EQ(InstrumentCatalogue::GetName(25, true), "Fenmar V");
    EXPECT_EQ(InstrumentCatalogue::GetName(25, false), "Fenmar V");
    EXPECT_EQ(InstrumentCatalogue::GetIndexFromName("Fenmar V"), 25u);
    EXPECT_EQ(InstrumentCatalogue::GetIndexFromName("Fenmar"), 0u);
    EXPECT_EQ(InstrumentCatalogue::GetIndexFromName("fenmar v"), 0u);
}

TEST(InstrumentCatalogueTest, TableShape)
{
    const InstrumentCatalogue::Row* empty = InstrumentCatalogue::GetRow(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->mStem, "");
    EXPECT_STREQ(empty->mCodeName, "");
    EXPECT_STREQ(empty->mSuffix, "");
    EXPECT_STREQ(empty->mSlug, "");
    EXPECT_EQ(empty->mEdition, 0);
    EXPECT_EQ(empty->mKind, 0);
    EXPECT_NE(InstrumentCatalogue::GetRow(104), nullptr);
    EXPECT_EQ(InstrumentCatalogue::GetRow(105), nullptr);

    int hidden = 0;
    for (uint32_t i = 0; i < 200; ++i)
        hidden += InstrumentCatalogue::HidesEdition(i) ? 1 : 0;
    EXPECT_EQ(hidden, 13);
    EXPECT_EQ(InstrumentCatalogue::GetShortNames().size(), 10u);
    EXPECT_EQ(InstrumentCatalogue::GetVariants().size(), 24u);

    // Every full name leads back to its own row, so name lookups are unambiguous.
    for (uint32_t i = 1; i < InstrumentCatalogue::kRowCount; ++i)
    {
        const InstrumentCatalogue::Row* row = InstrumentCatalogue::GetRow(i);
        EXPECT_GE(row->mKind, 0);
        EXPECT_LE(row->mKind, 10);
        EXPECT_EQ(InstrumentCatalogue::GetIndexFromName(InstrumentCatalogue::GetName(i, true)), i) << i;
    }
}

TEST(InstrumentCatalogueTest, NamesOutsideTheTableAreEmpty)
{
    EXPECT_EQ(InstrumentCatalogue::GetName(0, true), "");
    EXPECT_EQ(InstrumentCatalogue::GetName(105, true), "");
    EXPECT_EQ(InstrumentCatalogue::GetName(0xFFFFFFFFu, false), "");
    EXPECT_EQ(InstrumentCatalogue::GetStem(200), "");
    EXPECT_EQ(InstrumentCatalogue::GetStem(0), "");
    EXPECT_EQ(InstrumentCatalogue::GetIndexFromName(""), 0u);
    EXPECT_EQ(InstrumentCatalogue::GetIndexFromName("No Such Product"), 0u);
}

TEST(InstrumentCatalogueTest, EditionShowsOnlyFromTwoAndOnlyWhenAsked)
{
    for (uint32_t i = 1; i < InstrumentCatalogue::kRowCount; ++i)
    {
        const InstrumentCatalogue::Row* row = InstrumentCatalogue::GetRow(i);
        const std::string base = std::string(row->mStem) + row->mSuffix;
        EXPECT_EQ(InstrumentCatalogue::GetName(i, false), base) << i;
        const bool shows = row->mEdition >= 2 && !InstrumentCatalogue::HidesEdition(i);
        EXPECT_EQ(InstrumentCatalogue::GetName(i, true), shows ? base + std::to_string(row->mEdition) : base) << i;
    }
    // A second edition that shows its number, and one that carries a name of its own instead.
    EXPECT_EQ(InstrumentCatalogue::GetName(46, true), "Peltova Ensemble V2");
    EXPECT_EQ(InstrumentCatalogue::GetName(46, false), "Peltova Ensemble V");
    EXPECT_EQ(InstrumentCatalogue::GetName(78, true), "Lortova Chorus 2");
    EXPECT_EQ(InstrumentCatalogue::GetName(2, true), "Marcaro Eight V");
    EXPECT_EQ(InstrumentCatalogue::GetIndexFromName("Peltova Ensemble V"), 45u) << "the first row with that name";
}

TEST(InstrumentCatalogueTest, ShortNames)
{
    for (const auto& [index, shortName] : InstrumentCatalogue::GetShortNames())
        EXPECT_EQ(InstrumentCatalogue::GetStemFromShortName(shortName), InstrumentCatalogue::GetStem(index));
    EXPECT_EQ(InstrumentCatalogue::GetStemFromShortName("Orholm TO"), "Orholm Tonewheel Organ");
    EXPECT_EQ(InstrumentCatalogue::GetStemFromShortName("orholm to"), "orholm to");
    EXPECT_EQ(InstrumentCatalogue::GetStemFromShortName("Fenmar V"), "Fenmar V");
    EXPECT_EQ(InstrumentCatalogue::GetStemFromShortName(""), "");
}

TEST(InstrumentCatalogueTest, EffectIndicesAreTheKindNineRowsInOrder)
{
    const std::vector<std::string> effects = InstrumentCatalogue::GetEffectIndices();
    ASSERT_FALSE(effects.empty());
    EXPECT_GE(effects.capacity(), 50u);
    std::set<uint32_t> listed;
    int previous = -1;
    for (const std::string& text : effects)
    {
        const int index = std::stoi(text);
        EXPECT_EQ(std::to_string(index), text);
        EXPECT_GT(index, previous);
        previous = index;
        listed.insert(static_cast<uint32_t>(index));
    }
    for (uint32_t i = 0; i < InstrumentCatalogue::kRowCount; ++i)
        EXPECT_EQ(listed.count(i) == 1, InstrumentCatalogue::GetRow(i)->mKind == InstrumentCatalogue::kEffectKind) << i;
    EXPECT_EQ(listed.count(25), 0u);
}

TEST(InstrumentCatalogueTest, EntryCounts)
{
    struct Case
    {
        std::vector<std::string> rows;
        int32_t expected;
    };
    const Case cases[] = {
        { {}, 0 },
        { { "25", "25", "7" }, 2 },      // duplicates collapse, no expanding variants
        { { "4" }, 3 },                  // three variants listed separately
        { { "3" }, 1 },                  // variants not listed separately
        { { "23" }, 0 },                 // listed separately, but no variant names
        { { "4", "25", "33", "3" }, 8 }, // 3 + 1 + 3 + 1
        { { "200", "0" }, 2 },           // rows outside the table still count once
        { { "12abc" }, 1 },              // the standard conversion reads the leading number
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstrumentCatalogue::CountEntries(c.rows), c.expected) << ::testing::PrintToString(c.rows);
    EXPECT_THROW(InstrumentCatalogue::CountEntries({ "25", "abc" }), std::invalid_argument);
}

TEST(InstrumentCatalogueTest, LocateEntry)
{
    const std::vector<std::string> rows = { "33", "4", "25", "3", "4" }; // 3, 4 (x3), 25, 33 (x3)
    struct Case
    {
        uint32_t index;
        int32_t variant;
        int32_t position;
        std::string name;
    };
    const Case cases[] = {
        { 3, 0, 0, "Tornara" },                          // variants not listed separately: the stem
        { 3, 1, 0, "Tornara" },  { 4, -1, 1, "Darvik" }, // variant out of range: the stem at the row's start
        { 4, 0, 1, "Darvik A" }, { 4, 2, 3, "Darvik C" },       { 4, 3, 1, "Darvik" },
        { 25, 0, 4, "Fenmar" },  { 33, 1, 6, "Pelquist Harp" }, { 7, 0, 0, "" }, // not in the list
    };
    for (const Case& c : cases)
    {
        const InstrumentCatalogue::EntryLocation location = InstrumentCatalogue::LocateEntry(rows, c.index, c.variant);
        EXPECT_EQ(location.mPosition, c.position) << c.index << "/" << c.variant;
        EXPECT_EQ(location.mName, c.name) << c.index << "/" << c.variant;
    }
    const InstrumentCatalogue::EntryLocation none = InstrumentCatalogue::LocateEntry({}, 25, 0);
    EXPECT_EQ(none.mPosition, 0);
    EXPECT_EQ(none.mName, "");
    const InstrumentCatalogue::EntryLocation outside = InstrumentCatalogue::LocateEntry({ "25", "150" }, 150, 0);
    EXPECT_EQ(outside.mPosition, 1);
    EXPECT_EQ(outside.mName, "") << "a row outside the table has no stem";
    EXPECT_THROW(InstrumentCatalogue::LocateEntry({ "x" }, 25, 0), std::invalid_argument);
}
