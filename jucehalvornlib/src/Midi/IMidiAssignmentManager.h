#pragma once

#include "Midi/MidiConfigManager.h"

#include <cstdint>
#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * The MIDI-learn side of a plug-in as the editor sees it: the whole MidiConfigManager state plus
 * the learn mode, the parameter selected for learning and the questions about controller numbers
 * and dimensions. The plug-in controller implements it (and so holds the configuration state as a
 * base sub-object).
 *
 * Not to be confused with WrapperLib::IMidiAssignmentManager, the small audio-thread interface of
 * the engine bridge. Message thread.
 */
class IMidiAssignmentManager : public MidiConfigManager
{
public:
    ~IMidiAssignmentManager() override = default;

    /** Whether `cc` stands for channel aftertouch. */
    virtual bool IsMidiAftertouch(int32_t cc) = 0;
    /** Whether `cc` stands for pitch bend. */
    virtual bool IsMidiPitchBend(int32_t cc) = 0;
    /**
     * Whether the plug-in side counts the same channels and controllers per channel as
     * MidiAssignmentConfig; the editor refuses to start otherwise.
     */
    virtual bool CheckMidiDimensions(int32_t channels, int32_t controllersPerChannel) = 0;
    /** The learn mode. */
    virtual bool IsMidiLearnOn() = 0;
    virtual void SetMidiLearnOn(bool on) = 0;
    /** The parameter selected for learning, -1 when none. */
    virtual int32_t GetParamIdSelectedForAssignment() = 0;
    /** Selects a parameter for learning (-1: none) and tells the listeners. */
    virtual void SelectParamForAssignment(int32_t paramId, bool fallback) = 0;
    /** The id of the parameter that holds the learn mode, -1 when there is none. */
    virtual int32_t GetMidiLearnParamId() = 0;
    /** The id of the data parameter that carries assignment changes, -1 when there is none. */
    virtual int32_t GetMidiAssignmentChangedParamId() = 0;
    /** The display name of a parameter (empty when unknown). */
    virtual std::string GetParamName(int32_t paramId) = 0;
};

} // namespace Halvorn::JuceHalvornLib
