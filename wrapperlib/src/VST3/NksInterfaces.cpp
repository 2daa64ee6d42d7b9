#include "NksInterfaces.h"

namespace nks
{

DEF_CLASS_IID(INKSHost)
DEF_CLASS_IID(INKS1Plugin)
DEF_CLASS_IID(INKSMetadataPlugin)

} // namespace nks
