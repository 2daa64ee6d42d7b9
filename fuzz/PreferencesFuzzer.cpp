// Feeds arbitrary bytes to the preferences reader as the preferences file, then saves what was
// read and reads the saved file again.

#include "FuzzSupport.h"

#include "Params/Preferences.h"

#include <cstdlib>

using Halvorn::WrapperLib::Preferences;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Halvorn::Fuzzing::ProcessFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A resources folder outside the user's data folder, like the installed bundle's: the file
    // then lives in the product's data folder, below XDG_DATA_HOME.
    Preferences preferences;
    preferences.SetFolder((Halvorn::Fuzzing::ProcessFolder() / "bundle" / "Resources").string());
    if (preferences.GetFilePath().empty())
        std::abort();
    Halvorn::Fuzzing::WriteInput(preferences.GetFilePath(), data, size);

    if (preferences.Load())
    {
        const size_t params = preferences.mParamValues.size();
        const size_t blocks = preferences.mDataValues.size();
        const size_t guiValues = preferences.mGuiValues.size();
        const size_t guiStrings = preferences.mGuiStrings.size();
        // What was read must survive its own save: a save that loses entries loses settings.
        if (!preferences.Save() || !preferences.Load())
            std::abort();
        if (preferences.mParamValues.size() != params || preferences.mDataValues.size() != blocks ||
            preferences.mGuiValues.size() != guiValues || preferences.mGuiStrings.size() != guiStrings)
            std::abort();
    }
    return 0;
}
