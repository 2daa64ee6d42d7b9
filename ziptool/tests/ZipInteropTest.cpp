// Archives exchanged with the standard tools: what we write must open elsewhere, and what the
// "zip" tool stores must open here.
#include "ZipFile.h"

#include "CException.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Halvorn;
using Testing::MakeTempFolder;
using Testing::ReadTextFile;
using Testing::WriteTextFile;

namespace
{

bool HasTool(const std::string& tool)
{
    return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

/** Runs `command` in `folder` through the shell; true when it exits with 0. */
bool RunIn(const std::string& folder, const std::string& command)
{
    return std::system(("cd '" + folder + "' && " + command).c_str()) == 0;
}

ZipFile ParseFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    ZipFile zip;
    zip.Parse(in);
    return zip;
}

/** Files of every kind our exports hold: text, binary with zero bytes, empty, in folders. */
const std::map<std::string, std::string>& SampleFiles()
{
    static const std::map<std::string, std::string> files = {
        { "bank.xml", "<bank name=\"Factory\">\n  <preset index=\"1\"/>\n</bank>\n" },
        { "images/cover.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18) },
        { "presets/empty.fxp", "" },
        { "presets/long name with spaces.fxp", std::string(70000, 'x') + "end" },
    };
    return files;
}

} // namespace

TEST(ZipInteropTest, OurArchivePassesUnzipAndReadsBackInPython)
{
    if (!HasTool("unzip") || !HasTool("python3"))
        GTEST_SKIP() << "unzip or python3 missing (scripts/setup-deps.sh installs unzip)";
    const std::string folder = MakeTempFolder("zipout");
    ZipFile zip;
    for (const auto& [name, data] : SampleFiles())
    {
        std::stringstream stream(data);
        ASSERT_TRUE(zip.AddFile(name, stream)) << name;
    }
    {
        std::ofstream out(folder + "/bank.zip", std::ios::binary);
        zip.Write(out);
        ASSERT_TRUE(out.good());
    }

    EXPECT_TRUE(RunIn(folder, "unzip -tq bank.zip > unzip.log 2>&1")) << ReadTextFile(folder + "/unzip.log");

    // Python's reader checks the CRC of every member while reading it; it writes each member's
    // name and content as hex, one per line.
    WriteTextFile(folder + "/dump.py", "import sys, zipfile\n"
                                       "with zipfile.ZipFile(sys.argv[1]) as z, open(sys.argv[2], 'w') as out:\n"
                                       "    assert z.testzip() is None\n"
                                       "    for info in z.infolist():\n"
                                       "        assert info.compress_type == zipfile.ZIP_STORED\n"
                                       "        out.write(info.filename + '\\t' + z.read(info).hex() + '\\n')\n");
    ASSERT_TRUE(RunIn(folder, "python3 dump.py bank.zip dump.txt > python.log 2>&1"))
        << ReadTextFile(folder + "/python.log");

    std::istringstream dump(ReadTextFile(folder + "/dump.txt"));
    std::map<std::string, std::string> read;
    std::string line;
    while (std::getline(dump, line))
    {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        std::string bytes;
        for (size_t i = tab + 1; i + 1 < line.size(); i += 2)
            bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        read[line.substr(0, tab)] = bytes;
    }
    EXPECT_EQ(read, SampleFiles());
}

TEST(ZipInteropTest, StoredArchivesOfTheZipToolAndPythonParse)
{
    if (!HasTool("zip") || !HasTool("python3"))
        GTEST_SKIP() << "zip or python3 missing (scripts/setup-deps.sh installs zip)";
    const std::string folder = MakeTempFolder("zipin");
    const std::string content = folder + "/content";
    ASSERT_EQ(std::system(("mkdir -p '" + content + "/images' '" + content + "/presets'").c_str()), 0);
    for (const auto& [name, data] : SampleFiles())
        WriteTextFile(content + "/" + name, data);

    // "zip" adds extra fields (time stamps, owner ids) to its headers; -X leaves them out.
    ASSERT_TRUE(RunIn(content, "zip -0 -q -r ../tool.zip . > /dev/null 2>&1"));
    ASSERT_TRUE(RunIn(content, "zip -0 -q -X -r ../plain.zip . > /dev/null 2>&1"));
    WriteTextFile(folder + "/make.py", "import os, sys, zipfile\n"
                                       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                                       "    for root, dirs, files in os.walk('content'):\n"
                                       "        for f in sorted(files):\n"
                                       "            p = os.path.join(root, f)\n"
                                       "            z.write(p, os.path.relpath(p, 'content'))\n");
    ASSERT_TRUE(RunIn(folder, "python3 make.py python.zip > /dev/null 2>&1"));

    for (const char* archive : { "tool.zip", "plain.zip", "python.zip" })
    {
        ZipFile zip;
        ASSERT_NO_THROW(zip = ParseFile(folder + "/" + archive)) << archive;
        for (const auto& [name, data] : SampleFiles())
        {
            ASSERT_EQ(zip.mFiles.count(name), 1u) << archive << ": " << name;
            EXPECT_EQ(zip.mFiles.at(name), data) << archive << ": " << name;
        }
    }
}

TEST(ZipInteropTest, DeflatedArchiveIsRejected)
{
    if (!HasTool("zip"))
        GTEST_SKIP() << "zip missing (scripts/setup-deps.sh installs zip)";
    const std::string folder = MakeTempFolder("zipdeflate");
    WriteTextFile(folder + "/text.txt", std::string(10000, 'a'));
    ASSERT_TRUE(RunIn(folder, "zip -9 -q deflated.zip text.txt > /dev/null 2>&1"));
    try
    {
        ParseFile(folder + "/deflated.zip");
        FAIL() << "a deflated archive parsed";
    }
    catch (const CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("unsupported compression method 8"), std::string::npos) << e.what();
    }
}
