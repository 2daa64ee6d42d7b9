// The factory of the Fenmar V bundle: the instrument class and the plug-in compatibility class.
#include "FenmarModuleFactory.h"

#include "PluginClassDefinition.h"
#include "controller/FenmarController.h"

#include <cstring>

#ifndef FENMAR_PRODUCT_VERSION
#error "FENMAR_PRODUCT_VERSION must name the product version (four numbers separated by points)"
#endif

namespace Halvorn::Fenmar
{

namespace
{
/** Both classes share everything but their id, category and creation function. */
WrapperLib::PluginClassDefinition MakeClass(const Steinberg::TUID classId, const char* category,
                                            WrapperLib::PluginCreateFunction create, void* context)
{
    WrapperLib::PluginClassDefinition definition;
    std::memcpy(definition.mClassId, classId, sizeof(Steinberg::TUID));
    definition.mCardinality = Steinberg::PClassInfo::kManyInstances;
    definition.mCategory = category;
    definition.mName = kPluginName;
    definition.mClassFlags = 0;
    definition.mSubCategories = "Instrument|Synth";
    definition.mVendor = "";
    definition.mVersion = FENMAR_PRODUCT_VERSION;
    definition.mSdkVersion = "VST 3.7.5";
    definition.mCreate = create;
    definition.mContext = context;
    return definition;
}
} // namespace

const WrapperLib::CompatibilityIdentity& GetCompatibilityIdentity()
{
    static const WrapperLib::CompatibilityIdentity identity = []
    {
        WrapperLib::CompatibilityIdentity value {};
        std::memcpy(value.mClassId, kInstrumentClassId, sizeof(Steinberg::TUID));
        value.mVst2UniqueId = kVst2UniqueId;
        value.mPluginName = kPluginName;
        return value;
    }();
    return identity;
}

} // namespace Halvorn::Fenmar

namespace Halvorn::WrapperLib
{

const ModuleFactoryDefinition& GetModuleFactoryDefinition()
{
    static const ModuleFactoryDefinition definition = []
    {
        ModuleFactoryDefinition value;
        value.mVendor = "Halvorn";
        value.mUrl = "https://www.halvorn.com";
        value.mEmail = "mailto:info@halvorn.com";
        // Unicode class information is offered (IPluginFactory3); the flag says so explicitly.
        value.mFlags = Steinberg::PFactoryInfo::kUnicode;
        value.mClasses.push_back(Fenmar::MakeClass(Fenmar::kInstrumentClassId, "Audio Module Class",
                                                   &Fenmar::FenmarController::createInstance, nullptr));
        value.mClasses.push_back(Fenmar::MakeClass(
            Steinberg::IPluginCompatibility_iid, "Plugin Compatibility Class", &PluginCompatibility::CreateInstance,
            const_cast<CompatibilityIdentity*>(&Fenmar::GetCompatibilityIdentity())));
        // VST2 hosts get the instrument class under the id "Fnm1".
        value.mVst2ClassIndex = 0;
        value.mVst2UniqueId = static_cast<Steinberg::int32>(Fenmar::kVst2UniqueId);
        return value;
    }();
    return definition;
}

} // namespace Halvorn::WrapperLib
