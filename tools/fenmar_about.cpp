// Prints what the built foundation libraries can do: a logged line, note names, versions, folders.
#include "LogMacros.h"
#include "PathUtils.h"
#include "StringUtils.h"

#include <iostream>

int main()
{
    using namespace Halvorn;
    CLog* log = CLog::GetInstance();
    log->WithConfigLocked([](CLog::Config& config) { config.mLogInRelease = true; });
    log->SetCategoryLevel("init", CLog::kInfo);

    HLOG_INFO("init", "Fenmar V foundation libraries are up", HLOG_VAR(NoteNames[60]));

    const Version version = ParseVersion("1.10.0");
    std::string dataFolder;
    GetStandardFolderPath(kProgramDataFolder, dataFolder);
    std::cout << "Fenmar V " << version.mMajor << "." << version.mMinor << "." << version.mPatch << "\n"
              << "Program data folder: " << dataFolder << "Halvorn/\n"
              << "Note 69 is " << NoteNames[69] << "; 1536 bytes are " << FormatByteSize(1536) << "\n";
    return 0;
}
