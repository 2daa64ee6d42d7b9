#pragma once

#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * The state of a smooth preset transition between the primary engine instance of a processor
 * slot and its transition instance. The controller owns one record, sets the transition kind and
 * lowers the fade gains between blocks; the plug-ins mixer reads and advances it in every block.
 *
 * Threads: written by the mixer on the host's audio thread during `PlugInsMixer::Process`, and by
 * the controller between process calls (on that same thread, or while processing is stopped).
 */
struct SlotTransitionState
{
    /** Processor slots a transition record covers. */
    static constexpr int kMaxSlots = 3;

    /** Transition kinds (`mMode`). */
    enum Mode : int32_t
    {
        kNoTransition = 0,      ///< no smooth transition
        kSwitchAtFirstNote = 1, ///< switch to the new instance at the first note
        kReleaseOldNotes = 2,   ///< play both instances until the old one has released its notes
    };

    /** Per-slot states (`mState`). */
    enum State : int32_t
    {
        kPrimaryAlone = 0,    ///< the primary instance runs alone
        kTransitionAlone = 1, ///< the transition instance runs alone; the primary only receives parameters
        kBothRunning = 2,     ///< both run; the transition instance only receives note releases
    };

    /** Fade kinds (`mFade`). */
    enum Fade : int32_t
    {
        kNoFade = 0,
        kFadeRateA = 1,
        kFadeRateB = 2,
    };

    int32_t mMode = kNoTransition;
    int32_t mState[kMaxSlots] = {};
    float mGain[kMaxSlots] = {}; ///< start gain of the fade of the current block
    int32_t mFade[kMaxSlots] = {};
    float mRateA = 0.0f;            ///< gain decrease per frame of fade 1
    float mRateB = 0.0f;            ///< gain decrease per frame of fade 2
    bool mParallel = false;         ///< mixer slot 2 may run on the slot thread
    bool mWaitForAsyncLoad = false; ///< a slot whose engine still loads counts as not ready
    bool mAdvanceStates = false;    ///< set by the mixer: at the end of the block every state 1 becomes 2
    bool mReady[kMaxSlots] = {};    ///< the slot's engine was served and is ready this block
    bool mLoading[kMaxSlots] = {};  ///< the slot's engine reports an asynchronous load in progress
    uint64_t mHeldNotes[2] = {};    ///< notes held on the transition instance: note n is bit n % 64 of word n / 64
    int32_t mHeldNoteCount = 0;     ///< number of bits set in mHeldNotes
    int32_t mRestartFade = 0;       ///< 1: restart the fade of the slots in transition
    int32_t mOfflineReadBack = 0;   ///< while offline, the read-back period is counted only when this is 4

    /** Starts the fade of `slot` with rate A: fade 2 becomes 1, no fade becomes 1 from gain 1.0, fade 1 goes on. */
    void StartFade(uint32_t slot)
    {
        if (mFade[slot] == kFadeRateB)
            mFade[slot] = kFadeRateA;
        else if (mFade[slot] == kNoFade)
        {
            mFade[slot] = kFadeRateA;
            mGain[slot] = 1.0f;
        }
    }

    /** Whether `note` (0..127) is held on the transition instance. */
    bool IsNoteHeld(uint32_t note) const { return note < 128 && (mHeldNotes[note / 64] >> (note % 64) & 1u) != 0; }

    /** Marks `note` as held on the transition instance (counted once). */
    void AddHeldNote(uint32_t note)
    {
        if (note >= 128 || IsNoteHeld(note))
            return;
        mHeldNotes[note / 64] |= uint64_t { 1 } << (note % 64);
        ++mHeldNoteCount;
    }

    /** Removes `note` from the held set; the count drops only when it was held. */
    void RemoveHeldNote(uint32_t note)
    {
        if (!IsNoteHeld(note))
            return;
        mHeldNotes[note / 64] &= ~(uint64_t { 1 } << (note % 64));
        --mHeldNoteCount;
    }
};

} // namespace Halvorn::WrapperLib
