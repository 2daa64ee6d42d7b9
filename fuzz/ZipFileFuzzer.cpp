// Feeds arbitrary bytes to the zip reader alone, much faster than through the preset import, and
// checks that an archive it accepts is written back and read again unchanged.

#include "FuzzSupport.h"

#include "CException.h"
#include "ZipFile.h"

#include <cstdlib>
#include <sstream>

using Halvorn::ZipFile;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Halvorn::Fuzzing::ProcessFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ZipFile zip;
    try
    {
        zip.Parse(in);
    }
    catch (const Halvorn::CException&)
    {
        return 0; // logged by the reader; a malformed archive is refused whole
    }

    // What was read can be written: every entry has its data (a name read twice keeps one of them).
    if (zip.mFiles.size() != zip.mEntries.size())
        return 0;
    std::stringstream written;
    zip.Write(written);
    ZipFile again;
    again.Parse(written);
    if (again.mFiles != zip.mFiles || again.mEntries.size() != zip.mEntries.size())
        std::abort();
    return 0;
}
