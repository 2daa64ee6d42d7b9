// The adapters from signals of kind e_void_string_double to slots of every kind (text signals).
#include "DeclarativeUI/SignalAdapter.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

HALVORN_DUI_INSTANTIATE_ADAPTERS_FROM(e_void_string_double)

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
