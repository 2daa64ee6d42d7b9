// The VST2 effect around a VST3 class: creation, start, the dispatcher and the end.
#include "Vst2Wrapper.h"

#include "BaseController.h"
#include "Log.h"
#include "LogMacros.h"
#include "Vst2Constants.h"
#include "Vst2Entry.h"
#include "Vst2ParamRules.h"

#include <cstring>
#include <exception>

namespace Halvorn::WrapperLib::Vst2
{

using namespace Steinberg;

namespace
{
constexpr const char* kCategory = "vst2";

/** The class information of `classId`, the factory's vendor standing in for an empty one. */
bool ReadClassIdentity(IPluginFactory* factory, const TUID classId, ClassIdentity& identity)
{
    PFactoryInfo factoryInfo {};
    factory->getFactoryInfo(&factoryInfo);
    IPluginFactory2* factory2 = nullptr;
    factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));
    bool found = false;
    for (int32 i = 0; i < factory->countClasses() && !found; ++i)
    {
        if (factory2 != nullptr)
        {
            PClassInfo2 info {};
            if (factory2->getClassInfo2(i, &info) != kResultOk || std::memcmp(info.cid, classId, sizeof(TUID)) != 0)
                continue;
            identity.mName = info.name;
            identity.mVendor = info.vendor;
            identity.mVersion = info.version;
            identity.mSubCategories = info.subCategories;
            found = true;
        }
        else
        {
            PClassInfo info {};
            if (factory->getClassInfo(i, &info) != kResultOk || std::memcmp(info.cid, classId, sizeof(TUID)) != 0)
                continue;
            identity.mName = info.name;
            found = true;
        }
    }
    if (factory2 != nullptr)
        factory2->release();
    if (identity.mVendor.empty())
        identity.mVendor = factoryInfo.vendor;
    return found;
}
} // namespace

Wrapper* Wrapper::Create(audioMasterCallback host, IPluginFactory* factory, const TUID classId, int32_t uniqueId)
{
    if (factory == nullptr)
    {
        HLOG_ERROR(kCategory, "no plug-in factory");
        return nullptr;
    }
    ClassIdentity identity;
    if (!ReadClassIdentity(factory, classId, identity))
    {
        HLOG_ERROR(kCategory, "the factory does not list the class to wrap");
        return nullptr;
    }
    FUnknown* object = nullptr;
    if (factory->createInstance(classId, FUnknown::iid, reinterpret_cast<void**>(&object)) != kResultOk ||
        object == nullptr)
    {
        HLOG_ERROR(kCategory, "could not create the class to wrap", HLOG_VAR(identity.mName));
        return nullptr;
    }
    Wrapper* wrapper = CreateFor(host, object, identity, uniqueId);
    object->release();
    return wrapper;
}

Wrapper* Wrapper::CreateFor(audioMasterCallback host, FUnknown* object, const ClassIdentity& identity, int32_t uniqueId)
{
    if (object == nullptr)
        return nullptr;
    auto* wrapper = new Wrapper(host, uniqueId);
    try
    {
        if (wrapper->Start(object, identity))
            return wrapper;
    }
    catch (const std::exception& error)
    {
        HLOG_ERROR(kCategory, "the wrapped class failed to start", HLOG_VAR(error.what()));
    }
    wrapper->Close();
    return nullptr;
}

Wrapper::Wrapper(audioMasterCallback host, int32_t uniqueId) : mHost(host)
{
    mEffect.magic = kEffectMagic;
    mEffect.dispatcher = &DispatchEntry;
    mEffect.process = &ProcessEntry;
    mEffect.setParameter = &SetParameterEntry;
    mEffect.getParameter = &GetParameterEntry;
    mEffect.processReplacing = &ProcessReplacingEntry;
    mEffect.processDoubleReplacing = nullptr;
    mEffect.numPrograms = 1;
    mEffect.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    mEffect.object = this;
    mEffect.uniqueID = uniqueId;
    mContext = new HostContext(this);
}

Wrapper::~Wrapper()
{
    if (mContext != nullptr)
        mContext->release();
}

bool Wrapper::Start(FUnknown* object, const ClassIdentity& identity)
{
    mIdentity = identity;
    mEffect.version = Vst2VersionNumber(identity.mVersion);
    if (identity.mSubCategories.find("Instrument") != std::string::npos)
        mEffect.flags |= effFlagsIsSynth;

    if (object->queryInterface(Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent)) != kResultOk ||
        object->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor)) != kResultOk)
    {
        HLOG_ERROR(kCategory, "the class to wrap is no audio component", HLOG_VAR(identity.mName));
        return false;
    }
    if (mComponent->initialize(static_cast<Vst::IHostApplication*>(mContext)) != kResultOk)
    {
        HLOG_ERROR(kCategory, "the class to wrap refused to initialise", HLOG_VAR(identity.mName));
        return false;
    }
    mInitialized = true;
    // Our classes are their own edit controller; a class without one runs without parameters.
    mComponent->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
    if (mController != nullptr)
    {
        mController->setComponentHandler(static_cast<Vst::IComponentHandler*>(mContext));
        mController->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mMidiMapping));
        if (auto* base = dynamic_cast<BaseController*>(mController))
        {
            mNotifier = &base->GetNksHostNotifier();
            mNotifier->SetVst2Link(this);
        }
    }

    ReadParameters();
    ReadBuses();
    ReadMidiMapping();
    mFeed = std::make_unique<ControllerFeed>();
    StartFeeder();
    if (mController != nullptr)
        InstallEditorByRule();
    AskHostProduct();
    return true;
}

void Wrapper::AskHostProduct()
{
    if (mHost == nullptr)
        return;
    char product[kProductBytes + 1] = {};
    if (mHost(&mEffect, audioMasterGetProductString, 0, 0, product, 0.0f) != 0)
    {
        product[kProductBytes] = '\0';
        mHostProduct = product;
    }
}

void Wrapper::Close()
{
    StopFeeder();
    EditClose();
    if (mActive)
        SetMainsOn(false);
    if (mNotifier != nullptr)
        mNotifier->SetVst2Link(nullptr);
    mNotifier = nullptr;
    // The wrapped class may call back while it ends; from here on those calls reach nobody.
    mContext->Detach();
    if (mController != nullptr)
        mController->setComponentHandler(nullptr);
    if (mInitialized)
        mComponent->terminate();
    if (mMidiMapping != nullptr)
        mMidiMapping->release();
    if (mController != nullptr)
        mController->release();
    if (mProcessor != nullptr)
        mProcessor->release();
    if (mComponent != nullptr)
        mComponent->release();
    mMidiMapping = nullptr;
    mController = nullptr;
    mProcessor = nullptr;
    mComponent = nullptr;
    delete this;
}

bool Wrapper::EffectHasEditor() const
{
    return (mEffect.flags & effFlagsHasEditor) != 0;
}

intptr_t Wrapper::HostCanDo(const char* text)
{
    if (mHost == nullptr || text == nullptr)
        return 0;
    return mHost(&mEffect, audioMasterCanDo, 0, 0, const_cast<char*>(text), 0.0f);
}

intptr_t Wrapper::CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (mHost == nullptr)
        return 0;
    return mHost(&mEffect, opcode, index, value, ptr, opt);
}

intptr_t Wrapper::CanDo(const char* text) const
{
    if (text == nullptr)
        return 0;
    const std::string_view query(text);
    if (query == "receiveVstEvents" || query == "receiveVstMidiEvent")
        return 1;
    if (query == kNksCallbacksCanDo)
        return mNotifier != nullptr ? 1 : 0;
    return 0;
}

intptr_t Wrapper::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // Changes the audio thread made reach the controller before the host looks at it (a host that
    // runs everything on one thread saves its chunk right after its last setParameter). Requests
    // of the audio thread other than its events are not expected; the ring is empty then anyway
    // unless that thread itself set values.
    if (opcode != effProcessEvents)
        FeedController();
    switch (opcode)
    {
    case effOpen:
        return 0;
    case effSetProgram:
        return 0;
    case effGetProgram:
        return 0;
    case effGetProgramName:
    case effGetProgramNameIndexed:
        if (opcode == effGetProgramNameIndexed && index != 0)
            return 0;
        CopyToHostBuffer("Default", static_cast<char*>(ptr), kProgramNameBytes);
        return 1;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        return DispatchParameterText(opcode, index, static_cast<char*>(ptr));
    case effSetSampleRate:
        if (opt > 0.0f)
            mSampleRate = opt;
        return 0;
    case effSetBlockSize:
        if (value > 0 && value <= (1 << 20))
            mMaxBlock = static_cast<int32_t>(value);
        return 0;
    case effMainsChanged:
        SetMainsOn(value != 0);
        return 0;
    case effEditGetRect:
        return EditGetRect(static_cast<ERect**>(ptr));
    case effEditOpen:
        return EditOpen(ptr);
    case effEditClose:
        EditClose();
        return 0;
    case effEditIdle:
        return 0;
    case effIdentify:
        return CCONST('N', 'v', 'E', 'f');
    case effGetChunk:
        return GetChunk(static_cast<void**>(ptr));
    case effSetChunk:
        return SetChunk(ptr, value);
    case effProcessEvents:
        return ProcessEvents(static_cast<const VstEvents*>(ptr));
    case effCanBeAutomated:
    {
        const ParamSlot* slot = ExportedSlot(index);
        return slot != nullptr && (slot->mInfo.flags & Vst::ParameterInfo::kCanAutomate) != 0 ? 1 : 0;
    }
    case effString2Parameter:
        return StringToParameter(index, static_cast<const char*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return (mEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategEffect;
    case effGetEffectName:
        CopyToHostBuffer(mIdentity.mName, static_cast<char*>(ptr), kNameBytes);
        return 1;
    case effGetVendorString:
        CopyToHostBuffer(mIdentity.mVendor, static_cast<char*>(ptr), kNameBytes);
        return 1;
    case effGetProductString:
        CopyToHostBuffer(mIdentity.mName, static_cast<char*>(ptr), kNameBytes);
        return 1;
    case effGetVendorVersion:
        return mEffect.version;
    case effVendorSpecific:
        // Requests the wrapper does not answer itself go to the NKS notifier of our controllers.
        if (mNotifier != nullptr)
            return mNotifier->HandleVendorRequest(index, static_cast<int64_t>(value), ptr);
        return 0;
    case effCanDo:
        return CanDo(static_cast<const char*>(ptr));
    case effGetVstVersion:
        return kVstVersion;
    case effSetProcessPrecision:
        return value == kVstProcessPrecision32 ? 1 : 0;
    default:
        return 0;
    }
}

intptr_t Wrapper::DispatchEntry(AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt)
{
    auto* wrapper = effect != nullptr ? static_cast<Wrapper*>(effect->object) : nullptr;
    if (wrapper == nullptr)
        return 0;
    if (opcode == effClose)
    {
        wrapper->Close();
        return 1;
    }
    try
    {
        return wrapper->Dispatch(opcode, index, value, ptr, opt);
    }
    catch (const std::exception& error)
    {
        HLOG_ERROR(kCategory, "a host request failed", HLOG_VAR(opcode), HLOG_VAR(error.what()));
    }
    catch (...)
    {
        HLOG_ERROR(kCategory, "a host request failed", HLOG_VAR(opcode));
    }
    return 0;
}

} // namespace Halvorn::WrapperLib::Vst2

namespace Halvorn::WrapperLib
{

void* CreateVst2Effect(Vst2HostCallback host, Steinberg::IPluginFactory* factory, const Steinberg::TUID classId,
                       int32_t uniqueId)
{
    if (host == nullptr)
        return nullptr;
    auto callback = reinterpret_cast<audioMasterCallback>(host);
    if (callback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    Vst2::Wrapper* wrapper = Vst2::Wrapper::Create(callback, factory, classId, uniqueId);
    return wrapper != nullptr ? wrapper->GetEffect() : nullptr;
}

} // namespace Halvorn::WrapperLib
