// The processing path of PlugInHandler: real-time, no allocation, logs on failure paths only.

#include "HalvornProcessor/PlugInHandler.h"

#include "Log.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace Halvorn::WrapperLib
{

using namespace Halvorn::Processor;

namespace
{
/** Saves the thread's SSE control word and switches to the default one with FTZ and DAZ set. */
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals()
    {
#if defined(__x86_64__)
        mSaved = _mm_getcsr();
        _mm_setcsr(kDefaultMxcsr | kFlushToZero | kDenormalsAreZero);
#endif
    }
    ~ScopedFlushDenormals()
    {
#if defined(__x86_64__)
        _mm_setcsr(mSaved);
#endif
    }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    static constexpr unsigned kDefaultMxcsr = 0x1F80; // all exceptions masked, round to nearest
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned mSaved = 0;
};

template <int Version>
bool CallProcess(IProcessor* engine, ProcessData& block)
{
    if constexpr (Version == 2)
        return static_cast<IProcessor_V2*>(engine)->ProcessV2(&block);
    else if constexpr (Version == 3)
        return static_cast<IProcessor_V3*>(engine)->ProcessV3(&block);
    else if constexpr (Version <= 5)
        return static_cast<IProcessor_V4*>(engine)->Process(&block);
    else if constexpr (Version <= 7)
        return static_cast<IProcessor_V6*>(engine)->ProcessV6(&block);
    else
        return static_cast<IProcessor_V8*>(engine)->ProcessV8(&block);
}

template <int Version>
bool RunRebufferizer(Rebufferizer& rebufferizer, ProcessData& data, PlugInHandler::ReadContext& read,
                     PlugInHandler::BlockContext& block)
{
    return rebufferizer.Process(data, &read, &PlugInHandler::ReadEngineParameter, &block,
                                &PlugInHandler::ProcessEngineBlock<Version>);
}
} // namespace

float PlugInHandler::ReadEngineParameter(void* readContext, uint32_t id)
{
    auto* context = static_cast<ReadContext*>(readContext);
    float value = 0.0f;
    if (context->mProcessor->GetParameterValue(id - context->mRebufferizer->GetIndexOffset(), &value))
        return value;
    return 0.0f;
}

template <int Version>
bool PlugInHandler::ProcessEngineBlock(void* blockContext, ProcessData& block)
{
    const ScopedFlushDenormals flush;
    auto* context = static_cast<BlockContext*>(blockContext);
    auto* engine = static_cast<IProcessor_V2*>(context->mProcessor);
    const uint32_t offset = context->mIdOffset;

    engine->BeginBlock();
    for (uint32_t i = 0; i < block.paramsIn.count; ++i)
    {
        const ParameterPacket& change = block.paramsIn.packets[i];
        if (change.id == -1)
        {
            CLog::GetInstance()->LogIfEnabled("process", CLog::kError, "Trying to send param id -1 to engine");
            continue;
        }
        const uint32_t id = static_cast<uint32_t>(change.id);
        if (id < offset)
            continue;
        engine->SetParameterValue(id - offset, change.value);
    }
    engine->EndParameterChanges();
    for (uint32_t i = 0; i < block.midiIn.count; ++i)
        engine->OnMidiEvent(&block.midiIn.packets[i]);

    const bool result = CallProcess<Version>(engine, block);

    ParameterPacket* list = nullptr;
    int32_t count = 0;
    const bool answered = engine->GetOutputParameterChanges(&list, &count);
    block.paramsOut.count = 0;
    if (answered && block.paramsOut.packets != nullptr && list != nullptr && count > 0)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (block.paramsOut.count >= kMaxOutputParameterChanges)
            {
                CLog::GetInstance()->LogIfEnabled("", CLog::kError, "Failed to push parameters from engine, queue is full. ",
                                                  count - i, " packets lost.");
                break;
            }
            block.paramsOut.packets[block.paramsOut.count++] = {
                static_cast<int32_t>(static_cast<uint32_t>(list[i].id) + offset), list[i].sampleOffset, list[i].value
            };
        }
    }
    return result;
}

template bool PlugInHandler::ProcessEngineBlock<2>(void*, ProcessData&);
template bool PlugInHandler::ProcessEngineBlock<3>(void*, ProcessData&);
template bool PlugInHandler::ProcessEngineBlock<4>(void*, ProcessData&);
template bool PlugInHandler::ProcessEngineBlock<6>(void*, ProcessData&);
template bool PlugInHandler::ProcessEngineBlock<8>(void*, ProcessData&);

bool PlugInHandler::Process(ProcessData& data)
{
    if (!mInitialized || !mProcessor)
        return false;
    const int32_t version = mInfo.mVersion;
    if (version < 2)
        return mProcessor->ProcessV1(&data);

    auto* engine = static_cast<IProcessor_V2*>(mProcessor.get());
    if (mRebufferizer.IsFixedHostSizeDeclared() && data.numFrames != mRebufferizer.GetFixedHostSize())
    {
        CLog::GetInstance()->LogIfEnabled("process", CLog::kError,
                                          "Standalone error: called setUpProcessing with a buffer size of ",
                                          mRebufferizer.GetFixedHostSize(), ", but called process with a buffer size of ",
                                          data.numFrames, ".");
        return false;
    }

    const uint32_t offset = mRebufferizer.GetIndexOffset();
    for (uint32_t i = 0; i < data.dataIn.count; ++i)
    {
        const DataPacket& change = data.dataIn.packets[i];
        const uint32_t id = static_cast<uint32_t>(change.index);
        if (id < offset)
            continue;
        int32_t size = static_cast<int32_t>(change.size);
        engine->SetParameterData(id - offset, static_cast<const uint8_t*>(change.data), &size);
    }

    ReadContext read{ mProcessor.get(), &mRebufferizer };
    BlockContext block{ offset, mProcessor.get() };
    bool result = false;
    switch (version)
    {
    case 2: result = RunRebufferizer<2>(mRebufferizer, data, read, block); break;
    case 3: result = RunRebufferizer<3>(mRebufferizer, data, read, block); break;
    case 4:
    case 5: result = RunRebufferizer<4>(mRebufferizer, data, read, block); break;
    case 6:
    case 7: result = RunRebufferizer<6>(mRebufferizer, data, read, block); break;
    default: result = RunRebufferizer<8>(mRebufferizer, data, read, block); break;
    }

    DataPacket* dataList = nullptr;
    uint32_t dataCount = 0;
    if (engine->GetOutputDataChanges(&dataList, &dataCount))
    {
        data.dataOut.packets = dataList;
        data.dataOut.count = dataCount;
    }
    if (offset != 0 && data.dataOut.packets != nullptr)
        for (uint32_t i = 0; i < data.dataOut.count; ++i)
            data.dataOut.packets[i].index = static_cast<int32_t>(static_cast<uint32_t>(data.dataOut.packets[i].index) + offset);

    if (mInfo.mNoMidiOutput != 0)
        return result;

    // Appended after what the re-buffering already handed over from the engine blocks (the
    // engine's block-record MIDI output): the list is emptied before each block by its owner, so
    // emptying it here would lose those events.
    MIDIPacket* events = nullptr;
    uint32_t count = 0;
    const bool answered = engine->GetOutputMidiEvents(&events, &count);
    if (answered && data.midiOut.packets != nullptr && events != nullptr && count > 0)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (data.midiOut.count >= kMaxMidiEvents)
            {
                CLog::GetInstance()->LogIfEnabled("", CLog::kError, "Failed to push Midi Output from engine, queue is full. ",
                                                  count - i, " packets lost.");
                break;
            }
            data.midiOut.packets[data.midiOut.count++] = events[i];
        }
    }
    return result;
}

} // namespace Halvorn::WrapperLib
