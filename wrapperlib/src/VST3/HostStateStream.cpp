#include "HostStateStream.h"

#include "Log.h"
#include "LogMacros.h"
#include "Preset/PresetArchive.h"
#include "Vst2StateReader.h"

#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Halvorn::WrapperLib::HostStateStream
{

using JuceHalvornLib::PresetData;
using JuceHalvornLib::PresetDataId;
using Steinberg::IBStream;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;

namespace
{
constexpr const char* kStateCategory = "state";
constexpr const char* kPresetCategory = "preset";

/** "<file>:<line> [<operation>] <text>" in the "state" category. */
#define HOST_STATE_TRACE(level, operation, ...)                                                                        \
    ::Halvorn::CLog::GetInstance()->LogIfEnabled(kStateCategory, (level), ::Halvorn::SourceFileBaseName(__FILE__),     \
                                                 ":", __LINE__, " [", (operation), "] ", __VA_ARGS__)

int64 TellPosition(IBStream* stream)
{
    int64 position = 0;
    if (stream->tell(&position) != Steinberg::kResultOk || position < 0)
        throw std::runtime_error("The state stream cannot tell its position");
    return position;
}

void SeekTo(IBStream* stream, int64 position)
{
    int64 reached = 0;
    if (stream->seek(position, IBStream::kIBSeekSet, &reached) != Steinberg::kResultOk || reached != position)
        throw std::runtime_error("The state stream cannot seek to position " + std::to_string(position));
}

/**
 * The bytes from the position to the end, as the stream measures them; the position is kept. The
 * count is a 32-bit one: a larger state is refused rather than allocated.
 */
size_t RemainingSize(IBStream* stream)
{
    const int64 position = TellPosition(stream);
    int64 end = 0;
    if (stream->seek(0, IBStream::kIBSeekEnd, &end) != Steinberg::kResultOk)
        throw std::runtime_error("The state stream cannot seek to its end");
    SeekTo(stream, position);
    if (end <= position)
        return 0;
    const int64 size = end - position;
    if (size > std::numeric_limits<int32>::max())
        throw std::runtime_error("The state stream is too large: " + std::to_string(size) + " bytes");
    return static_cast<size_t>(size);
}

/**
 * Reads the rest of the stream. A stream that hands out fewer bytes than it claims to hold is
 * logged, and what it did hand out is kept (never more than it claimed).
 */
std::string ReadRest(IBStream* stream)
{
    std::string bytes(RemainingSize(stream), '\0');
    size_t done = 0;
    while (done < bytes.size())
    {
        int32 got = 0;
        const auto asked = static_cast<int32>(bytes.size() - done);
        if (stream->read(bytes.data() + done, asked, &got) != Steinberg::kResultOk || got <= 0 || got > asked)
            break;
        done += static_cast<size_t>(got);
    }
    if (done < bytes.size())
    {
        HLOG_ERROR(kPresetCategory, "error while reading in IBstream", HLOG_VAR(bytes.size()), HLOG_VAR(done));
        bytes.resize(done);
    }
    return bytes;
}

/**
 * The offset of the archive to read in `bytes`: the second signature when there are two or more,
 * the only one otherwise; none when there is no signature at all.
 */
std::optional<size_t> FindArchiveOffset(std::string_view bytes)
{
    std::optional<size_t> first;
    for (size_t at = bytes.find(kStateArchiveSignature); at != std::string_view::npos;
         at = bytes.find(kStateArchiveSignature, at + 1))
    {
        if (first)
            return at;
        first = at;
    }
    return first;
}

size_t ChooseArchiveOffset(std::string_view bytes)
{
    if (const std::optional<size_t> offset = FindArchiveOffset(bytes))
        return *offset;
    HLOG_ERROR(kPresetCategory, "No VST3 State found in IBstream");
    return 0;
}

void ParseArchiveText(PresetData& out, std::string text)
{
    std::istringstream in(std::move(text));
    in.imbue(std::locale::classic());
    JuceHalvornLib::LoadPresetDataFromStream(out, in);
}

/**
 * The opaque chunk of a VST2 bank. A chunk that does not start with an archive is searched like a
 * stream: a VST2 wrapper's chunk holds two size words and then two archives, and refusing it would
 * lose the sound of every VST2 project moved to VST3.
 */
void ParseVst2Chunk(PresetData& out, std::string chunk)
{
    const bool startsWithArchive = std::string_view(chunk).starts_with(kStateArchiveSignature);
    const size_t offset = startsWithArchive ? 0 : ChooseArchiveOffset(chunk);
    ParseArchiveText(out, chunk.substr(offset));
}

/**
 * An archive at `start`, else the archive search from `start`. An archive that starts at `start`
 * but does not parse is an error of its own: searching on would pick up some later copy instead.
 */
void ParseStreamState(PresetData& out, IBStream* stream, int64 start)
{
    try
    {
        ReadStateFromStream(out, stream);
        return;
    }
    catch (const std::exception&)
    {
        SeekTo(stream, start);
        if (StreamStartsWithStateArchive(stream))
            throw;
    }
    SeekToStateArchive(stream);
    out = PresetData();
    ReadStateFromStream(out, stream);
}
} // namespace

void ReadStateFromStream(PresetData& out, IBStream* stream)
{
    if (stream == nullptr)
        throw std::invalid_argument("No state stream");
    ParseArchiveText(out, ReadRest(stream));
}

bool WriteStateToStream(IBStream* stream, const PresetData& record)
{
    if (stream == nullptr)
    {
        HLOG_ERROR(kPresetCategory, "error while writing in IBstream (no stream)");
        return false;
    }
    // The archive writer rebuilds a few fields of the record it writes: the caller's stays as it is.
    PresetData copy = record;
    std::ostringstream out;
    out.imbue(std::locale::classic());
    JuceHalvornLib::SavePresetDataToStream(out, copy);
    const std::string text = std::move(out).str();
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32>::max()))
    {
        HLOG_ERROR(kPresetCategory, "error while writing in IBstream (state too large)", HLOG_VAR(text.size()));
        return false;
    }
    const auto size = static_cast<int32>(text.size());
    int32 written = 0;
    stream->write(const_cast<char*>(text.data()), size, &written);
    if (written < size)
    {
        HLOG_ERROR(kPresetCategory, "error while writing in IBstream", HLOG_VAR(size), HLOG_VAR(written));
        return false;
    }
    return true;
}

void SeekToStateArchive(IBStream* stream)
{
    if (stream == nullptr)
        return;
    const int64 start = TellPosition(stream);
    const std::string rest = ReadRest(stream);
    SeekTo(stream, start + static_cast<int64>(ChooseArchiveOffset(rest)));
}

bool StreamStartsWithStateArchive(IBStream* stream)
{
    if (stream == nullptr)
        return false;
    int64 start = 0;
    if (stream->tell(&start) != Steinberg::kResultOk)
        return false;
    int64 end = 0;
    const bool measured = stream->seek(0, IBStream::kIBSeekEnd, &end) == Steinberg::kResultOk;
    int64 back = 0;
    stream->seek(start, IBStream::kIBSeekSet, &back);
    if (!measured || end - start <= static_cast<int64>(kStateArchiveSignature.size()))
        return false;

    char head[kStateArchiveSignature.size()] = {};
    int32 got = 0;
    const bool read = stream->read(head, static_cast<int32>(sizeof(head)), &got) == Steinberg::kResultOk;
    stream->seek(start, IBStream::kIBSeekSet, &back);
    return read && got == static_cast<int32>(sizeof(head)) &&
           std::string_view(head, sizeof(head)) == kStateArchiveSignature;
}

tresult ReadHostState(IBStream* stream, PresetData& out, const PresetDataId& hostStateIdentity,
                      const std::function<void(PresetData&)>& upgradeAfterLoad)
{
    HOST_STATE_TRACE(CLog::kDebug, "readState", "");
    if (stream == nullptr)
    {
        HOST_STATE_TRACE(CLog::kNotice, "readState", "Empty component state");
        return Steinberg::kInvalidArgument;
    }
    try
    {
        const int64 start = TellPosition(stream);
        char firstByte = 0;
        int32 got = 0;
        if (stream->read(&firstByte, 1, &got) != Steinberg::kResultOk || got != 1)
        {
            HOST_STATE_TRACE(CLog::kNotice, "readState", "Size null");
            return Steinberg::kInvalidArgument;
        }
        SeekTo(stream, start);

        // Parsed into a record of its own: a failed reading leaves the caller's record untouched.
        PresetData parsed;
        Vst2StateReader::Result vst2 = Vst2StateReader::ReadFromStream(stream);
        switch (vst2.kind)
        {
        case Vst2StateReader::Kind::kChunk:
            ParseVst2Chunk(parsed, std::move(vst2.chunk));
            break;
        case Vst2StateReader::Kind::kBankWithoutChunk:
            return Steinberg::kResultFalse;
        case Vst2StateReader::Kind::kAbsent:
            SeekTo(stream, start);
            ParseStreamState(parsed, stream, start);
            break;
        }

        parsed.id.fromHostState = true;
        parsed.id.hostStateText = hostStateIdentity.hostStateText;
        parsed.id.workingState = {};
        if (upgradeAfterLoad)
            upgradeAfterLoad(parsed);
        out = std::move(parsed);
        return Steinberg::kResultOk;
    }
    catch (const std::exception& error)
    {
        ::Halvorn::LogDetail::ConditionFailed(kStateCategory, "false", __FILE__, __LINE__, error.what());
    }
    catch (...)
    {
        ::Halvorn::LogDetail::ConditionFailed(kStateCategory, "false", __FILE__, __LINE__, "unknown error");
    }
    return Steinberg::kResultFalse;
}

#undef HOST_STATE_TRACE

} // namespace Halvorn::WrapperLib::HostStateStream
