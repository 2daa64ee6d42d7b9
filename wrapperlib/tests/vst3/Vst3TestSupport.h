#pragma once

#include "Log.h"
#include "LogTestSupport.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/** A stream that records every write (or refuses it with a given result). */
class RecordingStream : public Steinberg::IBStream
{
public:
    explicit RecordingStream(Steinberg::tresult writeResult = Steinberg::kResultOk) : mWriteResult(writeResult) {}

    Steinberg::tresult PLUGIN_API read(void*, Steinberg::int32, Steinberg::int32*) override
    {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override
    {
        mWrites.emplace_back(static_cast<const char*>(buffer), static_cast<size_t>(numBytes));
        mWrittenCountAsked.push_back(numBytesWritten != nullptr);
        return mWriteResult;
    }
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64, Steinberg::int32, Steinberg::int64*) override
    {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64*) override { return Steinberg::kNotImplemented; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<std::string> mWrites;
    std::vector<bool> mWrittenCountAsked;

private:
    Steinberg::tresult mWriteResult;
};

/** Switches logging on for the given categories (every level) and keeps the written lines. */
class LogLines : public CLog::Output
{
public:
    explicit LogLines(std::initializer_list<const char*> categories)
    {
        CLog* log = Halvorn::Testing::SwitchConsoleLogOn();
        for (const char* category : categories)
            log->SetCategoryLevel(category, CLog::kDebug);
        log->SetOutput(this);
    }
    ~LogLines() override { CLog::GetInstance()->RemoveOutput(this); }

    void WriteLine(const std::string& line) override
    {
        std::lock_guard lock(mMutex);
        mLines.push_back(line);
    }

    /** The lines that contain `text`. */
    std::vector<std::string> Matching(const std::string& text) const
    {
        std::lock_guard lock(mMutex);
        std::vector<std::string> found;
        for (const std::string& line : mLines)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

/** The kit's text form of a class id (32 upper-case hex digits). */
inline std::string IdText(const Steinberg::TUID id)
{
    char text[33] = {};
    Steinberg::FUID::fromTUID(id).toString(text);
    return text;
}

/**
 * A host context that answers IHostApplication with a given name (none when the name is empty).
 * A test host offering more interfaces overrides QueryOther. Not reference counted: the test owns it.
 */
class NamedHostApplication : public Steinberg::Vst::IHostApplication
{
public:
    explicit NamedHostApplication(std::string name = {}) : mName(std::move(name)) {}
    virtual ~NamedHostApplication() = default;

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
    {
        size_t i = 0;
        for (; i < mName.size() && i < 127; ++i)
            name[i] = static_cast<Steinberg::Vst::TChar>(mName[i]);
        name[i] = 0;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (!mName.empty() && Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IHostApplication::iid))
        {
            *obj = static_cast<Steinberg::Vst::IHostApplication*>(this);
            return Steinberg::kResultOk;
        }
        return QueryOther(iid, obj);
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

protected:
    /** The answer for interfaces other than IHostApplication. */
    virtual Steinberg::tresult QueryOther(const Steinberg::TUID /*iid*/, void** obj)
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

private:
    std::string mName;
};

} // namespace Halvorn::WrapperLib::Testing
