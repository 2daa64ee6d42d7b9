// The adapters from signals of kind e_void_double_double to slots of every kind (numeric and void signals).
#include "DeclarativeUI/SignalAdapter.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

HALVORN_DUI_INSTANTIATE_ADAPTERS_FROM(e_void_double_double)

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
