#include "DeclarativeUI/CatchingSlot.h"

#include "DeclarativeUI/SignalsLog.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

void LogSlotFailure(std::string_view name, std::string_view text)
{
    SignalsLog::Plain("gui", CLog::kError, "Slot ", name, ": ", text);
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
