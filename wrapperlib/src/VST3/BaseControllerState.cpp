// The host state: the chunk a host saves in its project (getState) and hands back (setState,
// setComponentState), and how a restored record reaches the running instrument on the message
// thread (setStateFromPresetData and the host-state message).
#include "BaseController.h"

#include "BaseControllerMessageListener.h"
#include "HostDetection.h"
#include "HostStateStream.h"
#include "Log.h"
#include "LogMacros.h"
#include "MessageThread.h"
#include "MidiControllerNames.h"
#include "NumberText.h"
#include "Params/VstParam.h"
#include "PathUtils.h"
#include "Preset/NullPresetBrowserController.h"
#include "Preset/PresetArchive.h"
#include "Preset/PresetFiles.h"
#include "Preset/PresetFilesAtomicWrite.h"
#include "Resources.h"
#include "presetmanager/PresetManager.h"

#include <juce_core/juce_core.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Halvorn::WrapperLib
{

using JuceHalvornLib::PresetData;
using Steinberg::IBStream;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;

namespace
{
constexpr const char* kModifiedKey = "__STATE__RESERVED__MODIFIED";
constexpr const char* kLikedKey = "__STATE__RESERVED__LIKED";
constexpr const char* kPlaylistKey = "__STATE__RESERVED__PL";
constexpr const char* kPlaylistUuidKey = "__STATE__RESERVED__PL__UUID";
constexpr const char* kStageViewKey = "__STATE__RESERVED__STAGE_VIEW";
constexpr const char* kMidiConfigKey = "__STATE__RESERVED__MIDICONFIG";
constexpr const char* kStateIdentity = "STATE";
constexpr const char* kNoBrowserMessage = "The preset Browser Controller hasn't been created yet";
/** How long setState waits for the message thread to apply a state before it returns anyway. */
constexpr std::chrono::milliseconds kHostStateApplyWait { 10000 };
constexpr const char* kAuWrapperHostName = "VST3-AU Wrapper";
constexpr int32_t kLikedBrowserMode = 1;
/** How long getState waits for the message thread to build the record. */
constexpr auto kStateBuildWaitLimit = std::chrono::seconds(10);

/** Raises an atomic flag for a scope and lowers it on every way out. */
class ScopedAtomicFlag
{
public:
    explicit ScopedAtomicFlag(std::atomic<bool>& flag) : mFlag(flag) { mFlag.store(true); }
    ~ScopedAtomicFlag() { mFlag.store(false); }
    ScopedAtomicFlag(const ScopedAtomicFlag&) = delete;
    ScopedAtomicFlag& operator=(const ScopedAtomicFlag&) = delete;

private:
    std::atomic<bool>& mFlag;
};

/**
 * The browser's state operations; null without a browser controller. Its entries are then neither
 * saved nor restored, but the sound is: a project must not lose the instrument's sound because
 * the browser was not set up (no GUI description, say).
 */
JuceHalvornLib::IPresetBrowserStateOperations* GetBrowserStateOperations(PresetManager& manager)
{
    if (!manager.HasPresetBrowserController())
    {
        HLOG_ERROR("state", std::string(kNoBrowserMessage) + ": the browser's part of the state is skipped");
        return nullptr;
    }
    return dynamic_cast<JuceHalvornLib::IPresetBrowserStateOperations*>(&manager.GetPresetBrowserController());
}

bool IsOne(const std::map<std::string, std::string>& entries, const char* key)
{
    const auto found = entries.find(key);
    return found != entries.end() && found->second == "1";
}

constexpr std::array<const char*, 6> kTakeoverWords = { "none", "hook", "scale", "legacy_relative", "knob", "global" };

int32_t TakeoverFromWord(const juce::String& word)
{
    for (size_t i = 0; i < kTakeoverWords.size(); ++i)
        if (word == kTakeoverWords[i])
            return static_cast<int32_t>(i);
    return JuceHalvornLib::kMidiTakeoverNone;
}

/** A range end of the configuration text (a fraction) as an integer of 0..`top`. */
int32_t ScaledEnd(const juce::XmlElement& element, const char* name, double fallback, int32_t top)
{
    const double fraction = std::clamp(element.getDoubleAttribute(name, fallback), 0.0, 1.0);
    return static_cast<int32_t>(fraction * top + 0.5);
}

/** Writes the debug copy of a state into the product data folder, replacing an older one. */
void WriteStateDebugFile(const std::string& fileName, std::string_view bytes)
{
    const std::string folder = Resources::GetInstance()->GetProductDataFolder();
    CreateFolders(folder);
    JuceHalvornLib::PresetFilesAtomicWrite writer;
    if (!writer.Write(std::filesystem::path(folder) / fileName, bytes))
        HLOG_ERROR("state", "Error when writing file to stream", HLOG_VAR(fileName), HLOG_VAR(writer.GetError()));
}

bool StateDebugEnabled()
{
    return CLog::GetInstance()->IsEnabled("state", CLog::kDebug);
}

void WriteRecordDebugFile(const std::string& fileName, const PresetData& record)
{
    if (!StateDebugEnabled())
        return;
    std::ostringstream text;
    PresetData copy = record;
    JuceHalvornLib::SavePresetDataToStream(text, copy);
    WriteStateDebugFile(fileName, text.str());
}

/** The rest of the stream (from its position, which is kept) into a debug file. */
void WriteStreamDebugFile(const std::string& fileName, IBStream* stream)
{
    if (!StateDebugEnabled())
        return;
    int64 start = 0;
    int64 end = 0;
    if (stream->tell(&start) != Steinberg::kResultOk || stream->seek(0, IBStream::kIBSeekEnd, &end) != Steinberg::kResultOk)
        return;
    std::string bytes;
    if (end > start && end - start <= std::numeric_limits<int32>::max())
    {
        bytes.resize(static_cast<size_t>(end - start));
        int32 read = 0;
        stream->seek(start, IBStream::kIBSeekSet, nullptr);
        stream->read(bytes.data(), static_cast<int32>(bytes.size()), &read);
        bytes.resize(static_cast<size_t>(std::max<int32>(read, 0)));
    }
    stream->seek(start, IBStream::kIBSeekSet, nullptr);
    if (end == 0)
    {
        HLOG_ERROR("state", "Error when writing file to stream");
        return;
    }
    WriteStateDebugFile(fileName, bytes);
}
} // namespace

// ---- getState ----------------------------------------------------------------------------------

PresetData BaseController::BuildStateRecord()
{
    if (mPresetManager == nullptr)
        throw std::runtime_error("No preset manager: no state to save");
    PresetManager& manager = *mPresetManager;
    manager.CheckPresetParamWrapper();
    JuceHalvornLib::IPresetParamWrapper& wrapper = *manager.GetPresetParamWrapper();
    // The parameters saved in the host state, captured from the live values.
    wrapper.SetStateLoadMode();
    PresetData record = manager.GetCurrentPreset();
    wrapper.RemoveFilteredParams(record, 0, 0);
    for (const uint32_t id : wrapper.GetParamIds(0, 0))
        wrapper.StoreParamInPreset(record, id, 0);

    if (record.id.name.empty() || record.id.packName.empty())
    {
        record.id.name = kStateIdentity;
        record.id.packName = kStateIdentity;
    }
    record.dataParameters[kModifiedKey] = manager.IsCurrentPresetModified() ? "1" : "0";

    JuceHalvornLib::IPresetBrowserStateOperations* browser = GetBrowserStateOperations(manager);
    if (browser != nullptr)
    {
        if (browser->GetBrowserMode() == kLikedBrowserMode && record.id.isFavorite)
            record.dataParameters[kLikedKey] = "1";
        JuceHalvornLib::IPlaylistController& playlists = browser->GetPlaylistController();
        if (const std::string uuid = playlists.GetSelectedEntryUuid(); !uuid.empty())
        {
            record.dataParameters[kPlaylistKey] = playlists.GetCurrentPlaylistName();
            record.dataParameters[kPlaylistUuidKey] = uuid;
        }
        if (browser->IsStageView())
            record.dataParameters[kStageViewKey] = "1";
    }

    if (mHostName != BaseControllerMessageListener::kStandaloneHostName || mMidiConfigFromHostState)
        record.dataParameters[kMidiConfigKey] = GetCurrentMidiConfigText();
    else
        PresetData::RemoveDataParams(record, {}, { kMidiConfigKey });
    return record;
}

tresult PLUGIN_API BaseController::getState(IBStream* state)
{
    CLog::GetInstance()->LogIfEnabled("state", CLog::kDebug, "In : BaseControllerState.cpp [getState]");
    if (state == nullptr)
        return Steinberg::kInvalidArgument;
    try
    {
        // Built where loads run, so that the record never mixes the values of two presets.
        std::optional<PresetData> record;
        if (!MessageThread::HasMessageManager() || MessageThread::IsMessageThread())
        {
            ApplyPendingHostChangesForState();
            record = BuildStateRecord();
        }
        else
        {
            // The build goes ahead of whatever the message thread has queued, and a build that has
            // not started when the wait ends never runs: it may write into this frame.
            std::string error = "the controller is gone";
            const bool ran = MessageThread::RunOnMessageThreadAndWait(
                WhileAlive(
                    [&record, &error](BaseController& controller)
                    {
                        try
                        {
                            controller.ApplyPendingHostChangesForState();
                            record = controller.BuildStateRecord();
                        }
                        catch (const std::exception& e)
                        {
                            error = e.what();
                        }
                    }),
                std::chrono::duration_cast<std::chrono::milliseconds>(kStateBuildWaitLimit),
                MessageThread::WaitPriority::kUrgent);
            if (!ran)
                error = "the message thread did not build the state in time";
            if (!record)
            {
                // A host that gets no chunk saves its project without the instrument's sound: the
                // last state built stands in, with a logged error.
                HLOG_ERROR("state", "The state could not be built now: the last one built is saved instead",
                           HLOG_VAR(error));
                std::lock_guard lock(mHostStateMutex);
                if (!mLastBuiltStateRecord)
                    throw std::runtime_error(error);
                record = *mLastBuiltStateRecord;
            }
        }
        {
            std::lock_guard lock(mHostStateMutex);
            mLastBuiltStateRecord = *record;
        }

        CLog::GetInstance()->LogIfEnabled("state", CLog::kInfo, "[getState] Bank:", record->id.packName,
                                          " Preset:", record->id.name);
        if (!HostStateStream::WriteStateToStream(state, *record))
            return Steinberg::kResultFalse;
        WriteRecordDebugFile("debug_getStateController.bin", *record);
        return Steinberg::kResultOk;
    }
    catch (const std::exception& e)
    {
        HLOG_ERROR("state", "Condition failed  => false", HLOG_VAR(e.what()));
    }
    catch (...)
    {
        HLOG_ERROR("state", "Condition failed  => false");
    }
    return Steinberg::kResultFalse;
}

void BaseController::ApplyPendingHostChangesForState()
{
    // The host saves what it has set and read back: changes still waiting for their drain belong
    // in the state.
    if (mAutomationInbox.IsDrainScheduled())
        DrainHostAutomation();
}

// ---- setState, setComponentState, readState ---------------------------------------------------

tresult BaseController::readState(IBStream* state, PresetData& out)
{
    CLog::GetInstance()->LogIfEnabled("state", CLog::kDebug, "In : BaseControllerState.cpp [readState]");
    JuceHalvornLib::PresetDataId identity;
    {
        std::lock_guard lock(mHostStateMutex);
        identity = mHostStatePresetData.id;
    }
    // A state saved by an older release is upgraded as a preset file of that release would be.
    return HostStateStream::ReadHostState(state, out, identity,
                                          [](PresetData& record) { JuceHalvornLib::UpgradePresetAfterLoad(record); });
}

tresult PLUGIN_API BaseController::setState(IBStream* state)
{
    CLog::GetInstance()->LogIfEnabled("state", CLog::kDebug, "In : BaseControllerState.cpp [setState]");
    if (state == nullptr)
    {
        CLog::GetInstance()->LogIfEnabled("state", CLog::kNotice, "BaseControllerState.cpp [setState] Empty state");
        return Steinberg::kResultOk;
    }
    try
    {
        const int32_t number = ++mSetStateCounter;
        WriteStreamDebugFile("debug_setStateControllerIBStream" + std::to_string(number) + ".bin", state);

        PresetData record;
        const tresult result = readState(state, record);
        CLog::GetInstance()->LogIfEnabled("state", CLog::kInfo, "[setState] Bank:", record.id.packName,
                                          " Preset:", record.id.name);
        if (result != Steinberg::kResultOk)
        {
            CLog::GetInstance()->LogIfEnabled("state", CLog::kWarning, "setState error", result);
            return result == Steinberg::kInvalidArgument ? Steinberg::kResultOk : result;
        }
        WriteRecordDebugFile("debug_setStateController" + std::to_string(number) + ".bin", record);

        {
            std::lock_guard lock(mHostStateMutex);
            if (mComponentStatePresetData.id.fromHostState)
            {
                for (const auto& [name, value] : mComponentStatePresetData.parameters)
                    record.parameters[name] = value;
                mComponentStatePresetData = PresetData();
            }
        }
        DeliverHostState(std::move(record));
        OnHostStateRead();
        return Steinberg::kResultOk;
    }
    catch (const std::exception& e)
    {
        HLOG_ERROR("state", "Condition failed  => false", HLOG_VAR(e.what()));
    }
    catch (...)
    {
        HLOG_ERROR("state", "Condition failed  => false");
    }
    return Steinberg::kResultFalse;
}

void BaseController::DeliverHostState(PresetData&& record)
{
    if (!MessageThread::HasMessageManager() || MessageThread::IsMessageThread())
    {
        {
            std::lock_guard lock(mHostStateMutex);
            mHostStatePresetData = std::move(record);
        }
        // Host changes still waiting from before the state must not land on top of it.
        mAutomationInbox.DiscardAll();
        PostControllerMessage(BaseControllerMessageListener::eApplyHostState, 2, 0.0f);
        return;
    }
    // The record travels with the task: each state applies what it read, and the host's thread
    // never writes what the message thread reads.
    // The host reads the parameter values back as soon as setState returns (getParamNormalized), so
    // the host's thread waits for the apply on the message thread; on Linux that thread is not the
    // host's, and a queued apply would leave the host showing the values from before the state.
    auto carried = std::make_shared<PresetData>(std::move(record));
    if (!MessageThread::RunOnMessageThreadAndWait(
            WhileAlive(
                [carried](BaseController& controller)
                {
                    {
                        std::lock_guard lock(controller.mHostStateMutex);
                        controller.mHostStatePresetData = std::move(*carried);
                    }
                    controller.mAutomationInbox.DiscardAll();
                    controller.PostControllerMessage(BaseControllerMessageListener::eApplyHostState, 2, 0.0f);
                }),
            kHostStateApplyWait))
    {
        HLOG_ERROR("state", "The host state was not applied before setState returned: the host may show older values");
    }
}

tresult PLUGIN_API BaseController::setComponentState(IBStream* state)
{
    // Only the AU wrapper in that host carries the state through this call; every other host
    // (JUCE's among them) calls it with the component's own chunk, which setState receives too.
    if (mHostName != kAuWrapperHostName || DetectHostApplication() != PluginHostType::kFruityLoops)
        return Steinberg::kResultOk;
    PresetData record;
    const tresult result = readState(state, record);
    if (result == Steinberg::kResultOk)
    {
        std::lock_guard lock(mHostStateMutex);
        mComponentStatePresetData = std::move(record);
    }
    return result;
}

PresetData BaseController::GetHostStatePresetData()
{
    std::lock_guard lock(mHostStateMutex);
    return mHostStatePresetData;
}

// ---- applying a record -------------------------------------------------------------------------

bool BaseController::setStateFromPresetData(PresetData& record, bool consumeReservedEntries)
{
    CLog::GetInstance()->LogIfEnabled("state", CLog::kInfo, "In : BaseControllerState.cpp [setStateFromPresetData]");
    if (mPresetManager == nullptr)
        return false;
    PresetManager& manager = *mPresetManager;
    const ScopedAtomicFlag applying(mApplyingState);
    JuceHalvornLib::IPresetBrowserStateOperations* browser = GetBrowserStateOperations(manager);
    auto& entries = record.dataParameters;

    if (const auto liked = entries.find(kLikedKey); liked != entries.end())
    {
        if (browser != nullptr)
            browser->SetBrowserMode(kLikedBrowserMode, true);
        entries.erase(liked);
    }
    if (const auto playlist = entries.find(kPlaylistKey); playlist != entries.end())
    {
        JuceHalvornLib::IPlaylistController* playlists = browser != nullptr ? &browser->GetPlaylistController() : nullptr;
        if (playlists != nullptr && playlists->PlaylistExists(playlist->second))
        {
            playlists->SetCurrentPlaylist(playlist->second);
            if (const auto uuid = entries.find(kPlaylistUuidKey); uuid != entries.end())
                if (!playlists->SelectPresetByUuid(uuid->second))
                    playlists->SelectSongPreset(0, 0, true);
        }
        entries.erase(kPlaylistKey);
        entries.erase(kPlaylistUuidKey);
    }
    if (const auto stage = entries.find(kStageViewKey); stage != entries.end())
    {
        if (browser != nullptr)
            browser->SetStageView(stage->second == "1");
        entries.erase(stage);
    }
    bool markModified = false;
    if (consumeReservedEntries && IsOne(entries, kModifiedKey) && IsInitialised())
    {
        entries.erase(kModifiedKey);
        markModified = true;
    }

    // The loader only loads named presets: a state saved without a name carries the state identity.
    if (record.id.name.empty() || record.id.packName.empty())
    {
        record.id.name = kStateIdentity;
        record.id.packName = kStateIdentity;
    }
    // A queued preset load must not land over the state afterwards.
    manager.CancelPendingLoad();
    JuceHalvornLib::PresetLoader::PresetToLoadInfo request; // a state names no file
    request.mSlot = 0;
    request.mInstrumentId = static_cast<int32_t>(kInstrumentId);
    request.mNotifyListeners = 1;
    request.mAsync = 0;
    const bool loaded = manager.Load(record, request);

    if (loaded)
    {
        PresetData& current = manager.GetCurrentPreset();
        current.children = record.children;
        current.grandChildren = record.grandChildren;
        if (markModified)
            manager.NotifyCurrentPresetChanged(0);
    }
    CLog::GetInstance()->LogIfEnabled("state", CLog::kInfo, "Out : BaseControllerState.cpp [setStateFromPresetData]");
    return loaded;
}

std::vector<float> BaseController::HostVisibleValues()
{
    std::vector<float> values;
    Steinberg::Vst::ParameterContainer* container = GetSlotData(0).mVstParameters;
    const int32 count = container != nullptr ? container->getParameterCount() : 0;
    values.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32 index = 0; index < count; ++index)
    {
        const VstParam* parameter = ContainerParam(container, static_cast<uint32_t>(index));
        values.push_back(parameter != nullptr ? parameter->GetHostValue() : 0.0f);
    }
    return values;
}

void BaseController::ApplyStoredHostState()
{
    // A host restores the component's chunk and then the controller's, reading the values back in
    // between; both are this state, saved by two getState calls, and differ when something changed
    // the sound between those calls. When nothing moved since the last restore and this one changes
    // values, the host has read what the last one left: it is told to read them again. Any other
    // restore is one the host asked for and reads itself.
    const std::vector<float> before = HostVisibleValues();
    const bool untouchedSinceLastRestore = !mValuesAfterLastRestore.empty() && before == mValuesAfterLastRestore;

    // Applied on a copy: the stored record stays readable by the host's threads meanwhile, and
    // keeps what the apply left of it (the entries it did not consume) for the steps that follow.
    PresetData record = GetHostStatePresetData();
    setStateFromPresetData(record, true);
    {
        std::lock_guard lock(mHostStateMutex);
        mHostStatePresetData = std::move(record);
    }
    mValuesAfterLastRestore = HostVisibleValues();
    if (untouchedSinceLastRestore && mValuesAfterLastRestore != before)
        RestartComponent(Steinberg::Vst::RestartFlags::kParamValuesChanged);
}

std::optional<std::string> BaseController::GetStoredStateDataText(const std::string& key)
{
    std::lock_guard lock(mHostStateMutex);
    const auto found = mHostStatePresetData.dataParameters.find(key);
    if (found == mHostStatePresetData.dataParameters.end())
        return std::nullopt;
    return found->second;
}

const ParamValue* BaseController::GetMidiControllerNameValue()
{
    const std::optional<uint32_t> id = FindInternalParamId("MidiControllerName", 0);
    if (!id)
        return nullptr;
    const BaseParameter* parameter = GetParamById(*id);
    return parameter != nullptr ? &parameter->GetValue() : nullptr;
}

void BaseController::SetMidiControllerFromName(const std::string& name)
{
    if (const std::optional<uint32_t> id = FindInternalParamId("MIDI Controller", 0))
    {
        ForceParamValue(*id, ParamValue(0.0f), kOriginInternal);
        const ItemList* items = GetParamDescriptor(*id).mItemList;
        if (items != nullptr)
            if (const std::optional<float> value =
                    FindMidiControllerItemValue(NormaliseMidiControllerName(name), items->mTexts))
                ForceParamValue(*id, ParamValue(*value), kOriginInternal);
    }
    if (mPresetManager != nullptr)
        if (JuceHalvornLib::IPresetBrowserStateOperations* browser = GetBrowserStateOperations(*mPresetManager))
            browser->SetMidiControllerName(name);
}

// ---- the MIDI configuration in the state -------------------------------------------------------

std::string BaseController::GetCurrentMidiConfigText()
{
    const JuceHalvornLib::MidiAssignmentConfig& config = GetCurrentMidiConfig(false);
    juce::XmlElement root("rootnode");
    juce::XmlElement* element = root.createNewChildElement("midiconfig");
    element->setAttribute("name", juce::String::fromUTF8(config.GetName().c_str()));
    element->setAttribute("factory", config.mFactory ? "1" : "0");

    // Sorted by key, so that equal configurations give equal text.
    const auto sorted = [](const auto& map)
    {
        std::vector<int32_t> keys;
        for (const auto& entry : map)
            keys.push_back(entry.first);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    constexpr int32_t perChannel = JuceHalvornLib::MidiAssignmentConfig::kNbControllersPerChannel;
    for (const int32_t key : sorted(config.mCCAssignments))
    {
        const JuceHalvornLib::MidiCCAssignment& cc = config.mCCAssignments.at(key);
        juce::XmlElement* assignment = element->createNewChildElement("assignment");
        assignment->setAttribute("controller", key % perChannel);
        assignment->setAttribute("channel", key / perChannel);
        assignment->setAttribute("paramid", cc.mParamId);
        assignment->setAttribute("min", NumberText::FormatShortest(cc.mMin / 127.0));
        assignment->setAttribute("max", NumberText::FormatShortest(cc.mMax / 127.0));
        assignment->setAttribute("isrelative", cc.mRelative == 1 ? 1 : 0);
        const size_t takeover = static_cast<size_t>(std::clamp<int32_t>(cc.mTakeover, 0, 5));
        assignment->setAttribute("takeover", kTakeoverWords[takeover]);
    }
    constexpr int32_t rpnPerChannel = 16384;
    for (const bool nrpn : { false, true })
    {
        const auto& map = nrpn ? config.mNRPNAssignments : config.mRPNAssignments;
        for (const int32_t key : sorted(map))
        {
            const JuceHalvornLib::MidiRPNAssignment& rpn = map.at(key);
            juce::XmlElement* assignment = element->createNewChildElement("assignment");
            assignment->setAttribute(nrpn ? "nrpn" : "rpn", key % rpnPerChannel);
            assignment->setAttribute("channel", key / rpnPerChannel);
            assignment->setAttribute("paramid", rpn.mParamId);
            assignment->setAttribute("min", NumberText::FormatShortest(rpn.mMin / 16383.0));
            assignment->setAttribute("max", NumberText::FormatShortest(rpn.mMax / 16383.0));
        }
    }
    return root.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

bool BaseController::RestoreMidiConfig(const std::string& text)
{
    const std::unique_ptr<juce::XmlElement> root = juce::parseXML(juce::String::fromUTF8(text.c_str()));
    const juce::XmlElement* element = nullptr;
    if (root != nullptr)
        element = root->hasTagName("midiconfig") ? root.get() : root->getChildByName("midiconfig");
    if (element == nullptr || !element->hasAttribute("name"))
    {
        HLOG_ERROR("state", "The MIDI configuration of the state could not be read: the current one is kept");
        return false;
    }
    JuceHalvornLib::MidiAssignmentConfig config;
    config.SetName(element->getStringAttribute("name").toStdString());
    config.mFactory = element->getIntAttribute("factory") > 0;
    config.mReadOnly = false;
    for (const juce::XmlElement* assignment : element->getChildWithTagNameIterator("assignment"))
    {
        const int32_t channel = assignment->getIntAttribute("channel", -1);
        const int32_t paramId = assignment->getIntAttribute("paramid", -1);
        const int32_t controller = assignment->getIntAttribute("controller", -1);
        if (channel < 0 || channel >= JuceHalvornLib::MidiAssignmentConfig::kNbChannels)
            continue;
        if (controller >= 0 && controller < JuceHalvornLib::MidiAssignmentConfig::kNbControllersPerChannel)
        {
            JuceHalvornLib::MidiCCAssignment cc;
            cc.mParamId = paramId;
            cc.mMin = static_cast<uint8_t>(ScaledEnd(*assignment, "min", 0.0, 127));
            cc.mMax = static_cast<uint8_t>(ScaledEnd(*assignment, "max", 1.0, 127));
            cc.mRelative = assignment->getIntAttribute("isrelative") == 1 ? 1 : 0;
            cc.mTakeover = TakeoverFromWord(assignment->getStringAttribute("takeover", "none"));
            config.mCCAssignments[JuceHalvornLib::MidiAssignmentConfig::GetControllerIndex(controller, channel)] = cc;
            config.mParamIndex.emplace(static_cast<uint32_t>(paramId),
                                       JuceHalvornLib::MidiControllerRef { controller, channel, 0 });
            continue;
        }
        const bool nrpn = assignment->hasAttribute("nrpn");
        const int32_t number = assignment->getIntAttribute(nrpn ? "nrpn" : "rpn", -1);
        if (number < 0 || number >= 16384)
            continue;
        JuceHalvornLib::MidiRPNAssignment rpn;
        rpn.mParamId = paramId;
        rpn.mMin = static_cast<uint16_t>(ScaledEnd(*assignment, "min", 0.0, 16383));
        rpn.mMax = static_cast<uint16_t>(ScaledEnd(*assignment, "max", 1.0, 16383));
        (nrpn ? config.mNRPNAssignments : config.mRPNAssignments)[channel * 16384 + number] = rpn;
        config.mParamIndex.emplace(static_cast<uint32_t>(paramId),
                                   JuceHalvornLib::MidiControllerRef { number, channel, nrpn ? 2 : 1 });
    }
    mCurrentMidiConfigName = config.GetName();
    mCurrentMidiConfig = std::move(config);
    mMidiConfigFromHostState = true;
    ResetTakeoverStates();
    MarkAssignmentsChanged();
    for (JuceHalvornLib::MidiConfigManager::IListener* listener :
         std::vector<JuceHalvornLib::MidiConfigManager::IListener*>(mListeners.begin(), mListeners.end()))
        listener->OnMidiConfigChanged();
    return true;
}

void BaseController::SetCurrentMidiConfigName(const std::string& name)
{
    const auto found = std::find_if(mMidiConfigs.begin(), mMidiConfigs.end(),
                                    [&name](const JuceHalvornLib::MidiAssignmentConfig& c) { return c.GetName() == name; });
    if (found != mMidiConfigs.end())
    {
        mCurrentMidiConfig = *found;
    }
    else
    {
        mCurrentMidiConfig = JuceHalvornLib::MidiAssignmentConfig();
        mCurrentMidiConfig.SetName(name);
    }
    mCurrentMidiConfigName = name;
    mMidiConfigFromHostState = false;
    ResetTakeoverStates();
    MarkAssignmentsChanged();
    for (JuceHalvornLib::MidiConfigManager::IListener* listener :
         std::vector<JuceHalvornLib::MidiConfigManager::IListener*>(mListeners.begin(), mListeners.end()))
        listener->OnMidiConfigChanged();
}

} // namespace Halvorn::WrapperLib
