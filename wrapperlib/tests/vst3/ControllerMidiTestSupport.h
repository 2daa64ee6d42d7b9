#pragma once

// A controller over a small description with the reserved MIDI parameters, for the MIDI mapping
// and learn tests: the test thread is the message thread unless a test starts a JUCE loop.

#include "ControllerParamTestSupport.h"
#include "Midi/MidiAssignmentConfig.h"
#include "MidiCCAssignmentRecord.h"
#include "Params/InstrumentParamDescArray.h"
#include "Preset/IPresetBrowserController.h"
#include "Preset/NullPresetBrowserController.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/** The parameter controller with the protected MIDI state reachable. */
class MidiTestController : public ParamTestController
{
public:
    using BaseController::IsAAXWrapperHost;
    using BaseController::mHostName;
    using BaseController::mMpeSettings;
    using BaseController::OnWatchedParamChanged;

protected:
    ~MidiTestController() override = default;
};

/** A browser controller that records the MIDI selections it is asked for. */
class MidiSelectionBrowser : public JuceHalvornLib::NullPresetBrowserController
{
public:
    MidiSelectionBrowser() : NullPresetBrowserController("/nonexistent/presets.db") {}

    void OnControllerActivity() override { ++mActivity; }
    void SelectPlaylistByIndex(int32_t index) override { mCalls.push_back("playlist " + std::to_string(index)); }
    void SelectSongOfCurrentPlaylistByIndex(int32_t index) override
    {
        mCalls.push_back("song " + std::to_string(index));
    }
    void SelectProgramOfLivePlaylist(int32_t index) override { mCalls.push_back("program " + std::to_string(index)); }

    int mActivity = 0;
    std::vector<std::string> mCalls;
};

/** Loads the description and makes the controller; released at the end of the test. */
class ControllerMidiFixture : public DescriptionLoadTest
{
public:
    static std::string DescriptionText()
    {
        return Sections(R"(<param name="Cutoff" defaultvalnorm="0.2" midiassignable="1"/>)"
                        R"(<param name="Mode" midiassignable="0"><item text="a"/><item text="b"/></param>)"
                        R"(<param name="Macro" midiassignable="1"/>)"
                        R"(<param name="VST3_CtrlModWheel"/><param name="Channel1_VST3_CtrlModWheel"/>)",
                        R"(<param name="Blob" datasize="16"/>)");
    }

    MidiTestController& MakeController()
    {
        EXPECT_EQ(Load(WriteDescription(DescriptionText())), 1);
        ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
        mController = new MidiTestController;
        mController->CreateParameters(mController->GetSlotData(0), mController->GetReservedParamIdTables(),
                                      kInstrument);
        mController->setComponentHandler(&mHandler);
        mController->mInitialised.store(true);
        return *mController;
    }

    ~ControllerMidiFixture()
    {
        if (mController != nullptr)
        {
            mController->setComponentHandler(nullptr);
            mController->release();
        }
        ControllerLoggerRegistration::SetTaskPoster({});
    }

    /** The controller-number parameter of (controller, channel 0..15). */
    uint32_t Helper(int32_t controller, int32_t channel) const
    {
        return Descriptors().GetFirstMIDICCHelperVstIndex() + static_cast<uint32_t>(channel * 130 + controller);
    }
    float Value(uint32_t id) const { return mController->GetParamValue(id); }
    /** Selects the "MIDI Channel" item (0 all, n channel n). */
    void SetInputChannel(int32_t item)
    {
        mController->ForceParamValue(IdOf("MIDI Channel"), ParamValue(static_cast<float>(item) / 16.0f),
                                     BaseController::kOriginInternal);
    }
    size_t RestartCount(int32_t flags) const
    {
        const std::string call = "restart " + std::to_string(flags);
        size_t count = 0;
        for (const std::string& made : mHandler.mCalls)
            count += made == call ? 1 : 0;
        return count;
    }
    /** The bytes "ParamIdMidiAssignmentChanged" holds. */
    std::vector<uint8_t> RecordBytes() const
    {
        const auto view = mController->GetParamDataView(IdOf("ParamIdMidiAssignmentChanged"));
        if (!view)
            return {};
        return std::vector<uint8_t>(view->first, view->first + view->second);
    }
    static std::vector<uint8_t> Bytes(const MidiCCAssignment& record)
    {
        const std::array<uint8_t, 24> bytes = record.ToBytes();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    RecordingHandler mHandler;
    MidiTestController* mController = nullptr;
};

} // namespace Halvorn::WrapperLib::Testing
