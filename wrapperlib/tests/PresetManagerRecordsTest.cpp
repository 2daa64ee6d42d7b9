// The shared audio-sample record and the XML file holder.

#include "presetmanager/AudioSampleRecord.h"
#include "presetmanager/XmlFileHolder.h"

#include "CException.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Halvorn::WrapperLib
{
namespace
{

std::string PathText(const AudioSample& record)
{
    return std::string(record.mPath.data(), record.mPath.size());
}

TEST(AudioSampleRecordTest, SetFixedNameKeepsAtMost255Bytes)
{
    AudioSample record;
    SetFixedName(record, "", -1, -1);
    EXPECT_EQ(PathText(record), std::string(256, '\0'));
    EXPECT_EQ(record.mPathLength, 0u);
    EXPECT_EQ(record.mState, -1);
    EXPECT_EQ(record.mFolderIndex, -1);

    SetFixedName(record, std::string(255, 'a').c_str(), 0, 2);
    EXPECT_EQ(PathText(record), std::string(255, 'a') + '\0');
    EXPECT_EQ(record.mPathLength, 255u);
    EXPECT_EQ(record.mState, 0);
    EXPECT_EQ(record.mFolderIndex, 2);

    // Nothing of the earlier content survives; a longer text is cut, also inside a UTF-8 sequence.
    SetFixedName(record, (std::string(254, 'b') + "\xC3\xA9" + "tail").c_str(), 0, -1);
    EXPECT_EQ(PathText(record), std::string(254, 'b') + "\xC3" + '\0');
    EXPECT_EQ(record.mPathLength, 255u);
    SetFixedName(record, "short", 0, -1);
    EXPECT_EQ(PathText(record), "short" + std::string(251, '\0'));
    EXPECT_EQ(record.mPathLength, 5u);
}

TEST(AudioSampleRecordTest, TheArchiveHasItsFixedLayout)
{
    AudioSample record;
    SetFixedName(record, "", -1, -1);
    const std::string empty = SerializeAudioSample(record);
    ASSERT_EQ(empty.size(), 290u);
    EXPECT_EQ(empty.substr(0, 24), std::string("\x01\x16") + "serialization::archive");
    EXPECT_EQ(empty.substr(24, 5), std::string("\x01\x0A\x00\x00\x00", 5));
    EXPECT_EQ(empty.substr(285), std::string("\x00\xFF\x01\xFF\x01", 5));

    SetFixedName(record, "Factory/Kick.w", 0, 2); // 14 characters, relative to folder 2
    const std::string named = SerializeAudioSample(record);
    ASSERT_EQ(named.size(), 290u);
    EXPECT_EQ(named.substr(29, 14), "Factory/Kick.w");
    EXPECT_EQ(named.substr(285), std::string("\x01\x0E\x00\x01\x02", 5));

    SetFixedName(record, std::string(300, 'z').c_str(), 0, -1);
    EXPECT_EQ(SerializeAudioSample(record).substr(285, 2), "\x01\xFF");
}

class XmlFileHolderTest : public testing::Test
{
protected:
    std::string File(const std::string& content)
    {
        const std::string path = Halvorn::Testing::MakeTempFolder("holder") + "/file.xml";
        Halvorn::Testing::WriteTextFile(path, content);
        return path;
    }
};

TEST_F(XmlFileHolderTest, MissingOrEmptyFilesLeaveTheSlotAlone)
{
    std::unique_ptr<XmlFileHolder> slot;
    ASSERT_TRUE(LoadXmlFileHolder(File("<a/>"), slot, false));
    XmlFileHolder* held = slot.get();
    EXPECT_FALSE(LoadXmlFileHolder(File(""), slot, false));
    EXPECT_FALSE(LoadXmlFileHolder("/no/such/file.xml", slot, false));
    EXPECT_EQ(slot.get(), held);
    EXPECT_THROW(LoadXmlFileHolder(File("<a><b></a"), slot, false), CException);
    EXPECT_EQ(slot.get(), held);
    ReleaseXmlFileHolder(slot);
    EXPECT_EQ(slot, nullptr);
    ReleaseXmlFileHolder(slot);
}

TEST_F(XmlFileHolderTest, TheRootSkipsOnlyTheDeclaration)
{
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- note --><rootnode><x/></rootnode>";
    std::unique_ptr<XmlFileHolder> slot;
    ASSERT_TRUE(LoadXmlFileHolder(File(text), slot, false));
    ASSERT_NE(slot->mRoot, nullptr);
    EXPECT_STREQ(slot->mRoot->name(), "rootnode");

    ASSERT_TRUE(LoadXmlFileHolder(File(text), slot, true));
    ASSERT_NE(slot->mRoot, nullptr);
    EXPECT_EQ(slot->mRoot->type(), rapidxml::node_comment);
    EXPECT_STREQ(slot->mRoot->next_sibling()->name(), "rootnode");

    ASSERT_TRUE(LoadXmlFileHolder(File("  \n "), slot, false));
    EXPECT_EQ(slot->mRoot, nullptr);
    EXPECT_NO_THROW(XmlFileHolder(std::string("<a></b>"), false, "mismatch"));
    EXPECT_THROW(XmlFileHolder(std::string(), false, "empty"), std::out_of_range);
}

TEST_F(XmlFileHolderTest, AParseErrorNamesTheFile)
{
    const std::string path = File("<rootnode><param name=\"a\">");
    std::unique_ptr<XmlFileHolder> slot;
    try
    {
        LoadXmlFileHolder(path, slot, false);
        FAIL() << "no exception";
    }
    catch (const CException& e)
    {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("Failed to parse file: " + path + "\nwith message: \"unexpected end of data\"", 0), 0u)
            << what;
    }
}

} // namespace
} // namespace Halvorn::WrapperLib
