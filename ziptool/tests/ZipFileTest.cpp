#include "ZipFile.h"

#include "CException.h"
#include "CaptureStdout.h"
#include "Crc32.h"
#include "Log.h"
#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <streambuf>

using namespace Halvorn;

namespace
{

/** Records every logged line while logging is on. */
class ZipFileTest : public ::testing::Test
{
protected:
    struct Recorder : CLog::Output
    {
        std::vector<std::string> lines;
        void WriteLine(const std::string& line) override { lines.push_back(line); }
    };

    void SetUp() override
    {
        CLog::DestroyInstance();
        Testing::SwitchConsoleLogOn()->SetOutput(&mRecorder);
    }
    void TearDown() override
    {
        CLog::GetInstance()->RemoveOutput(&mRecorder);
        CLog::DestroyInstance();
    }

    bool Logged(const std::string& text) const
    {
        for (const std::string& line : mRecorder.lines)
        {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    Recorder mRecorder;
    Testing::CaptureStdout mQuiet; // the console copy of the log lines
};

bool Add(ZipFile& zip, const std::string& name, const std::string& data)
{
    std::stringstream stream(data);
    return zip.AddFile(name, stream);
}

std::string Written(const ZipFile& zip)
{
    std::stringstream out;
    zip.Write(out);
    return out.str();
}

/** A three-file archive with fixed time stamps. */
std::string SampleArchive(ZipFile* keep = nullptr)
{
    ZipFile zip;
    Add(zip, "presets/first.fxp", "first preset data");
    Add(zip, "images/cover.png", std::string("\x89PNG\r\n\x1a\n\0\0binary", 16));
    Add(zip, "empty.txt", "");
    for (ZipFile::DirectoryEntry& entry : zip.mEntries)
    {
        entry.mModificationTime = 0x6000;
        entry.mModificationDate = 0x5A21;
    }
    if (keep)
        *keep = zip;
    return Written(zip);
}

void Put16(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

/** Parses `bytes`; the CException's message, or "" when it parsed. */
std::string ParseError(const std::string& bytes, ZipFile* out = nullptr)
{
    std::stringstream in(bytes);
    ZipFile zip;
    try
    {
        zip.Parse(in);
    }
    catch (const CException& e)
    {
        return e.what();
    }
    if (out)
        *out = zip;
    return {};
}

/** A stream buffer that claims an enormous size but holds nothing. */
class HugeBuffer : public std::streambuf
{
protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        return dir == std::ios_base::end ? pos_type(off_type(5) * 1024 * 1024 * 1024 + offset) : pos_type(offset);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode) override { return position; }
};

} // namespace

TEST_F(ZipFileTest, AddFileFillsTheEntry)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a.txt", "hello"));
    ASSERT_TRUE(Add(zip, "b/empty", ""));
    ASSERT_EQ(zip.mEntries.size(), 2u);

    const ZipFile::DirectoryEntry& a = zip.mEntries[0];
    EXPECT_EQ(a.mFileName, "a.txt");
    EXPECT_EQ(a.mCrc32, 0x3610A686u);
    EXPECT_EQ(a.mCompressedSize, 5u);
    EXPECT_EQ(a.mUncompressedSize, 5u);
    EXPECT_EQ(a.mLocalHeaderOffset, 0u);
    EXPECT_EQ(a.mCompressionMethod, 0);
    EXPECT_EQ(a.mVersionMadeBy, 0);
    EXPECT_EQ(a.mFlags, 0);
    EXPECT_NE(a.mModificationDate, 0) << "stamped with today's date";
    EXPECT_LE(a.mModificationTime >> 11, 23);
    EXPECT_LE((a.mModificationDate >> 5) & 0xF, 12);

    const ZipFile::DirectoryEntry& empty = zip.mEntries[1];
    EXPECT_EQ(empty.mCrc32, 0u);
    EXPECT_EQ(empty.mCompressedSize, 0u);
    EXPECT_EQ(empty.mLocalHeaderOffset, 30u + 5u + 5u);
    EXPECT_EQ(zip.mFiles.at("b/empty"), "");
}

TEST_F(ZipFileTest, DuplicateNameIsRefusedAndKeepsTheFirstData)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "same", "first"));
    EXPECT_FALSE(Add(zip, "same", "second"));
    EXPECT_EQ(zip.mFiles.at("same"), "first");
    EXPECT_EQ(zip.mEntries.size(), 1u);
    EXPECT_TRUE(Logged("This file same is already in the ZipFile"));
}

TEST_F(ZipFileTest, InconsistentArchiveRefusesNewFilesAndStaysUnchanged)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "kept", "data"));
    zip.mFiles.erase("kept");
    EXPECT_FALSE(Add(zip, "new", "more"));
    EXPECT_TRUE(Logged("This file kept is in the directories entry but not in the data map"));
    EXPECT_EQ(zip.mFiles.count("new"), 0u) << "a refused file leaves nothing behind";
    EXPECT_EQ(zip.mEntries.size(), 1u);
}

TEST_F(ZipFileTest, FormatLimitsAreRefusedBeforeAnythingIsStored)
{
    ZipFile zip;
    std::istream huge(new HugeBuffer);
    EXPECT_FALSE(zip.AddFile("huge", huge)) << "5 GiB does not fit in the 32-bit size fields";
    delete huge.rdbuf();
    EXPECT_TRUE(zip.mFiles.empty());
    EXPECT_FALSE(Add(zip, std::string(70000, 'n'), "x")) << "names have a 16-bit length";

    ZipFile full;
    for (size_t i = 0; i < ZipFile::kMaxEntries; ++i)
    {
        ZipFile::DirectoryEntry entry;
        entry.mFileName = std::to_string(i);
        full.mFiles[entry.mFileName];
        full.mEntries.push_back(entry);
    }
    EXPECT_FALSE(Add(full, "one too many", "x"));
    EXPECT_EQ(full.mEntries.size(), ZipFile::kMaxEntries);
    EXPECT_NO_THROW(Written(full));

    ZipFile::DirectoryEntry extra;
    extra.mFileName = "extra";
    full.mFiles["extra"];
    full.mEntries.push_back(extra);
    std::stringstream out;
    EXPECT_THROW(full.Write(out), CException);
    EXPECT_TRUE(out.str().empty()) << "nothing is written for a refused archive";
}

TEST_F(ZipFileTest, EmptyArchiveIsTheEndRecordAlone)
{
    const std::string bytes = Written(ZipFile());
    const std::string expected("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
    EXPECT_EQ(bytes, expected);

    ZipFile parsed;
    EXPECT_EQ(ParseError(bytes, &parsed), "");
    EXPECT_TRUE(parsed.mEntries.empty());
    EXPECT_TRUE(Logged("there is no data in this zip, or it is corrupted"));
}

TEST_F(ZipFileTest, WritesTheExactLayout)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a.txt", "hello"));
    zip.mEntries[0].mModificationTime = 0x1234;
    zip.mEntries[0].mModificationDate = 0x5678;
    std::ostringstream out;
    out << zip;
    const std::string expected = std::string("PK\x03\x04"
                                             "\0\0"
                                             "\0\0"
                                             "\0\0"
                                             "\x34\x12"
                                             "\x78\x56"
                                             "\x86\xA6\x10\x36"
                                             "\x05\0\0\0"
                                             "\x05\0\0\0"
                                             "\x05\0"
                                             "\0\0"
                                             "a.txt"
                                             "hello"
                                             "PK\x01\x02"
                                             "\0\0"
                                             "\0\0"
                                             "\0\0"
                                             "\0\0"
                                             "\x34\x12"
                                             "\x78\x56"
                                             "\x86\xA6\x10\x36"
                                             "\x05\0\0\0"
                                             "\x05\0\0\0"
                                             "\x05\0"
                                             "\0\0"
                                             "\0\0"
                                             "\0\0"
                                             "\0\0"
                                             "\0\0\0\0"
                                             "\0\0\0\0"
                                             "a.txt"
                                             "PK\x05\x06"
                                             "\0\0"
                                             "\0\0"
                                             "\x01\0"
                                             "\x01\0"
                                             "\x33\0\0\0"
                                             "\x28\0\0\0"
                                             "\0\0",
                                             40 + 51 + 22);
    EXPECT_EQ(out.str(), expected);
}

TEST_F(ZipFileTest, WriteRefusesEntriesWithoutMatchingData)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a", "data"));
    zip.mFiles["a"] = "changed size";
    EXPECT_THROW(Written(zip), CException);

    zip.mFiles.erase("a");
    try
    {
        Written(zip);
        FAIL() << "no exception";
    }
    catch (const CException& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("ZipFile is corrupted, a directory entry does not exist in datas(", 0),
                  0u);
    }
}

TEST_F(ZipFileTest, RoundTripKeepsNamesDataAndEntries)
{
    ZipFile original;
    const std::string bytes = SampleArchive(&original);
    ZipFile parsed;
    ASSERT_EQ(ParseError(bytes, &parsed), "");
    EXPECT_EQ(parsed.mFiles, original.mFiles);
    ASSERT_EQ(parsed.mEntries.size(), original.mEntries.size());
    for (size_t i = 0; i < parsed.mEntries.size(); ++i)
    {
        const ZipFile::DirectoryEntry& a = parsed.mEntries[i];
        const ZipFile::DirectoryEntry& b = original.mEntries[i];
        EXPECT_EQ(a.mFileName, b.mFileName);
        EXPECT_EQ(a.mCrc32, b.mCrc32);
        EXPECT_EQ(a.mCompressedSize, b.mCompressedSize);
        EXPECT_EQ(a.mUncompressedSize, b.mUncompressedSize);
        EXPECT_EQ(a.mModificationTime, b.mModificationTime);
        EXPECT_EQ(a.mModificationDate, b.mModificationDate);
        EXPECT_EQ(a.mLocalHeaderOffset, b.mLocalHeaderOffset);
        EXPECT_EQ(a.mFlags, b.mFlags);
        EXPECT_EQ(a.mExtraField, b.mExtraField);
        EXPECT_EQ(a.mFileComment, b.mFileComment);
    }
    EXPECT_EQ(Written(parsed), bytes) << "writing the parsed archive gives the same bytes";
}

TEST_F(ZipFileTest, ExtraFieldAndCommentSurviveTheCentralDirectory)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a", "data"));
    zip.mEntries[0].mExtraField = std::string("\x55\x54\x01\0\x07", 5);
    zip.mEntries[0].mFileComment = "a comment";
    ZipFile parsed;
    ASSERT_EQ(ParseError(Written(zip), &parsed), "");
    ASSERT_EQ(parsed.mEntries.size(), 1u);
    EXPECT_EQ(parsed.mEntries[0].mExtraField, zip.mEntries[0].mExtraField);
    EXPECT_EQ(parsed.mEntries[0].mFileComment, "a comment");
    EXPECT_EQ(parsed.mFiles.at("a"), "data");
}

TEST_F(ZipFileTest, WrongDirectoryOffsetIsLoggedAndIgnored)
{
    std::string bytes = SampleArchive();
    Put32(bytes, bytes.size() - 6, 12345);
    ZipFile parsed;
    ASSERT_EQ(ParseError(bytes, &parsed), "");
    EXPECT_EQ(parsed.mFiles.size(), 3u);
    EXPECT_TRUE(Logged("the position of the central directory computed by parsing the file and the one using the end "
                       "central dir are different"));
}

TEST_F(ZipFileTest, LocalHeaderDifferingFromItsEntryFails)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "abc", "xyz"));
    std::string bytes = Written(zip);
    bytes[30] = 'Z'; // the local header's name: "Zbc"
    const std::string message = ParseError(bytes);
    const std::string expected =
        "incorrect local header always <local value>[<directory value>]\n" + std::string(284, ' ') +
        "crc32, compressedsize, uncompressed, compressmethod, filename \n" + std::to_string(0xEB8EBA67u) + "[" +
        std::to_string(0xEB8EBA67u) + "]\n" + "3[3]\n3[3]\n0[0]\nZbc[abc]\n(";
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
    EXPECT_TRUE(Logged("incorrect local header always"));
}

TEST_F(ZipFileTest, MalformedArchivesThrowWithTheirMessage)
{
    const std::string good = SampleArchive();
    const size_t end = good.size() - 22;
    const size_t central = good.rfind(std::string("PK\x01\x02", 4), end);
    ASSERT_NE(central, std::string::npos);
    const size_t firstCentral = good.find(std::string("PK\x01\x02", 4));

    struct Case
    {
        const char* what;
        std::function<void(std::string&)> corrupt;
        std::string messageStart;
    };
    const Case cases[] = {
        { "end record signature", [&](std::string& b) { b[end + 3] = 7; },
          "incorrect file format, signature of end dir central in zip file is " + std::to_string(0x07054b50u) },
        { "this disk", [&](std::string& b) { Put16(b, end + 4, 2); },
          "We dont support more than one disk, this disk id is 2the central dir records start on disk 0" },
        { "directory disk", [&](std::string& b) { Put16(b, end + 6, 1); },
          "We dont support more than one disk, this disk id is 0the central dir records start on disk 1" },
        { "entry counts", [&](std::string& b) { Put16(b, end + 8, 2); },
          "We dont support more than one disk, this disk id is (" },
        { "more entries than headers", [&](std::string& b) { Put16(b, end + 8, 4), Put16(b, end + 10, 4); },
          "incorrect file format, signature of dir central in zip file is " + std::to_string(0x06054b50u) },
        { "local header signature",
          [&](std::string& b) { Put32(b, central + 42, static_cast<uint32_t>(firstCentral)); },
          "incorrect file format, signature of local header in zip file is " + std::to_string(0x02014b50u) },
        { "deflated", [&](std::string& b) { Put16(b, 8, 8); }, "unsupported compression method 8" },
        { "deflated in the directory only", [&](std::string& b) { Put16(b, firstCentral + 10, 8); },
          "unsupported compression method 8" },
        { "encrypted", [&](std::string& b) { Put16(b, 6, 1); }, "unsupported general purpose flags 1" },
        { "data descriptor", [&](std::string& b) { Put16(b, firstCentral + 8, 8); },
          "unsupported general purpose flags 8" },
        { "corrupt data", [&](std::string& b) { b[30 + 17] ^= 0x20; },
          "incorrect crc32 for the file presets/first.fxp" },
        { "sizes disagree", [&](std::string& b) { Put32(b, firstCentral + 24, 99); },
          "incorrect sizes for the stored file" },
        { "size past the end", [&](std::string& b) { Put32(b, 18, 0xFFFFFFF0u), Put32(b, 22, 0xFFFFFFF0u); },
          "truncated zip file" },
        { "directory size past the end",
          [&](std::string& b) { Put32(b, firstCentral + 20, 0xFFFFFF00u), Put32(b, firstCentral + 24, 0xFFFFFF00u); },
          "incorrect local header always" },
        { "local offset past the end", [&](std::string& b) { Put32(b, central + 42, 0x7FFFFFFFu); },
          "truncated zip file" },
        { "name past the end", [&](std::string& b) { Put16(b, central + 28, 0xFFFF); }, "truncated zip file" },
    };
    for (const Case& c : cases)
    {
        std::string bytes = good;
        c.corrupt(bytes);
        const std::string message = ParseError(bytes);
        EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << c.what << ": " << message;
    }
}

TEST_F(ZipFileTest, EveryTruncationFailsInsteadOfLooping)
{
    const std::string good = SampleArchive();
    for (size_t length = 0; length < good.size(); ++length)
    {
        const std::string message = ParseError(good.substr(0, length));
        if (length < 4)
            EXPECT_EQ(message, "") << length << ": too short to be an archive, only a warning";
        else
            EXPECT_FALSE(message.empty()) << length;
    }
}

TEST_F(ZipFileTest, EntriesSharingTheirDataAreRefusedBeforeTheirDataIsRead)
{
    // One stored member, then its central directory header repeated: every entry names the same
    // local header and data. Read naively, a small archive checksums its data once per entry.
    ZipFile one;
    Add(one, "a", std::string(1000, 'x'));
    const std::string single = Written(one);
    const size_t central = single.find(std::string("PK\x01\x02", 4));
    const size_t end = single.size() - 22;
    const std::string header = single.substr(central, end - central);

    struct Case
    {
        const char* what;
        uint16_t copies;
        std::string messageStart;
    };
    const Case cases[] = {
        { "one entry", 1, "" },
        { "two entries, one header", 2, "ZipFile is corrupted, its entries overlap: the members up to a take 2062 bytes" },
        { "thousands of entries, one header", 5000, "ZipFile is corrupted, its entries overlap" },
    };
    for (const Case& c : cases)
    {
        std::string bytes = single.substr(0, central);
        for (uint16_t i = 0; i < c.copies; ++i)
            bytes += header;
        std::string record = single.substr(end);
        Put16(record, 8, c.copies);
        Put16(record, 10, c.copies);
        Put32(record, 12, static_cast<uint32_t>(header.size() * c.copies));
        bytes += record;
        ZipFile parsed;
        const std::string message = ParseError(bytes, &parsed);
        if (c.messageStart.empty())
        {
            EXPECT_EQ(message, "") << c.what;
            EXPECT_EQ(parsed.mFiles.size(), 1u) << c.what;
        }
        else
        {
            EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << c.what << ": " << message;
            EXPECT_TRUE(Logged("its entries overlap")) << c.what;
        }
    }
}
