// Named item lists, generated runs of items and mapping tables.

#include "DescriptionTestSupport.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::ErrorOf;

class ContentLoaderItemListsTest : public testing::Test
{
protected:
    ContentLoaderItemListsTest() { mInfo.mDescriptors = &mDescriptors; }

    const XmlNode& Parse(const std::string& xml)
    {
        mDocuments.push_back(xml_tools::ParseString(xml, false));
        return *mDocuments.back()->mRoot;
    }

    /** Reads the named lists of `<rootnode>` + xml + `</rootnode>`. */
    void ReadLists(const std::string& xml)
    {
        ContentLoader::ReadItemLists(Parse("<rootnode>" + xml + "</rootnode>"), mInfo, false);
    }

    const ItemList& List(const std::string& name) const { return *mInfo.mItemLists.at(name); }

    Halvorn::Testing::FreshLogger mFreshLogger;
    Testing::LineRecorder mLog { "description" };
    ParameterDescriptors mDescriptors;
    ContentLoader::SPredefinedInfo mInfo;
    std::vector<std::unique_ptr<ParsedXmlDocument>> mDocuments;
};

TEST_F(ContentLoaderItemListsTest, ValuesAreImplicitUntilAnItemGivesOne)
{
    ReadLists(R"(<item_list name="Plain"><item text="a"/><item text="b"/><item text="c"/></item_list>)"
              R"(<item_list name="Explicit"><item text="a" processorvalue="10"/><item text="b" processorvalue="20"/>)"
              R"(<item text="c"/></item_list>)"
              R"(<item_list name="Late"><item text="a"/><item text="b" processorvalue="5"/></item_list>)"
              R"(<item_list name="Negative"><item text="a" processorvalue="-3"/></item_list>)"
              R"(<item_list name="Long"><item text=")" +
              std::string(256, 'x') + R"("/></item_list>)");
    EXPECT_EQ(List("Plain").mValues, (std::vector<int32_t> { 0, 1, 2 }));
    EXPECT_TRUE(List("Plain").mAutomatic);
    EXPECT_EQ(List("Explicit").mValues, (std::vector<int32_t> { 10, 20, 2 }));
    EXPECT_FALSE(List("Explicit").mAutomatic);
    EXPECT_EQ(List("Late").mValues, (std::vector<int32_t> { 0, 5 }));
    EXPECT_EQ(List("Negative").mValues, (std::vector<int32_t> { -3 }));
    EXPECT_EQ(List("Long").mTexts[0].size(), 256u);
    // Only the item without a value in a list with values is reported; a lenient list goes on.
    const std::vector<std::string> errors = mLog.Messages("description", "error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Node item in Explicit uses item without specifying the value for the processor\nIf you "
                             "prefer to have automatic values use just never set the processor value for any of the "
                             "items and values will be starting at zero like an enumeration "),
              std::string::npos);
}

TEST_F(ContentLoaderItemListsTest, ReferencesShareAndAppendsCopy)
{
    ReadLists(R"(<item_list name="A"><item text="a"/><item text="b"/><item text="c"/></item_list>)"
              R"(<item_list name="B"><item_list name="A"/></item_list>)"
              R"(<item_list name="Two"><item text="d"/><item text="e"/></item_list>)"
              R"(<item_list name="Joined"><item_list name="A"/><item_list name="Two"/><item text="f"/></item_list>)"
              R"(<item_list name="Conditional"><item text="a"/><if constant="0"><item text="b"/></if>)"
              R"(<if constant="1"><item text="c"/></if><item text="d"/></item_list>)");
    EXPECT_EQ(&List("B"), &List("A"));
    EXPECT_EQ(List("Joined").mTexts, (std::vector<std::string> { "a", "b", "c", "d", "e", "f" }));
    EXPECT_EQ(List("Joined").mValues, (std::vector<int32_t> { 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ(List("Conditional").mTexts, (std::vector<std::string> { "a", "c", "d" }));
    EXPECT_EQ(List("Conditional").mValues, (std::vector<int32_t> { 0, 1, 2 }));
}

TEST_F(ContentLoaderItemListsTest, GeneratedRunsAreCachedByKey)
{
    struct Case
    {
        const char* mItem;
        const char* mKey;
        std::vector<std::string> mTexts;
    };
    const Case cases[] = {
        { R"(<item from="0" to="3" text="Note"/>)", "__From0_To3_Note", { "Note0", "Note1", "Note2", "Note3" } },
        { R"(<item from="3" to="0" text="Note"/>)", "__From3_To0_Note", { "Note3", "Note2", "Note1", "Note0" } },
        { R"(<item from="0" nb="4"/>)", "__From0_Step1_Nb4", { "0", "1", "2", "3" } },
        { R"(<item from="0" step="0.5" nb="3"/>)", "__From0.000000_Step0.500000_Nb3", { "0", "0.5", "1" } },
        { R"(<item from="0.5" nb="2"/>)", "__From0.500000_Step1.000000_Nb2", { "0.5", "1.5" } },
        { R"(<item from="999999" nb="2" text="x"/>)", "__From999999_Step1_Nb2_x", { "x999999", "x1e+06" } },
        { R"(<item from="2" nb="0"/>)", "__From2_Step1_Nb0", {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mItem);
        int32_t counter = 5;
        const ItemList* list = ContentLoader::GetPrecomputedFromToList(nullptr, Parse(c.mItem), "L", mInfo, counter);
        ASSERT_EQ(mInfo.mItemLists.count(c.mKey), 1u);
        EXPECT_EQ(mInfo.mItemLists.at(c.mKey), list);
        EXPECT_EQ(list->mTexts, c.mTexts);
        EXPECT_EQ(counter, 5 + static_cast<int32_t>(c.mTexts.size()));
        if (!c.mTexts.empty())
        {
            EXPECT_EQ(list->mValues.front(), 5);
        }
    }

    // The same key again: the same list, no value read, the counter after its last value.
    int32_t counter = 0;
    const ItemList* again = ContentLoader::GetPrecomputedFromToList(
        nullptr, Parse(R"(<item from="0" to="3" text="Note" first-processor-value="100"/>)"), "L", mInfo, counter);
    EXPECT_EQ(again, mInfo.mItemLists.at("__From0_To3_Note"));
    EXPECT_EQ(counter, 9);

    counter = 0;
    const ItemList* fromFirst = ContentLoader::GetPrecomputedFromToList(
        nullptr, Parse(R"(<item from="1" to="2" first-processor-value="100"/>)"), "L", mInfo, counter);
    EXPECT_EQ(fromFirst->mValues, (std::vector<int32_t> { 100, 101 }));
    EXPECT_EQ(counter, 102);
}

TEST_F(ContentLoaderItemListsTest, GeneratedRunsInsideAListFollowTheItems)
{
    ReadLists(R"(<item_list name="Mixed"><item text="Off"/><item from="1" to="3"/><item text="All"/></item_list>)"
              R"(<item_list name="Only"><item from="1" to="3"/></item_list>)"
              R"(<item_list name="Cached"><item text="Off"/><item from="1" to="3"/></item_list>)");
    EXPECT_EQ(List("Mixed").mTexts, (std::vector<std::string> { "Off", "1", "2", "3", "All" }));
    EXPECT_EQ(List("Mixed").mValues, (std::vector<int32_t> { 0, 1, 2, 3, 4 }));
    // A list of one run is the cached run itself; inside a longer list the run is copied.
    EXPECT_EQ(&List("Only"), mInfo.mItemLists.at("__From1_To3"));
    EXPECT_EQ(List("Cached").mValues, (std::vector<int32_t> { 0, 1, 2, 3 }));
    EXPECT_EQ(
        ErrorOf(
            [&] {
                ReadLists(
                    R"(<item_list name="Bad"><item text="x" processorvalue="7"/><item from="1" to="3"/></item_list>)");
            }),
        "Can't use item_list with processor_value attributes when it's not the only node.");
}

TEST_F(ContentLoaderItemListsTest, MappingTablesReadSeparatedFloats)
{
    ContentLoader::ReadMappingTables(Parse("<rootnode><mapping-table name=\"T\" values=\"0, 0.5f,1\t2\"/></rootnode>"),
                                     mInfo);
    const MappingTools::IPotardMappingCustom* table = mDescriptors.FindCustomMapping("T");
    ASSERT_NE(table, nullptr);
    EXPECT_FLOAT_EQ(table->Map(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(table->Map(1.0f / 3.0f), 0.5f);
    EXPECT_FLOAT_EQ(table->Map(2.0f / 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(table->Map(1.0f), 2.0f);
    EXPECT_EQ(ErrorOf(
                  [&] {
                      ContentLoader::ReadMappingTables(
                          Parse(R"(<rootnode><mapping-table name="U" values="1,1"/></rootnode>)"), mInfo);
                  }),
              "TablePotardMapping: table is not striclty increasing.");
}

TEST_F(ContentLoaderItemListsTest, AClearedReadStartsWithoutNamedLists)
{
    ReadLists(R"(<item_list name="A"><item text="a"/></item_list>)");
    ContentLoader::ReadItemLists(Parse(R"(<rootnode><item_list name="A"><item text="b"/></item_list></rootnode>)"),
                                 mInfo, true);
    EXPECT_EQ(List("A").mTexts, std::vector<std::string> { "b" });
    EXPECT_EQ(mDescriptors.GetItemListCount(), 2u); // the descriptors keep every list they made
}

} // namespace
} // namespace Halvorn::WrapperLib
