#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

/** Makes a new object of a class with one reference, or null; `context` is the class's registered context. */
using PluginCreateFunction = Steinberg::FUnknown* (*)(void* context);

/** One class of the module's factory: its class information for every factory version and how to create it. */
struct PluginClassDefinition
{
    Steinberg::TUID mClassId = {};
    Steinberg::int32 mCardinality = Steinberg::PClassInfo::kManyInstances;
    std::string mCategory; ///< e.g. "Audio Module Class"
    std::string mName;
    Steinberg::uint32 mClassFlags = 0;
    std::string mSubCategories; ///< e.g. "Instrument|Synth"
    std::string mVendor;        ///< empty: the factory's vendor applies
    std::string mVersion;       ///< four numbers separated by points
    std::string mSdkVersion;    ///< e.g. "VST 3.7.5"
    PluginCreateFunction mCreate = nullptr;
    void* mContext = nullptr;
};

/** The module's factory: its own information and its classes, in the order the factory lists them. */
struct ModuleFactoryDefinition
{
    std::string mVendor;
    std::string mUrl;
    std::string mEmail;
    Steinberg::int32 mFlags = Steinberg::PFactoryInfo::kUnicode;
    std::vector<PluginClassDefinition> mClasses;
    /** The class a VST2 host gets through VSTPluginMain (index in mClasses); -1: the module has no VST2 entry. */
    Steinberg::int32 mVst2ClassIndex = -1;
    /** The VST2 unique id of that class (four characters, the first in the highest byte). */
    Steinberg::int32 mVst2UniqueId = 0;
};

/**
 * The product's factory definition, built once per process. Defined by the product that links
 * the module entries (one per bundle). Host's main thread.
 */
const ModuleFactoryDefinition& GetModuleFactoryDefinition();

} // namespace Halvorn::WrapperLib
