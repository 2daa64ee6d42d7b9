// The adapters from signals of kind e_void_int_int to slots of every kind (numeric and void signals).
#include "DeclarativeUI/SignalAdapter.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

HALVORN_DUI_INSTANTIATE_ADAPTERS_FROM(e_void_int_int)

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
