#pragma once

#include "PluginClassDefinition.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * The VST3 plug-in factory of a module: lists its classes with their information for
 * IPluginFactory, IPluginFactory2 and IPluginFactory3 (Unicode), and creates their objects.
 * One factory per process is shared by every caller of GetPluginFactory (AcquireShared); it lives
 * until the hosts release their last reference. Any thread; classes are registered before the
 * factory is handed out.
 */
class PluginFactory : public Steinberg::IPluginFactory3
{
public:
    /** A factory with one reference and no class. */
    explicit PluginFactory(const ModuleFactoryDefinition& definition);

    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    /**
     * The process-wide factory with one more reference for the caller: the existing one, or a new
     * one built from `definition` with all its classes registered. Any thread.
     */
    static PluginFactory* AcquireShared(const ModuleFactoryDefinition& definition);

    /** Adds a class at the end of the list; false (and the class left out) when memory runs out. Before handing the
     * factory out. */
    bool RegisterClass(const PluginClassDefinition& definition);

    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    /**
     * Creates an object of class `cid` and answers its `iid` view with one reference; the
     * creation reference is released. Null and kNoInterface for an unknown class or interface.
     */
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;

    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;

    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    virtual ~PluginFactory();

    /** addRef unless the count already reached zero (the factory is being destroyed). */
    bool TryAddRef();
    const PluginClassDefinition* FindClass(Steinberg::int32 index) const;

    Steinberg::PFactoryInfo mFactoryInfo;
    std::vector<PluginClassDefinition> mClasses;
    std::atomic<int32_t> mRefCount { 1 };
};

} // namespace Halvorn::WrapperLib
