#include "actions/ActionsNodeBuilder.h"
#include "CException.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "TestFolders.h"
#include "Utils/BasicShared.h"
#include "actions/ActionDispatchTable.h"
#include "actions/ActionFileParsingHelper.h"
#include "actions/ActionsBuildContext.h"
#include "actions/MinimalChildNodeWalker.h"
#include "actions/ParamActionsLoader.h"
#include "actions/SlotData.h"
#include "actions/StubActionCreators.h"
#include "xml_tools/XmlTools.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

const std::string kActionsFolder = std::string(FENMAR_WRAPPERLIB_TEST_DATA) + "/actions";

/** The build context of an actions file, without a UI builder behind it. */
class ActionsShared : public BasicShared
{
public:
    JuceHalvornLib::DeclarativeUI::Signals* FindConnectorSource(const std::string&) override { return nullptr; }
    JuceHalvornLib::DeclarativeUI::Slots* FindConnectorDestination(const std::string&) override { return nullptr; }
};

/** Three slot records, a custom action "my_action", and what the samples managers were given. */
class FakeActionsController : public IActionsController
{
public:
    FakeActionsController()
    {
        for (uint32_t i = 0; i < mSlots.size(); ++i)
            mSlots[i].mSlotNumber = i;
        mSlots[0].mInstrumentIndex = 25;
    }

    ParamNameToId GetFunParamNameToId(uint32_t slot) override
    {
        ++mResolversMade;
        return [slot](const std::string& name) { return name == "Cutoff" ? slot * 1000000u + 1u : 0xFFFFFFFFu; };
    }
    std::unique_ptr<IParamAction> CreateCustomParamAction(SlotData&, const XmlNode& element, BasicShared&,
                                                          ParamNameToId lookup) override
    {
        if (!XMLUtils::HasName(element, "my_action"))
            return nullptr;
        mCustomLookup = lookup("Cutoff");
        return std::make_unique<StubParamAction>("custom");
    }
    SlotData* GetSlotData(uint32_t slot) override { return slot < mSlots.size() ? &mSlots[slot] : nullptr; }
    bool IsStoreOptionSet() const override { return mStoreOption; }
    bool GetSoundStoreContentFolder(std::string& folder) const override
    {
        folder = mStoreFolder;
        return !mStoreFolder.empty();
    }
    void RegisterSamplesManagerWithEditor(ISamplesManager& manager) override { mRegistered.push_back(&manager); }

    std::array<SlotData, 3> mSlots;
    int mResolversMade = 0;
    uint32_t mCustomLookup = 0;
    bool mStoreOption = false;
    std::string mStoreFolder;
    std::vector<ISamplesManager*> mRegistered;
};

std::vector<std::string> KindsOf(const std::vector<std::unique_ptr<IParamAction>>& actions)
{
    std::vector<std::string> kinds;
    for (const auto& action : actions)
    {
        const auto* stub = dynamic_cast<const StubParamAction*>(action.get());
        kinds.push_back(stub != nullptr ? stub->GetKind() : "?");
    }
    return kinds;
}

/** The message of a CException without its "(file:line)" tail. */
std::string ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const CException& error)
    {
        const std::string what = error.what();
        return what.substr(0, what.rfind('('));
    }
    return "no exception";
}

class ActionsNodeBuilderTest : public ::testing::Test
{
protected:
    ActionsNodeBuilderTest() : mBuilder(mController, mTable, mWalker) { RegisterStubActionCreators(mTable); }

    SlotData& Slot0() { return mController.mSlots[0]; }

    /** Builds the actions of `xml` (children of its root) into slot 0, reading the root's constants first. */
    void BuildText(const std::string& xml)
    {
        auto parsed = xml_tools::ParseString(xml, false);
        ActionFileParsingHelper::ParseActionConstants(*parsed->mRoot, mShared, kActionsFolder);
        mBuilder.BuildActionsNode(Slot0(), *parsed->mRoot, mShared, kActionsFolder);
    }

    /** Builds a fixture file as the controller builds a slot's actions file. */
    void BuildFile(const std::string& name)
    {
        const std::string path = kActionsFolder + "/" + name;
        XmlDocument document;
        std::string buffer;
        const XmlNode* root = xml_tools::LoadRootNode(path, document, buffer, false);
        ASSERT_NE(root, nullptr) << path;
        ActionFileParsingHelper::ParseActionConstants(*root, mShared, kActionsFolder);
        mBuilder.BuildActionsNode(Slot0(), *root, mShared, kActionsFolder, path);
    }

    Testing::FreshLogger mFreshLogger;
    FakeActionsController mController;
    ActionDispatchTable mTable;
    MinimalChildNodeWalker mWalker;
    ActionsShared mShared;
    ActionsNodeBuilder mBuilder;
};

TEST_F(ActionsNodeBuilderTest, EveryKnownElementIsFiledWhereItsActionBelongs)
{
    BuildText("<rootnode><constants/><param_info_modifier/><param_reseter/><param_reseter_onload/>"
              "<local_preset_reseter/><param_linked/><preset_parameters_lock/><modmatrixmanager/><xml_data_loader/>"
              "<proxy_param/><param_forcer/><param_splitter/><customablepresetparam/><discrete_param_swapper/>"
              "<engine_cache/><samplesmanager/><poly_limiter/><my_action/></rootnode>");
    const SlotData& slot = Slot0();
    EXPECT_EQ(KindsOf(slot.mParamActions),
              (std::vector<std::string> { "param_info_modifier", "param_reseter", "param_reseter_onload",
                                          "local_preset_reseter", "modmatrixmanager", "xml_data_loader", "proxy_param",
                                          "param_forcer", "param_splitter", "customablepresetparam",
                                          "discrete_param_swapper", "custom" }));
    EXPECT_EQ(KindsOf(slot.mLinkedParams), (std::vector<std::string> { "param_linked" }));
    EXPECT_EQ(KindsOf(slot.mPresetParametersLocks), (std::vector<std::string> { "preset_parameters_lock" }));
    ASSERT_NE(slot.mEngineCache, nullptr);
    ASSERT_NE(slot.mSamplesManager, nullptr);
    EXPECT_EQ(slot.mSamplesManager->GetInstrumentIndex(), 25u);
    ASSERT_NE(slot.mPolyLimiter, nullptr);
    EXPECT_EQ(slot.mPolyLimiter->GetLimitedSlot(), 0u);
    // The hook got the slot's name resolver.
    EXPECT_EQ(mController.mCustomLookup, 1u);
}

TEST_F(ActionsNodeBuilderTest, UnknownNamesAreErrorsButActionsBeforeThemStay)
{
    EXPECT_EQ(ErrorOf([&] { BuildText("<rootnode><param_reseter/><Constants/><param_forcer/></rootnode>"); }),
              "Unknown action: Constants");
    EXPECT_EQ(KindsOf(Slot0().mParamActions), (std::vector<std::string> { "param_reseter" }));
    EXPECT_EQ(ErrorOf([&] { BuildText("<rootnode><param_reseter_on_load/></rootnode>"); }),
              "Unknown action: param_reseter_on_load");
}

TEST_F(ActionsNodeBuilderTest, ReplaceAndFirstWinsRules)
{
    int made = 0;
    const auto tagged = [&made](const ActionCreateArgs&) -> std::unique_ptr<IParamAction>
    { return std::make_unique<StubParamAction>("cache " + std::to_string(++made)); };
    mTable.RegisterAction("engine_cache", ActionDispatchTable::Storage::kEngineCache, tagged);
    mTable.RegisterAction("param_linked", ActionDispatchTable::Storage::kLinkedList,
                          [](const ActionCreateArgs& args) -> std::unique_ptr<IParamAction>
                          {
                              if (XMLUtils::FindAttribute(&args.mNode, "empty") != nullptr)
                                  return nullptr;
                              return std::make_unique<StubParamAction>("linked");
                          });

    BuildText("<rootnode><engine_cache/><engine_cache/>"
              "<samplesmanager/><samplesmanager/>"
              "<poly_limiter/><poly_limiter slot_id=\"1\"/><poly_limiter/><poly_limiter slot_id=\"2 - 1\"/>"
              "<poly_limiter slot_id=\"7\"/>"
              "<param_linked empty=\"1\"/><param_linked/></rootnode>");
    const SlotData& slot = Slot0();
    EXPECT_EQ(dynamic_cast<StubParamAction&>(*slot.mEngineCache).GetKind(), "cache 2");
    // Both samples managers went to the editor; the slot keeps the second.
    ASSERT_EQ(mController.mRegistered.size(), 2u);
    EXPECT_EQ(slot.mSamplesManager.get(), mController.mRegistered[1]);
    // The first limiter of a slot stays; the limiter of slot 1 went into slot 1's record.
    const IPolyLimiter* first = slot.mPolyLimiter.get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(mController.mSlots[1].mPolyLimiter, nullptr);
    EXPECT_EQ(mController.mSlots[1].mPolyLimiter->GetLimitedSlot(), 1u);
    EXPECT_EQ(mController.mSlots[2].mPolyLimiter, nullptr);
    EXPECT_EQ(KindsOf(slot.mLinkedParams), (std::vector<std::string> { "linked" }));

    BuildText("<rootnode><poly_limiter/></rootnode>");
    EXPECT_EQ(Slot0().mPolyLimiter.get(), first);
}

TEST_F(ActionsNodeBuilderTest, TheSoundStoreFolderGoesToTheSamplesManager)
{
    mController.mStoreFolder = "/home/u/.local/share/Halvorn/Store/";
    BuildText("<rootnode><samplesmanager/></rootnode>");
    auto* manager = dynamic_cast<StubSamplesManager*>(Slot0().mSamplesManager.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->mFolders.empty()); // the store option is off

    mController.mStoreOption = true;
    BuildText("<rootnode><samplesmanager/></rootnode>");
    manager = dynamic_cast<StubSamplesManager*>(Slot0().mSamplesManager.get());
    EXPECT_EQ(manager->mFolders, (std::vector<std::string> { "/home/u/.local/share/Halvorn/Store/Samples/Fenmar V" }));
}

TEST_F(ActionsNodeBuilderTest, IncludedFilesBuildInPlaceAndAMissingOneIsSkipped)
{
    Testing::LogRecorder description("description");
    BuildFile("main_actions.xml");
    const SlotData& slot = Slot0();
    EXPECT_EQ(
        KindsOf(slot.mParamActions),
        (std::vector<std::string> { "param_reseter", "param_reseter", "param_reseter", "proxy_param", "param_splitter",
                                    "modmatrixmanager", "xml_data_loader", "discrete_param_swapper" }));
    // The included file's linked action joins the same list as a direct one.
    EXPECT_EQ(KindsOf(slot.mLinkedParams), (std::vector<std::string> { "param_linked", "param_linked" }));
    EXPECT_EQ(slot.mPresetParametersLocks.size(), 1u);
    EXPECT_EQ(description.At("error"),
              (std::vector<std::string> { "[XML] Could not get file: " + kActionsFolder + "/absent_actions.xml" }));
    // Loop and block constants are gone; the included file's constants stay in the context.
    EXPECT_EQ(mShared.mDoubleConstants.count("i"), 0u);
    EXPECT_EQ(mShared.mDoubleConstants.count("depth"), 0u);
    EXPECT_EQ(mShared.mDoubleConstants.at("with_matrix"), 1.0);
}

TEST_F(ActionsNodeBuilderTest, IncludeCyclesAreErrorsButRepeatedIncludesAreNot)
{
    BuildFile("twice_actions.xml");
    EXPECT_EQ(KindsOf(Slot0().mParamActions), (std::vector<std::string> { "xml_data_loader", "xml_data_loader" }));

    Slot0().mParamActions.clear();
    const std::string a = std::filesystem::canonical(kActionsFolder + "/cycle_a_actions.xml").string();
    const std::string b = std::filesystem::canonical(kActionsFolder + "/cycle_b_actions.xml").string();
    EXPECT_EQ(ErrorOf([&] { BuildFile("cycle_a_actions.xml"); }),
              "Include cycle in actions files: " + a + " -> " + b + " -> " + a);
    EXPECT_EQ(KindsOf(Slot0().mParamActions), (std::vector<std::string> { "param_reseter", "param_reseter_onload" }));

    // Built from a node whose file is not named, the cycle shows when a file recurs.
    Slot0().mParamActions.clear();
    EXPECT_EQ(ErrorOf([&] { BuildText("<rootnode><xmlfile_actions filename=\"cycle_a_actions.xml\"/></rootnode>"); }),
              "Include cycle in actions files: " + a + " -> " + b + " -> " + a);

    // The builder is usable again afterwards: the chain was unwound.
    Slot0().mParamActions.clear();
    BuildFile("twice_actions.xml");
    EXPECT_EQ(Slot0().mParamActions.size(), 2u);
}

TEST_F(ActionsNodeBuilderTest, IncludeErrors)
{
    EXPECT_EQ(ErrorOf([&] { BuildText("<rootnode><xmlfile_actions file=\"leaf_actions.xml\"/></rootnode>"); }),
              "Attribute (filename) required not defined");
    EXPECT_EQ(
        ErrorOf([&] { BuildText("<rootnode><xmlfile_actions filename=\"norootnode_actions.xml\"/></rootnode>"); }),
        "Node (rootnode) required not defined ");
}

TEST_F(ActionsNodeBuilderTest, ArraysAreRefusedAmongActions)
{
    const std::string refused = "<array> and <replace> nodes are not supported in this context. Use <for> instead.";
    EXPECT_EQ(ErrorOf(
                  [&]
                  {
                      BuildText("<rootnode><array><replace src=\"x\" from=\"1\" to=\"2\"/><param_reseter/>"
                                "</array></rootnode>");
                  }),
              refused);
    EXPECT_EQ(ErrorOf([&] { BuildText("<rootnode><replace src=\"x\" from=\"1\" to=\"2\"/></rootnode>"); }), refused);
    EXPECT_EQ(ErrorOf([&] { BuildText("<rootnode><template:knob/></rootnode>"); }),
              "template: invalid id: 'knob' not found in the component template map");
}

TEST(MinimalChildNodeWalker, ArraysWithAndConditionsOutsideTheActions)
{
    ActionsShared shared;
    shared.mStringConstants["n"] = "";
    auto parsed =
        xml_tools::ParseString("<root><array><replace src=\"n\" from=\"1\" to=\"3\"/><item id=\"n\"/>"
                               "</array><with src=\"w\" string=\"x\"><if constant=\"1.7\"><item id=\"w\"/>"
                               "</if><if constant=\"2\"><item/></if><if constant=\"2\" positive_or_negative=\"1\">"
                               "<item id=\"w\"/></if></with><attribute/><other/></root>",
                               false);
    MinimalChildNodeWalker walker;
    std::vector<std::string> seen;
    walker.ProcessChildNodes(
        *parsed->mRoot, shared, "item",
        [&](XmlNode& node)
        {
            const XmlAttribute* id = XMLUtils::FindAttribute(&node, "id");
            seen.push_back(shared.ExpandConstants(id != nullptr ? id->value() : "-"));
        },
        IChildNodeWalker::kSetDoubleConstants);
    EXPECT_EQ(seen, (std::vector<std::string> { "1", "2", "3", "x", "x" }));
    EXPECT_EQ(shared.mStringConstants.count("w"), 0u);
    EXPECT_EQ(shared.mDoubleConstants.at("n"), 3.0);
}

TEST(ActionFileParsingHelper, ConstantsRulesAndIncludedConstantFiles)
{
    Testing::FreshLogger fresh;
    Testing::LogRecorder gui("gui");
    const auto parse = [](ActionsShared& shared, const std::string& xml)
    {
        auto parsed = xml_tools::ParseString(xml, false);
        return ActionFileParsingHelper::ParseActionConstants(*parsed->mRoot, shared, kActionsFolder);
    };
    ActionsShared shared;
    EXPECT_TRUE(parse(shared, "<rootnode><param_reseter/></rootnode>"));
    EXPECT_TRUE(parse(shared,
                      "<rootnode><constants><double name=\"a\" value=\"2\"/><double name=\"b\" value=\"a * 3\"/>"
                      "<string name=\"_s\" value=\"txt\"/><xmlfile filename=\"shared_constants.xml\"/>"
                      "<double name=\"a\" value=\"9\" ignore-if-exists=\"1\"/></constants></rootnode>"));
    EXPECT_EQ(shared.mDoubleConstants.at("b"), 6.0);
    EXPECT_EQ(shared.mDoubleConstants.at("a"), 2.0);
    EXPECT_EQ(shared.mDoubleConstants.at("voices"), 8.0);
    EXPECT_EQ(shared.mStringConstants.at("bank"), "Factory");

    struct Case
    {
        const char* mConstants;
        std::string mError;
    };
    const Case cases[] = {
        { "<double name=\"a\" value=\"1\" ignore-if-exists=\"true\"/>", "Double constant a already exists !" },
        { "<string name=\"-x\" value=\"1\"/>", "Constants can't begin with a '-' or a number: -x" },
        { "<string name=\"9x\" value=\"1\"/>", "Constants can't begin with a '-' or a number: 9x" },
        { "<double name=\"c\"/>", "Attribute (value) required not defined" },
        { "<xmlfile filename=\"nowhere.xml\"/>", "Could not find file " + kActionsFolder + "/nowhere.xml" },
        { "<xmlfile filename=\"constants_loop.xml\"/>",
          "Include cycle in actions constants files: " +
              std::filesystem::canonical(kActionsFolder + "/constants_loop.xml").string() + " -> " +
              std::filesystem::canonical(kActionsFolder + "/constants_loop.xml").string() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ErrorOf(
                [&]
                { parse(shared, std::string("<rootnode><constants>") + c.mConstants + "</constants></rootnode>"); }),
            c.mError);

    EXPECT_FALSE(parse(shared, "<rootnode><constants><color name=\"red\" value=\"#f00\"/><double name=\"late\" "
                               "value=\"1\"/></constants></rootnode>"));
    EXPECT_EQ(shared.mDoubleConstants.count("late"), 0u);
    EXPECT_EQ(gui.At("error"),
              (std::vector<std::string> { "[XML] Constants Node not supported in param xml: color title = red" }));
}

/** What the "probe" action saw of its build context. */
struct ProbeRecord
{
    int32_t mSyntaxVersion = 0;
    bool mNewerSyntax = false;
    uint32_t mSlotNumber = 99;
    std::string mResourcesFolder;
    uint32_t mUnknownParamId = 0;
};

/** The loader over the fixture's builder, with actions files written into a temporary folder. */
class ParamActionsLoaderTest : public ActionsNodeBuilderTest
{
protected:
    ParamActionsLoaderTest()
        : mFolder(Testing::MakeTempFolder("actions")), mLoader(mBuilder, ParamActionsLoader::Files {})
    {
        mTable.RegisterAction("probe", ActionDispatchTable::Storage::kActionList,
                              [this](const ActionCreateArgs& args) -> std::unique_ptr<IParamAction>
                              {
                                  auto& context = dynamic_cast<ActionsBuildContext&>(args.mShared);
                                  ProbeRecord record;
                                  record.mSyntaxVersion = context.mSyntaxVersion;
                                  record.mNewerSyntax = context.IsNewerSyntax();
                                  record.mSlotNumber = context.mSlotNumber;
                                  record.mResourcesFolder = context.mResourcesFolder;
                                  bool flag = false;
                                  record.mUnknownParamId = context.mParamIdFunction("", "No Such Param", flag);
                                  mProbes.push_back(record);
                                  return std::make_unique<StubParamAction>("probe");
                              });
        ParamActionsLoader::Files files;
        files.mResourcesFolder = "/bundle/Resources/";
        files.mFindResource = [this](const std::string& name)
        {
            mAskedFor.push_back(name);
            const std::string path = mFolder + "/" + name;
            return std::filesystem::exists(path) ? path : std::string();
        };
        mLoader.SetFiles(files);
    }

    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = mFolder + "/" + name;
        Testing::WriteTextFile(path, content);
        return path;
    }

    /** Builds `content` as slot 0's actions file. */
    void BuildSlot0(const std::string& content)
    {
        ParamActionsLoader::Files files = mLoader.GetFiles();
        files.mSlot0File = Write("slot0_actions.xml", content);
        mLoader.SetFiles(files);
        mLoader.CreateAndAddAllParamActions(Slot0(), "Fenmar V");
    }

    std::string mFolder;
    ParamActionsLoader mLoader;
    std::vector<ProbeRecord> mProbes;
    std::vector<std::string> mAskedFor;
};

TEST_F(ParamActionsLoaderTest, SyntaxVersionAndBuildContext)
{
    BuildSlot0("<rootnode><probe/></rootnode>");
    BuildSlot0("<rootnode syntax_version=\"2\"><probe/></rootnode>");
    BuildSlot0("<rootnode syntax_version=\"2147483647\"><constants><string name=\"n\" value=\"v\"/></constants>"
               "<probe/></rootnode>");
    ASSERT_EQ(mProbes.size(), 3u);
    EXPECT_EQ(mProbes[0].mSyntaxVersion, 1);
    EXPECT_FALSE(mProbes[0].mNewerSyntax);
    EXPECT_EQ(mProbes[1].mSyntaxVersion, 2);
    EXPECT_TRUE(mProbes[1].mNewerSyntax);
    EXPECT_EQ(mProbes[2].mSyntaxVersion, 2147483647);
    EXPECT_EQ(mProbes[0].mSlotNumber, 0u);
    EXPECT_EQ(mProbes[0].mResourcesFolder, "/bundle/Resources/");
    EXPECT_EQ(mProbes[0].mUnknownParamId, 0xFFFFFFFFu);
    // Slot 0's earlier actions stay: its lists are not emptied by a new build.
    EXPECT_EQ(KindsOf(Slot0().mParamActions), (std::vector<std::string> { "probe", "probe", "probe" }));
    EXPECT_TRUE(mAskedFor.empty()) << "slot 0 uses the file of the file list";
}

TEST_F(ParamActionsLoaderTest, FailuresAreLoggedWithTheQuotedPathAndPassedOn)
{
    Testing::LogRecorder description("description");
    const std::string quoted = ParamActionsLoader::QuotePath(mFolder + "/slot0_actions.xml");
    struct Case
    {
        const char* mContent;
        std::string mError;
    };
    const Case cases[] = {
        { "<rootnode syntax_version=\"2147483648\"/>",
          "attribute syntax_version too big: 2147483648 (max 2147483647)" },
        { "<other/><rootnodes/>", "Node (rootnode) required not defined " },
        { "", "Node (rootnode) required not defined " },
        { "<rootnode><probe/><no_such_action/><probe/></rootnode>", "Unknown action: no_such_action" },
        { "<rootnode><xmlfile_actions/></rootnode>", "Attribute (filename) required not defined" },
    };
    for (const Case& c : cases)
    {
        description.Clear();
        EXPECT_EQ(ErrorOf([&] { BuildSlot0(c.mContent); }), c.mError) << c.mContent;
        const std::vector<std::string> errors = description.At("error");
        ASSERT_EQ(errors.size(), 1u) << c.mContent;
        EXPECT_EQ(errors[0].rfind("[XML] Error on parse file " + quoted + " : " + c.mError, 0), 0u) << errors[0];
    }
    // The action made before the unknown one stays.
    EXPECT_EQ(KindsOf(Slot0().mParamActions), (std::vector<std::string> { "probe" }));

    description.Clear();
    EXPECT_THROW(BuildSlot0("<rootnode><probe></rootnode>"), CException);
    ASSERT_EQ(description.At("error").size(), 1u);
    EXPECT_EQ(description.At("error")[0].rfind("[XML] Error on parse file " + quoted + " : Failed to parse file", 0),
              0u);

    EXPECT_EQ(ParamActionsLoader::QuotePath("/a \"b\" & c"), "\"/a &\"b&\" && c\"");
}

TEST_F(ParamActionsLoaderTest, OtherSlotsFindTheirFileByInstrumentNameAfterLosingTheirActions)
{
    SlotData& slot = mController.mSlots[1];
    slot.mParamActions.push_back(std::make_unique<StubParamAction>("old"));
    slot.mLinkedParams.push_back(std::make_unique<StubParamAction>("old"));
    slot.mPresetParametersLocks.push_back(std::make_unique<StubParamAction>("old"));
    slot.mSamplesManager = std::make_unique<StubSamplesManager>(7);

    // No file: the slot ends up empty and nothing is logged.
    mLoader.CreateAndAddAllParamActions(slot, "Organ");
    EXPECT_EQ(mAskedFor, (std::vector<std::string> { "Organ_actions.xml" }));
    EXPECT_TRUE(slot.mParamActions.empty());
    EXPECT_TRUE(slot.mLinkedParams.empty());
    EXPECT_TRUE(slot.mPresetParametersLocks.empty());
    EXPECT_EQ(slot.mSamplesManager, nullptr);

    // Includes are resolved against the folder of the slot's file, whatever the current folder is.
    Write("Organ_actions.xml", "<rootnode><constants><double name=\"top\" value=\"1\"/></constants>"
                               "<probe/><xmlfile_actions filename=\"organ_more.xml\"/><param_linked/></rootnode>");
    Write("organ_more.xml",
          "<rootnode><constants><double name=\"more\" value=\"2\"/></constants><param_forcer/></rootnode>");
    mLoader.CreateAndAddAllParamActions(slot, "Organ");
    EXPECT_EQ(KindsOf(slot.mParamActions), (std::vector<std::string> { "probe", "param_forcer" }));
    EXPECT_EQ(KindsOf(slot.mLinkedParams), (std::vector<std::string> { "param_linked" }));
    ASSERT_EQ(mProbes.size(), 1u);
    EXPECT_EQ(mProbes[0].mSlotNumber, 1u);

    // Slot 0 without a file from the file list builds nothing.
    mLoader.CreateAndAddAllParamActions(Slot0(), "Fenmar V");
    EXPECT_TRUE(Slot0().mParamActions.empty());
}

TEST(ParamActionsLoader, FolderOfAPath)
{
    EXPECT_EQ(ParamActionsLoader::FolderOf("/a/b/c_actions.xml"), "/a/b");
    EXPECT_EQ(ParamActionsLoader::FolderOf("c_actions.xml"), "");
    EXPECT_EQ(ParamActionsLoader::FolderOf("/c_actions.xml"), "/");
}

} // namespace
} // namespace Halvorn::WrapperLib
