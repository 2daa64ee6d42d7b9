#pragma once

// Interface versions 6 to 9 of the engine processor, as the plug-in side knows them. The engine of
// this instrument implements version 5; later versions append their operations after those of
// version 5, in the order declared here, and are only exercised against test engines.

#include "ProcessorInterface.h"

#include <cstddef>
#include <cstdint>

namespace Halvorn::Processor
{

/** Processor self-description of interface version 6 and later; a record with a virtual destructor. */
class Info_V6
{
public:
    virtual ~Info_V6() = default;

    int32_t mParameterNumber = 0;
    int32_t mNumOutputs = 0;
    int32_t mNumInputs = 0;
    int32_t mNumFeedbackOutputs = 0;
    int32_t mBlockSize = 0;
    int32_t mVersion = 0;
    int32_t mNumAuxBuffers = 0;
    uint8_t mNoMidiOutput = 0;
    int32_t mNumSlotMidiOutputs = 0;
    float mSampleRateA = 44100.0f;  // given by a version-9 engine, defaults otherwise
    float mSampleRateB = 384000.0f; // idem
};

/** Version 6: its own information record, process entry and engine-cache notices. */
class IProcessor_V6 : public IProcessor_V5
{
public:
    virtual Info_V6* GetInfo_V6() = 0;
    virtual bool ProcessV6(ProcessData* data) = 0;
    virtual void OnEnterCache() = 0;
    virtual void OnLeaveCache() = 0;

    Info_V6* mInfo_V6 = nullptr; // written by the caller during set-up
};

/** Version 7: asynchronous loading. */
class IProcessor_V7 : public IProcessor_V6
{
public:
    virtual bool IsLoadingAsync() = 0;
    virtual void LoadIdleStep() = 0;
};

/** Version 8: its own process entry (also used by version 9). */
class IProcessor_V8 : public IProcessor_V7
{
public:
    virtual bool ProcessV8(ProcessData* data) = 0;
};

/** Version 9: no new operation; its information record carries the engine's own two rates. */
class IProcessor_V9 : public IProcessor_V8
{
};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(Info_V6, mParameterNumber) == 8 && offsetof(Info_V6, mVersion) == 28);
static_assert(offsetof(Info_V6, mNumAuxBuffers) == 32 && offsetof(Info_V6, mNoMidiOutput) == 36);
static_assert(offsetof(Info_V6, mNumSlotMidiOutputs) == 40 && offsetof(Info_V6, mSampleRateA) == 44 &&
              offsetof(Info_V6, mSampleRateB) == 48 && sizeof(Info_V6) == 56);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace Halvorn::Processor
