#include "HalvornProcessor/PlugInHandler.h"

#include "CException.h"
#include "Log.h"
#include "PathUtils.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace Halvorn::WrapperLib
{

using namespace Halvorn::Processor;

namespace
{
constexpr const char* kProcess = "process";

/** The current local time as the C library's 24-character calendar text without blanks or line ends. */
std::string DumpBaseName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    asctime_r(&local, text);
    std::string name;
    for (const char* c = text; *c != '\0'; ++c)
        if (*c != ' ' && *c != '\n')
            name += *c;
    return name;
}
} // namespace

PlugInHandler::PlugInHandler(std::string name, int32_t tag, IProcessorFactory* factory, IPerformanceManager* recorder)
    : mName(std::move(name))
    , mTag(tag)
    , mRecorder(recorder)
{
    mParamInfos.max_load_factor(1.0f);
    mNameMap.max_load_factor(1.0f);
    mSharedParamLinks.max_load_factor(1.0f);
    mTransitionTriggers.max_load_factor(1.0f);
    if (factory != nullptr)
        mProcessor.reset(factory->CreateProcessor());
}

PlugInHandler::~PlugInHandler()
{
    if (mInitialized)
    {
        PlugInHandler::Terminate();
        CLog::GetInstance()->LogIfEnabled(kProcess, CLog::kInfo, "Dtor (call terminate) for plugins ", mName, "...");
    }
    mProcessor.reset();
}

namespace
{
/** Writes the handler's record over an engine's version-4 fields (the engine reads its block size there). */
template <typename Source>
void CopyInfoV4Fields(Halvorn::Processor::Info_V4& target, const Source& source)
{
    target.mParameterNumber = source.mParameterNumber;
    target.mNumOutputs = source.mNumOutputs;
    target.mNumInputs = source.mNumInputs;
    target.mNumFeedbackOutputs = source.mNumFeedbackOutputs;
    target.mBlockSize = source.mBlockSize;
    target.mVersion = source.mVersion;
    target.mNumAuxBuffers = source.mNumAuxBuffers;
}
} // namespace

void PlugInHandler::Log(const char* message, int32_t type)
{
    const CLog::Level level = type == 1 ? CLog::kWarning : (type == 2 ? CLog::kError : CLog::kNotice);
    CLog::GetInstance()->LogIfEnabled("external", level, message != nullptr ? message : "");
}

void PlugInHandler::DumpDataToFile(const void* data, uint64_t size)
{
    CLog* log = CLog::GetInstance();
    // Dumps go to the user's log folder, never over an earlier dump: a name taken in the same
    // second gets a counter.
    std::string folder;
    GetStandardFolderPath(kDesktopFolder, folder);
    const std::string base = DumpBaseName();
    std::string name = base + ".dumplog";
    int fd = -1;
    for (int counter = 1; counter < 1000; ++counter)
    {
        fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            break;
        name = base + "-" + std::to_string(counter) + ".dumplog";
    }
    const std::string path = folder + name;
    log->LogIfEnabled("external", CLog::kNotice, "Dump data in file ", path);
    if (fd < 0)
    {
        log->LogIfEnabled("external", CLog::kError, "File failed to open", path);
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint64_t written = 0;
    while (written < size)
    {
        const ssize_t n = ::write(fd, bytes + written, static_cast<size_t>(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<uint64_t>(n);
    }
    ::close(fd);
}

void PlugInHandler::ClearBuffers()
{
    mRebufferizer.Clear();
}

bool PlugInHandler::Init(bool lightInit)
{
    if (!mProcessor)
    {
        CLog::GetInstance()->LogIfEnabled(kProcess, CLog::kError, "Processor has not been initialized");
        return false;
    }
    return InitProcessor(mProcessor.get(), mRebufferizer, 0, lightInit, mParamInfos, mNameMap);
}

bool PlugInHandler::InitProcessor(IProcessor* processor, Rebufferizer& rebufferizer, uint32_t idOffset, bool lightInit,
                                  ParamInfoMap& infoMap, NameMap& nameMap)
{
    CLog* log = CLog::GetInstance();
    if (!processor->Init(this))
    {
        log->LogIfEnabled(kProcess, CLog::kError, "Processor init failed");
        return false;
    }

    const int32_t count = processor->GetInfo()->mParameterNumber;
    infoMap.clear();
    nameMap.clear();
    infoMap.reserve(static_cast<size_t>(std::max(0, count)));
    nameMap.reserve(static_cast<size_t>(std::max(0, count)));
    mAllContinuous = true;

    bool duplicateName = false;
    for (int32_t i = 0; i < count; ++i)
    {
        ParamInfo info{};
        info.min = 0.0f;
        info.max = 1.0f;
        info.stepCount = 0;
        info.reserved = 0;
        info.kind = 1;
        info.dataSize = 0;
        int32_t id = -1;
        if (!processor->GetParameterInfoWithId(static_cast<uint32_t>(i), &id, &info))
        {
            log->LogIfEnabled(kProcess, CLog::kError, "ERROR : Processor Parameters info can not be accessed for idx ", i);
            return false;
        }
        info.name[sizeof(info.name) - 1] = '\0';
        mAllContinuous = mAllContinuous && info.stepCount == 0;
        const uint32_t key = static_cast<uint32_t>(id) + idOffset;
        const std::string name(info.name);

        auto [nameIt, nameInserted] = nameMap.emplace(name, key);
        if (!nameInserted)
        {
            nameIt->second = key;
            log->LogIfEnabled(kProcess, CLog::kError, "Duplicate param name: ", name, ", idx: ", i, ", paramId:", key);
            duplicateName = true;
        }
        auto [infoIt, infoInserted] = infoMap.emplace(key, info);
        if (!infoInserted)
        {
            infoIt->second = info;
            log->LogIfEnabled(kProcess, CLog::kError, "Duplicate param id: ", key, " for param: ", name, ", idx: ", i);
        }
    }

    if (duplicateName)
        throw CException("[PluginHandler] Duplicate param name found in processor during initialisation", "Init", 186);

    if (count == 0)
        log->LogIfEnabled(kProcess, CLog::kError, "Condition failed  => ", "inProcessor.GetInfo().mParameterNumber != 0",
                          "\n", "in file : ", "PlugInHandler", ":", 188, "\n",
                          "ERROR : inProcessor.GetInfo().mParameterNumber empty !");

    CopyInfo(processor, lightInit);

    const size_t feedbackCount = static_cast<size_t>(std::max(0, mInfo.mNumFeedbackOutputs));
    mFeedbackBlocks.resize(feedbackCount, std::vector<float>(kMaxBlockSize, 0.0f));
    mFeedbackPointers.resize(feedbackCount);
    for (size_t k = 0; k < feedbackCount; ++k)
        mFeedbackPointers[k] = mFeedbackBlocks[k].data();

    if (mInfo.mVersion >= 2 && !rebufferizer.Configure(mInfo, idOffset))
    {
        log->LogIfEnabled(kProcess, CLog::kError, "Rebufferizer init failed");
        return false;
    }

    mInitialized = true;
    return true;
}

void PlugInHandler::CopyInfo(IProcessor* processor, bool lightInit)
{
    mInfo = Info_V6();
    // The version sits in the sixth field of every record from version 2 on.
    const auto* info = static_cast<const Info_V5*>(processor->GetInfo());
    const int32_t version = lightInit ? 0 : info->mVersion;

    mInfo.mParameterNumber = info->mParameterNumber;
    mInfo.mNumOutputs = info->mNumOutputs;
    mInfo.mNumInputs = info->mNumInputs;
    if (version < 2 || version > 9)
        return; // light or unknown: handled as a version-0 engine

    if (version <= 5)
    {
        mInfo.mNumFeedbackOutputs = info->mNumFeedbackOutputs;
        mInfo.mBlockSize = info->mBlockSize;
        mInfo.mVersion = info->mVersion;
        if (version >= 4)
            mInfo.mNumAuxBuffers = info->mNumAuxBuffers;
        if (version == 5)
            mInfo.mNoMidiOutput = info->mNoMidiOutput;
        return;
    }

    const Info_V6* info6 = static_cast<IProcessor_V6*>(processor)->GetInfo_V6();
    mInfo.mParameterNumber = info6->mParameterNumber;
    mInfo.mNumOutputs = info6->mNumOutputs;
    mInfo.mNumInputs = info6->mNumInputs;
    mInfo.mNumFeedbackOutputs = info6->mNumFeedbackOutputs;
    mInfo.mBlockSize = info6->mBlockSize;
    mInfo.mVersion = info6->mVersion;
    mInfo.mNumAuxBuffers = info6->mNumAuxBuffers;
    mInfo.mNoMidiOutput = info6->mNoMidiOutput;
    mInfo.mNumSlotMidiOutputs = info6->mNumSlotMidiOutputs;
    if (version == 9)
    {
        mInfo.mSampleRateA = info6->mSampleRateA;
        mInfo.mSampleRateB = info6->mSampleRateB;
    }
}

bool PlugInHandler::Setup(const ProcessSetup& setup)
{
    CLog* log = CLog::GetInstance();
    if (!mInitialized)
    {
        log->LogIfEnabled("init", CLog::kError, "PlugInHandler : audio engine not yet initialized");
        return false;
    }
    const int32_t version = mInfo.mVersion;
    if (version >= 2)
    {
        auto* engine = static_cast<IProcessor_V2*>(mProcessor.get());
        const uint32_t blockSize = engine->GetBlockSize(setup.sampleRate);
        if (version >= 4)
        {
            mInfo.mBlockSize = static_cast<int32_t>(blockSize);
            if (version == 4)
            {
                CopyInfoV4Fields(static_cast<IProcessor_V4*>(engine)->mInfo_V4, mInfo);
            }
            else if (version == 5)
            {
                Info_V5& target = static_cast<IProcessor_V5*>(engine)->mInfo_V5;
                CopyInfoV4Fields(target, mInfo);
                target.mNoMidiOutput = mInfo.mNoMidiOutput;
            }
            else if (Info_V6* target = static_cast<IProcessor_V6*>(engine)->mInfo_V6; target != nullptr)
            {
                const float rateA = target->mSampleRateA;
                const float rateB = target->mSampleRateB;
                *target = mInfo;
                if (version != 9)
                {
                    target->mSampleRateA = rateA;
                    target->mSampleRateB = rateB;
                }
            }
        }
        if (blockSize >= kMaxBlockSize)
        {
            log->LogIfEnabled(kProcess, CLog::kError, "New buffer size (", blockSize, ") is bigger than max allowed (",
                              kMaxBlockSize, ")");
            return false;
        }
        mRebufferizer.SetBlockSize(blockSize);
        log->LogIfEnabled(kProcess, CLog::kNotice, "Changed rebufferized buffer size to ", blockSize, " samples");
    }
    log->LogIfEnabled(kProcess, CLog::kNotice, "SetUpProcessing to audio engine, samplerate=", setup.sampleRate);
    return mProcessor->Setup(&setup);
}

bool PlugInHandler::SetHostBufferSize(const HostBufferSize& size)
{
    if (!size.mFixed || size.mSize < kMaxBlockSize)
    {
        mRebufferizer.SetFixedHostSize(size.mSize, size.mFixed);
        return true;
    }
    mRebufferizer.SetFixedHostSize(mRebufferizer.GetFixedHostSize(), false);
    return false;
}

bool PlugInHandler::Terminate()
{
    if (!mInitialized)
    {
        CLog::GetInstance()->LogIfEnabled(kProcess, CLog::kError,
                                          "ERROR : Handler is not initialized, always call initialize first");
        return false;
    }
    if (mProcessor && !mProcessor->Terminate())
        return false;
    mNameMap.clear();
    mParamInfos.clear();
    mInitialized = false;
    return true;
}

bool PlugInHandler::GetParameterValue(uint32_t id, float* value)
{
    return mInitialized && mProcessor && mProcessor->GetParameterValue(id, value);
}

bool PlugInHandler::SetParameterData(uint32_t id, const uint8_t* bytes, int32_t* size)
{
    return mInitialized && mProcessor && mProcessor->SetParameterData(id, bytes, size);
}

bool PlugInHandler::GetParameterData(uint32_t id, void* destination, uint32_t* size)
{
    return mInitialized && mProcessor && mProcessor->GetParameterData(id, destination, size);
}

bool PlugInHandler::UpdateAsyncLoadState()
{
    if (mInfo.mVersion < 7 || !mProcessor)
        return false;
    const bool loading = static_cast<IProcessor_V7*>(mProcessor.get())->IsLoadingAsync();
    if (loading != mLastAsyncLoading)
    {
        if (loading)
            mAsyncLoadStart = std::chrono::steady_clock::now();
        else
        {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - mAsyncLoadStart);
            const long long ms = static_cast<long long>(elapsed.count());
            CLog::GetInstance()->LogIfEnabled("timing", CLog::kNotice, mName, ": async load duration: ", ms, " ms.");
            if (mRecorder != nullptr)
                mRecorder->AddDataPoint(mName + ": async load duration", "ms", static_cast<float>(ms));
        }
    }
    mLastAsyncLoading = loading;
    return loading;
}

} // namespace Halvorn::WrapperLib
