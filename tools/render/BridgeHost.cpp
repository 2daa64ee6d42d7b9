#include "BridgeHost.h"

#include "HalvornProcessor/ProcessorDescriptors.h"
#include "Params/ContentLoader.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace Halvorn::Tools
{

using namespace WrapperLib;

namespace
{
/** Reserved kinds the process-data manager asks for. */
constexpr uint32_t kKeyboardNoteKind = 0;
constexpr uint32_t kMidiChannelKind = 5;

const ParamDescriptor& NoDescriptor()
{
    static const ParamDescriptor descriptor;
    return descriptor;
}

/** Replaces the value of `attribute` inside the element text [begin, end); false when absent. */
bool ReplaceAttribute(std::string& text, size_t begin, size_t& end, const std::string& attribute,
                      const std::string& value)
{
    const std::string key = " " + attribute + "=\"";
    const size_t at = text.find(key, begin);
    if (at == std::string::npos || at >= end)
        return false;
    const size_t from = at + key.size();
    const size_t to = text.find('"', from);
    if (to == std::string::npos || to >= end)
        return false;
    text.replace(from, to - from, value);
    end = end - (to - from) + value.size();
    return true;
}
} // namespace

BridgeHost::BridgeHost()
{
    mReserved.fill(-1);
}

BridgeHost::~BridgeHost()
{
    mAudioRunning.store(false, std::memory_order_release);
    // The mixer and the process-data manager use the plug-ins manager's instances: drop them first.
    mMixer.reset();
    mProcessData.reset();
    mPlugInsAdapter.reset();
    mPlugIns.reset();
    if (!mPrivateFolder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPrivateFolder, ignored);
    }
}

bool BridgeHost::WriteDescriptionCopy(const Options& options, std::string& path, std::string& error)
{
    std::ifstream in(options.mDescriptionPath, std::ios::binary);
    if (!in)
    {
        error = "cannot read the description " + options.mDescriptionPath;
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();

    if (!options.mEnginePath.empty())
    {
        // Point the main processor at the chosen engine library (folder + "lib" name ".so").
        const std::filesystem::path engine = std::filesystem::absolute(options.mEnginePath);
        std::string name = engine.stem().string();
        if (name.rfind("lib", 0) == 0)
            name = name.substr(3);
        const size_t begin = text.find("<processor ");
        size_t end = begin == std::string::npos ? begin : text.find('>', begin);
        if (end == std::string::npos || !ReplaceAttribute(text, begin, end, "libpath", engine.parent_path().string()) ||
            !ReplaceAttribute(text, begin, end, "libname", name))
        {
            error = "the description has no processor element with libpath and libname";
            return false;
        }
    }

    // A private copy: the loader reads a path once per process, and the engine reference may differ.
    std::string pattern = (std::filesystem::temp_directory_path() / "fenmar-bridge-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        error = "cannot create a temporary folder";
        return false;
    }
    mPrivateFolder = pattern;
    path = mPrivateFolder + "/" + std::filesystem::path(options.mDescriptionPath).filename().string();
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool BridgeHost::Start(const Options& options, std::string& error)
{
    if (mStarted)
    {
        error = "the host is already started";
        return false;
    }
    if (options.mSampleRate <= 0.0f || options.mMaxBlockSize == 0)
    {
        error = "the sample rate and the block size must be positive";
        return false;
    }
    std::string description;
    if (!WriteDescriptionCopy(options, description, error))
        return false;

    InstrumentParamDescArray::DestroyInstance();
    ProcessorDescriptors::DestroyInstance();
    ContentLoader loader(kInstrumentId, true);
    if (loader.Load(description, "Fenmar Render") == 2)
    {
        error = "the description " + options.mDescriptionPath + " could not be loaded";
        return false;
    }
    const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(kInstrumentId);
    if (set == nullptr)
    {
        error = "the description defines no instrument";
        return false;
    }
    for (const ParamDescriptor& descriptor : set->GetVstParamDescriptors())
        mVstValues.push_back(descriptor.mDefaultValue);
    for (const ParamDescriptor& descriptor : set->GetInternalParamDescriptors())
        mInternalValues.push_back(descriptor.mDefaultValue);
    if (const auto loading = FindParamId("PresetLoading"))
        mReserved[kPresetLoadingEntry] = static_cast<int32_t>(*loading);
    mMidiChannelId = FindParamId("MIDI Channel");
    mKeyboardBaseId = FindParamId("KeyboardNote1");

    mPlugIns = std::make_unique<PlugInsManager>();
    if (!mPlugIns->Init(this, nullptr) || !mPlugIns->LoadPlugInsFactories())
    {
        error = "the engine library could not be loaded";
        return false;
    }
    mPlugInsAdapter = std::make_unique<ProcessDataManagerPlugIns>(*mPlugIns);
    mProcessData = std::make_unique<ProcessDataManager>(ProcessDataManager::TimerStart::kManual);
    mProcessData->SetUp(this, mPlugInsAdapter.get());

    mMixer = std::make_unique<PlugInsMixer>();
    if (!mMixer->Init(mPlugIns.get(), mProcessData.get()))
    {
        error = "the mixer could not be initialised";
        return false;
    }
    mMixer->SetController(this);
    if (const auto cpu = FindParamId("CPU"))
        mMixer->SetLoadParamId(static_cast<int32_t>(*cpu));
    mMixer->SetSampleRate(options.mSampleRate, { options.mMaxBlockSize, false });

    ProcessorSlot& slot = mPlugIns->GetPrimarySlot(0);
    if (!slot.HasInstance() ||
        !mPlugIns->BindVst3AndEngineParameters(slot, false, { kInstrumentId, 0 }))
    {
        error = "the engine parameters could not be bound";
        return false;
    }
    mProcessData->OnSlotProcessorInstalled(0);
    mHostBlock = std::make_unique<HostBlock>(options.mSampleRate);
    // From here on the host "processes": values from the UI go through the queues.
    mAudioRunning.store(true, std::memory_order_release);
    mStarted = true;
    return true;
}

std::optional<uint32_t> BridgeHost::FindParamId(const std::string& name) const
{
    const std::optional<uint32_t> local = InstrumentParamDescArray::GetParamIdFromName(kInstrumentId, name);
    if (!local)
        return std::nullopt;
    return ParamIds::MakeGlobalId(0, *local);
}

ParamValue* BridgeHost::FindValue(uint32_t paramId)
{
    if (ParamIds::GetSlot(paramId) != 0)
        return nullptr;
    const uint32_t local = ParamIds::GetLocalId(paramId);
    std::vector<ParamValue>& values = ParamIds::IsInternal(local) ? mInternalValues : mVstValues;
    const size_t index = ParamIds::GetIndex(paramId);
    return index < values.size() ? &values[index] : nullptr;
}

std::optional<ParamValue> BridgeHost::GetValue(uint32_t paramId)
{
    std::lock_guard lock(mValuesMutex);
    const ParamValue* value = FindValue(paramId);
    return value != nullptr ? std::optional<ParamValue>(*value) : std::nullopt;
}

bool BridgeHost::SetParamValue(uint32_t paramId, float value)
{
    {
        std::lock_guard lock(mValuesMutex);
        ParamValue* stored = FindValue(paramId);
        if (stored == nullptr || !stored->IsFloat())
            return false;
        *stored = ParamValue(value);
    }
    return mProcessData != nullptr && mProcessData->PushParamDataToProcessorFromUIThread(paramId, &value, sizeof value);
}

bool BridgeHost::SetParamData(uint32_t paramId, const void* data, size_t size)
{
    {
        std::lock_guard lock(mValuesMutex);
        ParamValue* stored = FindValue(paramId);
        if (stored == nullptr || stored->IsFloat())
            return false;
        *stored = ParamValue(data, size);
    }
    return mProcessData != nullptr && mProcessData->PushParamDataToProcessorFromUIThread(paramId, data, size);
}

bool BridgeHost::SetParamValueByName(const std::string& name, float value)
{
    const std::optional<uint32_t> id = FindParamId(name);
    return id.has_value() && SetParamValue(*id, value);
}

void BridgeHost::RunTimer()
{
    if (mProcessData != nullptr)
        mProcessData->timerCallback();
}

void BridgeHost::PrepareBlock(uint32_t frames, std::span<const HostNote> notes,
                              std::span<const HostParamChange> changes, float* left, float* right)
{
    mHostBlock->Begin(frames, left, right);
    for (const HostNote& note : notes)
    {
        Steinberg::Vst::Event event {};
        event.sampleOffset = note.mOffset;
        if (note.mOn)
        {
            event.type = Steinberg::Vst::Event::kNoteOnEvent;
            event.noteOn.channel = note.mChannel;
            event.noteOn.pitch = note.mPitch;
            event.noteOn.velocity = note.mVelocity;
            event.noteOn.noteId = -1;
        }
        else
        {
            event.type = Steinberg::Vst::Event::kNoteOffEvent;
            event.noteOff.channel = note.mChannel;
            event.noteOff.pitch = note.mPitch;
            event.noteOff.noteId = -1;
        }
        mHostBlock->AddEvent(event);
    }
    for (const HostParamChange& change : changes)
        mHostBlock->AddParameterPoint(change.mParamId, change.mOffset, change.mValue);
}

bool BridgeHost::ProcessBlock()
{
    const bool ran = mMixer->Process(mHostBlock->Data(), mTransition);
    mHostBlock->Advance();
    return ran;
}

bool BridgeHost::Render(uint32_t frames, std::span<const HostNote> notes, std::span<const HostParamChange> changes,
                        float* left, float* right)
{
    PrepareBlock(frames, notes, changes, left, right);
    return ProcessBlock();
}

void BridgeHost::SetParamValueFromSource(int32_t, uint32_t paramId, ParamValue& value)
{
    std::lock_guard lock(mValuesMutex);
    if (ParamValue* stored = FindValue(paramId))
        *stored = value;
    ++mValuesFromEngine;
}

const ParamDescriptor& BridgeHost::GetParamDescriptor(uint32_t paramId) const
{
    if (ParamIds::GetSlot(paramId) != 0)
        return NoDescriptor();
    const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(kInstrumentId);
    return set != nullptr ? set->GetDescriptor(ParamIds::GetLocalId(paramId)) : NoDescriptor();
}

uint32_t BridgeHost::GetSlotCount() const
{
    return mPlugIns != nullptr ? static_cast<uint32_t>(mPlugIns->GetSlotCount()) : 1;
}

std::optional<uint32_t> BridgeHost::GetReservedParamId(uint32_t kind, uint32_t slot) const
{
    return kind == kKeyboardNoteKind && slot == 0 ? mKeyboardBaseId : std::nullopt;
}

std::optional<uint32_t> BridgeHost::GetReservedInternalParamId(uint32_t kind, uint32_t slot) const
{
    return kind == kMidiChannelKind && slot == 0 ? mMidiChannelId : std::nullopt;
}

void BridgeHost::PublishEngineReadBack()
{
    if (mPlugIns != nullptr)
        mPlugIns->SwapReadBackLists();
}

std::optional<float> BridgeHost::GetCurrentFloatValue(uint32_t paramId, int32_t)
{
    std::lock_guard lock(mValuesMutex);
    const ParamValue* value = FindValue(paramId);
    if (value == nullptr || !value->IsFloat())
        return std::nullopt;
    return value->GetFloat();
}

std::optional<IParametersModifier::DataView> BridgeHost::GetCurrentData(uint32_t paramId)
{
    std::lock_guard lock(mValuesMutex);
    const ParamValue* value = FindValue(paramId);
    if (value == nullptr)
        return std::nullopt;
    return DataView { value->GetData(), static_cast<uint32_t>(value->GetSize()) };
}

std::optional<ParamValue> BridgeHost::GetCurrentValue(uint32_t paramId)
{
    return GetValue(paramId);
}

const IParametersModifier::ReservedParamIds& BridgeHost::GetReservedParamIds(int32_t, uint32_t slot)
{
    static const ReservedParamIds kNone = []
    {
        ReservedParamIds ids {};
        ids.fill(-1);
        return ids;
    }();
    return slot == 0 ? mReserved : kNone;
}

} // namespace Halvorn::Tools
