#include "Utils/FileComparison.h"

#include <Poco/DigestStream.h>
#include <Poco/MD5Engine.h>

#include <filesystem>
#include <fstream>

namespace Halvorn
{

namespace
{
constexpr std::streamsize kBlockSize = 8192;
}

std::string ComputeStreamMD5(std::istream& input)
{
    Poco::MD5Engine engine;
    Poco::DigestOutputStream digestStream(engine);
    char block[kBlockSize];
    for (;;)
    {
        input.read(block, kBlockSize);
        const std::streamsize got = input.gcount();
        if (got <= 0)
            break;
        digestStream.write(block, got);
        // The short last block is fed before the end of the stream stops the loop.
        if (!input || !digestStream)
            break;
    }
    digestStream.flush();

    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : engine.digest())
    {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

bool CompareFileContents(const std::string& path, std::istream& input, uint64_t expectedSize)
{
    // Throws for a missing path or anything that is not a regular file.
    if (std::filesystem::file_size(path) != expectedSize)
        return false;
    std::ifstream file(path, std::ios::binary);
    // An unopenable file would otherwise read as empty and match every empty stream.
    if (!file.is_open())
        return false;
    return ComputeStreamMD5(file) == ComputeStreamMD5(input);
}

} // namespace Halvorn
