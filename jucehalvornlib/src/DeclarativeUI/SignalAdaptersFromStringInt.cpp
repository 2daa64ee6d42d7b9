// The adapters from signals of kind e_void_string_int to slots of every kind (text signals).
#include "DeclarativeUI/SignalAdapter.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

HALVORN_DUI_INSTANTIATE_ADAPTERS_FROM(e_void_string_int)

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
