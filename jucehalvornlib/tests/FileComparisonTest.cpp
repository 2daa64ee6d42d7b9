#include "Utils/FileComparison.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace Halvorn;
using namespace Halvorn::Testing;

namespace
{
std::string Md5Of(const std::string& bytes)
{
    std::istringstream stream(bytes);
    return ComputeStreamMD5(stream);
}

/** Deterministic bytes of every value. */
std::string Bytes(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

void WriteBinary(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/** The first word md5sum prints for `path`. */
std::string Md5sum(const std::string& path)
{
    FILE* pipe = popen(("md5sum '" + path + "'").c_str(), "r");
    if (pipe == nullptr)
        return "md5sum failed";
    char digest[33] = {};
    const size_t read = fread(digest, 1, 32, pipe);
    pclose(pipe);
    return std::string(digest, read);
}
} // namespace

TEST(FileComparison, Rfc1321Vectors)
{
    const struct
    {
        std::string text;
        const char* digest;
    } vectors[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "57edf4a22be3c955ac49da2e2107b67a" },
    };
    for (const auto& v : vectors)
        EXPECT_EQ(Md5Of(v.text), v.digest) << v.text;
}

TEST(FileComparison, AgreesWithMd5sumAcrossBlockSizes)
{
    const std::string folder = MakeTempFolder("md5");
    for (const size_t size : { size_t(1), size_t(8191), size_t(8192), size_t(8193), size_t(16384), size_t(50000) })
    {
        SCOPED_TRACE(size);
        const std::string path = folder + "/data" + std::to_string(size);
        const std::string bytes = Bytes(size);
        WriteBinary(path, bytes);
        std::ifstream file(path, std::ios::binary);
        EXPECT_EQ(ComputeStreamMD5(file), Md5sum(path));
        EXPECT_EQ(Md5Of(bytes), Md5sum(path));
    }
}

TEST(FileComparison, ReadsFromTheCurrentPosition)
{
    std::istringstream stream("xxabc");
    stream.seekg(2);
    EXPECT_EQ(ComputeStreamMD5(stream), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FileComparison, CompareFileContents)
{
    const std::string folder = MakeTempFolder("compare");
    const std::string bytes = Bytes(20000);
    WriteBinary(folder + "/same", bytes);
    WriteBinary(folder + "/empty", "");
    std::string changed = bytes;
    changed[12345] ^= 1;
    WriteBinary(folder + "/changed", changed);

    const auto compare = [&](const char* file, const std::string& content, uint64_t size, std::streamoff skip = 0)
    {
        std::istringstream stream(content);
        stream.seekg(skip);
        return CompareFileContents(folder + "/" + file, stream, size);
    };
    EXPECT_TRUE(compare("same", bytes, bytes.size()));
    EXPECT_TRUE(compare("empty", "", 0));
    EXPECT_FALSE(compare("changed", bytes, bytes.size()));
    EXPECT_FALSE(compare("same", bytes, bytes.size() + 1)) << "another size is enough";
    EXPECT_FALSE(compare("empty", "", 1));
    // Only the stream's remainder counts; the expected size is the file's.
    EXPECT_TRUE(compare("same", "head" + bytes, bytes.size(), 4));
    EXPECT_FALSE(compare("same", bytes, bytes.size(), 4));

    std::istringstream stream(bytes);
    EXPECT_THROW(CompareFileContents(folder + "/missing", stream, 0), std::filesystem::filesystem_error);
    EXPECT_THROW(CompareFileContents(folder, stream, 0), std::filesystem::filesystem_error) << "not a regular file";
}

TEST(FileComparison, FileThatCannotBeOpenedNeverMatches)
{
    // An empty file compared with an empty stream, while no file can be opened: it read as empty
    // before and matched.
    const std::string path = MakeTempFolder("unopenable") + "/empty";
    WriteBinary(path, "");
    std::istringstream stream("");

    // Once before the limit: the undefined-behaviour checker verifies a stream's dynamic type the
    // first time it meets it, and that check needs a free descriptor of its own.
    ASSERT_TRUE(std::ifstream(path).is_open());

    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int probe = open("/dev/null", O_RDONLY);
    ASSERT_GE(probe, 0);
    close(probe);
    rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(probe); // every free descriptor is now above the limit
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limited), 0);
    const bool opened = std::ifstream(path).is_open();
    const bool equal = CompareFileContents(path, stream, 0);
    setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_FALSE(opened) << "the descriptor limit did not take";
    EXPECT_FALSE(equal);
}
