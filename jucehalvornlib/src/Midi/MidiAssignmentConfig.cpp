#include "Midi/MidiAssignmentConfig.h"

#include "LogMacros.h"

#include <stdexcept>

namespace Halvorn::JuceHalvornLib
{

namespace
{
/** Reports a failed index check and raises it, whatever the log's own assertion setting says. */
[[noreturn]] void FailIndexCheck(const char* condition, int line, const char* detail)
{
    LogDetail::AssertFailed("internal", condition, __FILE__, line, detail);
    throw std::logic_error(condition);
}
} // namespace

MidiAssignmentConfig::MidiAssignmentConfig()
{
    // Few collisions matter more than memory here: lookups happen for every incoming control.
    mCCAssignments.max_load_factor(1.0f);
    mRPNAssignments.max_load_factor(1.0f);
    mNRPNAssignments.max_load_factor(1.0f);
    mParamIndex.max_load_factor(1.0f);
    Clear();
}

void MidiAssignmentConfig::Clear()
{
    mName.clear();
    mCCAssignments.clear();
    mRPNAssignments.clear();
    mNRPNAssignments.clear();
    mParamIndex.clear();
}

void MidiAssignmentConfig::SetName(const std::string& name)
{
    mName = name.substr(0, kMaxNameLength);
}

int32_t MidiAssignmentConfig::GetControllerIndex(int32_t controller, int32_t channel)
{
    const int32_t inMidiCC = controller;
    if (!(inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel))
        FailIndexCheck("inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel", __LINE__, "out of range CC");
    if (!(channel < MidiAssignmentConfig::kNbChannels))
        FailIndexCheck("channel < MidiAssignmentConfig::kNbChannels", __LINE__, "out of range channel");
    const int64_t wide = int64_t(channel) * kNbControllersPerChannel + inMidiCC;
    const int32_t result = (wide < 0 || wide >= kNbAssignableControllers) ? -1 : int32_t(wide);
    if (!(result >= 0 && result < MidiAssignmentConfig::kNbAssignableControllers))
        FailIndexCheck("result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers", __LINE__,
                       "out of range controller index");
    return result;
}

} // namespace Halvorn::JuceHalvornLib
