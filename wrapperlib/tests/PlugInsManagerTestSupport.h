#pragma once

// Shared by the plug-ins manager, engine cache and read-back tests: a controller stand-in for the
// manager, a link to the fake engine's state, and a description bound to the fake engine.

#include "DescriptionTestSupport.h"
#include "FakeEngineControl.h"
#include "HalvornProcessor/IParametersModifier.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "Params/ContentLoader.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include "DynamicLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/**
 * The controller as the plug-ins manager sees it: values by global id (the descriptor's default
 * when none was set), reserved ids per slot and table, ids to push, the read-back flags, and a log
 * of the value requests.
 */
class FakeParametersModifier : public IParametersModifier
{
public:
    explicit FakeParametersModifier(uint32_t instrumentId = 25) : mInstrumentId(instrumentId)
    {
        for (auto& table : mReserved)
            for (auto& record : table)
                record.fill(-1);
    }

    std::optional<float> GetCurrentFloatValue(uint32_t paramId, int32_t) override
    {
        Note("float", paramId);
        const std::optional<ParamValue> value = Value(paramId);
        if (!value || !value->IsFloat())
            return std::nullopt;
        return value->GetFloat();
    }

    std::optional<DataView> GetCurrentData(uint32_t paramId) override
    {
        Note("data", paramId);
        const std::optional<ParamValue> value = Value(paramId);
        if (!value)
            return std::nullopt;
        mLastData = *value;
        return DataView { mLastData.GetData(), static_cast<uint32_t>(mLastData.GetSize()) };
    }

    std::optional<ParamValue> GetCurrentValue(uint32_t paramId) override
    {
        Note("value", paramId);
        return Value(paramId);
    }

    bool HasPendingChange(uint32_t paramId) override { return mChanged.count(paramId) != 0; }
    bool IsReadBackEnabled(uint32_t slot) override { return slot < 3 && mReadBackEnabled[slot].load(); }
    int32_t GetReservedTableMode() override { return mMode; }
    const ReservedParamIds& GetReservedParamIds(int32_t table, uint32_t slot) override
    {
        return mReserved[table][slot];
    }
    std::vector<uint32_t> GetParamsToPushOnBind(uint32_t slot) override { return mPushOnBind[slot]; }

    /** Sets the value of a global id. */
    void Set(uint32_t paramId, ParamValue value) { mValues[paramId] = std::move(value); }

    /** The requests made of this owner ("float", "data" or "value" with the id), in order. */
    std::vector<std::pair<std::string, uint32_t>> Requests()
    {
        std::lock_guard lock(mMutex);
        return mRequests;
    }

    uint32_t mInstrumentId;
    int32_t mMode = 0;
    std::array<std::array<ReservedParamIds, 3>, 2> mReserved {};
    std::map<uint32_t, std::vector<uint32_t>> mPushOnBind;
    std::set<uint32_t> mChanged;
    std::array<std::atomic<bool>, 3> mReadBackEnabled {};

private:
    std::optional<ParamValue> Value(uint32_t paramId) const
    {
        const auto found = mValues.find(paramId);
        if (found != mValues.end())
            return found->second;
        const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(mInstrumentId);
        if (set == nullptr)
            return std::nullopt;
        const uint32_t localId = ParamIds::GetLocalId(paramId);
        const bool internal = ParamIds::IsInternal(localId);
        const size_t index = ParamIds::GetIndex(paramId);
        if (index >= (internal ? set->GetInternalParamCount() : set->GetVstParamCount()))
            return std::nullopt;
        return set->GetDescriptor(localId).mDefaultValue;
    }

    void Note(const char* kind, uint32_t paramId)
    {
        std::lock_guard lock(mMutex);
        mRequests.emplace_back(kind, paramId);
    }

    std::map<uint32_t, ParamValue> mValues;
    ParamValue mLastData;
    std::mutex mMutex;
    std::vector<std::pair<std::string, uint32_t>> mRequests;
};

/** Holds a fake engine library open to reach its state (shared with every other load of the same path). */
class FakeEngineLink
{
public:
    explicit FakeEngineLink(const char* path = FENMAR_FAKE_ENGINE)
    {
        mLibrary.LoadLib(path, false);
        if (auto get = reinterpret_cast<Halvorn::Testing::FakeEngineGetStateFunction>(
                mLibrary.GetFunction("FakeEngineGetState", false)))
            mState = get();
    }

    Halvorn::Testing::FakeEngineState* operator->() const { return mState; }
    Halvorn::Testing::FakeEngineState* Get() const { return mState; }

private:
    DynamicLibrary mLibrary;
    Halvorn::Testing::FakeEngineState* mState = nullptr;
};

/** The folder and library name (without "lib" and ".so") of an engine library path. */
struct LibraryLocation
{
    std::string mFolder;
    std::string mName;
};

inline LibraryLocation LocateLibrary(const std::string& path)
{
    const std::filesystem::path file(path);
    std::string name = file.stem().string();
    if (name.rfind("lib", 0) == 0)
        name = name.substr(3);
    return { file.parent_path().string(), name };
}

/** A `processor` element for an engine library path. */
inline std::string ProcessorElement(const std::string& instance, const std::string& path, bool isMain = true)
{
    const LibraryLocation where = LocateLibrary(path);
    return R"(<processor instance=")" + instance + R"(" libname=")" + where.mName + R"(" libpath=")" + where.mFolder +
           R"(" is_main=")" + (isMain ? "1" : "0") + R"("/>)";
}

/** A fake engine parameter list: (name, step count) with id = index. */
inline std::vector<Halvorn::Testing::FakeParam> FakeParams(const std::vector<std::pair<std::string, int32_t>>& names)
{
    std::vector<Halvorn::Testing::FakeParam> params;
    for (const auto& [name, steps] : names)
    {
        Halvorn::Testing::FakeParam param;
        param.mName = name;
        param.mId = static_cast<int32_t>(params.size());
        param.mStepCount = steps;
        params.push_back(param);
    }
    return params;
}

/** The index of a named fake parameter. */
inline int64_t FakeIndex(Halvorn::Testing::FakeEngineState& state, const std::string& name)
{
    for (size_t i = 0; i < state.mConfig.mParams.size(); ++i)
        if (state.mConfig.mParams[i].mName == name)
            return static_cast<int64_t>(i);
    return -1;
}

/** The parameters of the test instrument, bound to the fake engine. */
inline const std::string kVst =
    R"(<param name="Cutoff" defaultvalnorm="0.25" enginelistener="1"/>)"
    R"(<param name="Mode"><item text="a"/><item text="b"/><item text="c"/><item text="d"/></param>)"
    R"(<param name="Shape" enginelistener="1" defaultvalnorm="0.5"/>)"
    R"(<param name="Meter" enginelistener="1" savedinstate="0" savedinpreset="0"/>)";
inline const std::string kInternal =
    R"(<param name="PresetLoading"/>)"
    R"(<param name="Table" datasize="8" datainittype="bytes" datainitval="1,2,3,4,5,6,7,8"/>)";

/** The fake engine's table for the test instrument: its parameters by name, "Table" an 8-byte block. */
inline std::vector<Halvorn::Testing::FakeParam> TestInstrumentEngineParams()
{
    auto params = FakeParams({ { "Cutoff", 0 },
                               { "Mode", 4 },
                               { "Shape", 0 },
                               { "Table", 0 },
                               { "PresetLoading", 0 },
                               { "VST3_CtrlAllSoundsOff", 0 },
                               { "VST3_CtrlAllNotesOff", 0 },
                               { "Meter", 0 } });
    params[3].mKind = 0;
    params[3].mDataSize = 8;
    return params;
}

/**
 * A loaded manager whose slot 0 runs the fake engine for a small test instrument (instrument 25):
 * fresh registries, logger and fake configuration for every test.
 */
class FakeInstrumentTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kInstrument = 25;

    void SetUp() override
    {
        Testing::DescriptionLoadTest::ResetRegistries();
        CLog::DestroyInstance();
        mLog = std::make_unique<LineRecorder>(std::initializer_list<const char*> { "parameters", "internal" });
        ASSERT_NE(mFake.Get(), nullptr);
        mFake->Reset();
        mFake->mConfig.mParams = TestInstrumentEngineParams();
    }

    void TearDown() override
    {
        mManager.reset();
        mLog.reset();
        Testing::DescriptionLoadTest::ResetRegistries();
        CLog::DestroyInstance();
    }

    /** Loads the instrument (with the extra parameters appended) and a manager running it in slot 0. */
    void Load(const std::string& extraVst = {}, const std::string& extraInternal = {})
    {
        const std::string text =
            R"(<rootnode version="1.0.0">)" + Testing::ProcessorElement("Main", FENMAR_FAKE_ENGINE) + "<vst>" + kVst +
            extraVst + "</vst><internal>" + kInternal + extraInternal + Testing::kMandatory + "</internal></rootnode>";
        const std::string path = Halvorn::Testing::MakeTempFolder("bind") + "/description.xml";
        Halvorn::Testing::WriteTextFile(path, text);
        ContentLoader loader(kInstrument, true);
        ASSERT_NE(loader.Load(path, "TestHost"), 2);

        mOwner.mReserved[0][0][IParametersModifier::kPresetLoadingEntry] =
            static_cast<int32_t>(ParamIds::MakeGlobalId(0, LocalId("PresetLoading")));
        mManager = std::make_unique<PlugInsManager>();
        ASSERT_TRUE(mManager->Init(&mOwner, nullptr));
        ASSERT_TRUE(mManager->LoadPlugInsFactories());
        ClearCalls();
    }

    bool Bind(const PlugInsManager::BindCallback& callback = {})
    {
        return mManager->BindVst3AndEngineParameters(mManager->GetPrimarySlot(0), false, { kInstrument, 0 }, callback);
    }

    ParameterDescriptors& Descriptors() const
    {
        return InstrumentParamDescArray::GetInstrumentDescriptors(kInstrument);
    }
    uint32_t LocalId(const std::string& name) const { return *Descriptors().GetParamIdFromName(name); }
    const ParamDescriptor& Descriptor(const std::string& name) const
    {
        return Descriptors().GetDescriptor(LocalId(name));
    }
    int64_t Index(const std::string& name) { return FakeIndex(*mFake.Get(), name); }

    /** (engine index, value) of the SetParameterValue calls from `from` on. */
    std::vector<std::pair<int64_t, float>> Values(size_t from = 0, size_t to = SIZE_MAX)
    {
        const std::vector<Halvorn::Testing::FakeCall> calls = mFake->Calls();
        std::vector<std::pair<int64_t, float>> values;
        for (size_t i = from; i < std::min(to, calls.size()); ++i)
            if (calls[i].mOp == "SetParameterValue")
                values.emplace_back(calls[i].mArg, calls[i].mValue);
        return values;
    }

    void ClearCalls()
    {
        std::lock_guard lock(mFake->mMutex);
        mFake->mCalls.clear();
    }

    FakeEngineLink mFake;
    FakeParametersModifier mOwner;
    std::unique_ptr<LineRecorder> mLog;
    std::unique_ptr<PlugInsManager> mManager;
};

} // namespace Halvorn::WrapperLib::Testing
