#pragma once

#include "CaptureStdout.h"
#include "HalvornProcessor/ProcessorDescriptors.h"
#include "Log.h"
#include "LogTestSupport.h"
#include "Params/ContentLoader.h"
#include "Params/InstrumentParamDescArray.h"
#include "TestFolders.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/** One logged line: category, level name ("error", "notice"...) and message. */
struct LoggedLine
{
    std::string mCategory;
    std::string mLevel;
    std::string mMessage;
};

/** Switches logging on at every level of the given categories and records their lines; the console stays quiet. */
class LineRecorder : public CLog::Output
{
public:
    explicit LineRecorder(std::initializer_list<const char*> categories)
    {
        CLog* log = Halvorn::Testing::SwitchConsoleLogOn();
        for (const char* category : categories)
            log->SetCategoryLevel(category, CLog::kDebug);
        log->SetOutput(this);
    }
    ~LineRecorder() override { CLog::GetInstance()->RemoveOutput(this); }

    void WriteLine(const std::string& line) override
    {
        // "| ms | Tid | category | level | message\n", the fields padded with blanks.
        std::vector<std::string> fields;
        size_t at = 0;
        for (int i = 0; i < 4; ++i)
        {
            const size_t next = line.find(" | ", at);
            if (next == std::string::npos)
                return;
            fields.push_back(Trim(line.substr(at, next - at)));
            at = next + 3;
        }
        std::string message = line.substr(at);
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        std::lock_guard lock(mMutex);
        mLines.push_back({ fields[2], fields[3], std::move(message) });
    }

    /** The messages of a category at a level, in order. */
    std::vector<std::string> Messages(const std::string& category, const std::string& level) const
    {
        std::lock_guard lock(mMutex);
        std::vector<std::string> messages;
        for (const LoggedLine& line : mLines)
            if (line.mCategory == category && line.mLevel == level)
                messages.push_back(line.mMessage);
        return messages;
    }

    /** Whether some message of the category (any level) contains `text`. */
    bool Contains(const std::string& category, const std::string& text) const
    {
        std::lock_guard lock(mMutex);
        for (const LoggedLine& line : mLines)
            if (line.mCategory == category && line.mMessage.find(text) != std::string::npos)
                return true;
        return false;
    }

    void Clear()
    {
        std::lock_guard lock(mMutex);
        mLines.clear();
    }

private:
    static std::string Trim(const std::string& text)
    {
        const size_t first = text.find_first_not_of(' ');
        const size_t last = text.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    Halvorn::Testing::CaptureStdout mQuiet;
    mutable std::mutex mMutex;
    std::vector<LoggedLine> mLines;
};

/** `what` without the "(<source file>:<line>)" that CException appends. */
inline std::string WithoutWhere(const std::string& what)
{
    const size_t open = what.rfind('(');
    if (open == std::string::npos || what.empty() || what.back() != ')')
        return what;
    const std::string inside = what.substr(open + 1, what.size() - open - 2);
    const size_t colon = inside.rfind(':');
    if (colon == std::string::npos || colon + 1 == inside.size() ||
        inside.find_first_not_of("0123456789", colon + 1) != std::string::npos)
        return what;
    return what.substr(0, open);
}

/** The message of the CException (or other standard exception) thrown by `call`, without its source position. */
template <typename Call>
std::string ErrorOf(Call&& call)
{
    try
    {
        call();
    }
    catch (const std::exception& e)
    {
        return WithoutWhere(e.what());
    }
    return "no exception";
}

/** A copy of the description fixtures in a fresh folder (each load of a path happens once per process). */
inline std::string CopyDescriptionFixtures()
{
    const std::string folder = Halvorn::Testing::MakeTempFolder("description");
    std::filesystem::copy(std::string(FENMAR_WRAPPERLIB_TEST_DATA) + "/description", folder,
                          std::filesystem::copy_options::recursive);
    return folder;
}

/** The usual parts of a test description: the processor, and the two parameters the main loader requires. */
inline const std::string kProcessor = R"(<processor instance="Main" libname="fenmarEngine" libpath="/opt/fenmar"/>)";
inline const std::string kMandatory = R"(<param name="VST3_CtrlAllSoundsOff"/><param name="VST3_CtrlAllNotesOff"/>)";

/** A description with `vst` and `internal` content (the mandatory parameters come last in `internal`). */
inline std::string Sections(const std::string& vst, const std::string& internal = {}, const std::string& root = {},
                            const std::string& rootAttributes = R"(version="1.0.0")")
{
    return "<rootnode " + rootAttributes + ">" + kProcessor + root + "<vst>" + vst + "</vst><internal>" + internal +
           kMandatory + "</internal></rootnode>";
}

/**
 * Loads descriptions with fresh registries: every test starts without instrument descriptors and
 * without processors, and logs "description", "gui" and "parameters" at every level.
 */
class DescriptionLoadTest
{
public:
    static constexpr uint32_t kInstrument = 25;

    DescriptionLoadTest() { ResetRegistries(); }
    ~DescriptionLoadTest() { ResetRegistries(); }

    static void ResetRegistries()
    {
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }

    /** Writes `text` as a new file in a fresh folder and answers its path. */
    std::string WriteDescription(const std::string& text, const std::string& name = "description.xml")
    {
        const std::string folder = Halvorn::Testing::MakeTempFolder("desc");
        const std::string path = folder + "/" + name;
        Halvorn::Testing::WriteTextFile(path, text);
        return path;
    }

    /** Loads `path` with a loader of `instrument`; host type and MIDI controller names as given. */
    int Load(const std::string& path, bool mainLoader = true, uint32_t instrument = kInstrument, int32_t hostType = 0,
             std::vector<std::string> controllerNames = {})
    {
        ContentLoader loader(instrument, mainLoader);
        loader.SetHostType(hostType);
        loader.SetMidiControllerNames(std::move(controllerNames));
        mLastPath = path;
        return loader.Load(path, "TestHost");
    }

    /** Loads a description text written to a fresh file. */
    int LoadText(const std::string& text, bool mainLoader = true) { return Load(WriteDescription(text), mainLoader); }

    /** The parse error logged for the last load, without "[XML] Error on parse file <path> : " and the source position.
     */
    std::string ParseError() const
    {
        const std::string head = "[XML] Error on parse file " + mLastPath + " : ";
        std::string found = "no parse error";
        for (const std::string& message : mLog.Messages("description", "error"))
        {
            if (message.rfind(head, 0) == 0)
                found = WithoutWhere(message.substr(head.size()));
        }
        return found;
    }

    ParameterDescriptors& Descriptors(uint32_t instrument = kInstrument) const
    {
        return InstrumentParamDescArray::GetInstrumentDescriptors(instrument);
    }

    /** The descriptor of a name in the instrument; fails the test when there is none. */
    const ParamDescriptor& Param(const std::string& name, uint32_t instrument = kInstrument) const
    {
        const ParameterDescriptors& set = Descriptors(instrument);
        const std::optional<uint32_t> id = set.GetParamIdFromName(name);
        if (!id)
            throw std::runtime_error("no parameter " + name);
        return set.GetDescriptor(*id);
    }

    uint32_t IdOf(const std::string& name, uint32_t instrument = kInstrument) const
    {
        const std::optional<uint32_t> id = Descriptors(instrument).GetParamIdFromName(name);
        if (!id)
            throw std::runtime_error("no parameter " + name);
        return *id;
    }

protected:
    Halvorn::Testing::FreshLogger mFreshLogger;
    LineRecorder mLog { "description", "gui", "parameters" };
    std::string mLastPath;
};

} // namespace Halvorn::WrapperLib::Testing
