#pragma once

#include "Preset/PresetData.h"

#include <pluginterfaces/base/ibstream.h>

#include <functional>
#include <string_view>

/**
 * The host state chunk: the text of one preset archive, with no header, length or padding of its
 * own, written and read through the host's IBStream.
 *
 * Reading is tolerant of what older projects and other wrappers produced: a VST2 bank whose opaque
 * chunk holds the archive (after foreign bytes too), foreign bytes before the archive, two archives
 * one after the other (the second wins, which is what a wrapper that prefixed a copy of the state
 * left behind). A stream that starts with an archive is read from that archive alone.
 *
 * Sizes from the stream are not trusted: nothing is read beyond the stream's end, and a state larger
 * than a 32-bit count is refused rather than allocated.
 *
 * Functions without state of their own; any thread but the audio thread, one thread per stream.
 */
namespace Halvorn::WrapperLib::HostStateStream
{

/** What every archive starts with. */
constexpr std::string_view kStateArchiveSignature = "22 serialization::archive";

/**
 * Parses the rest of the stream, from its position, as one archive into `out`. A short read is
 * logged ("error while reading in IBstream", category "preset") and parsing goes on with what was
 * read. Throws the archive's errors (and std::runtime_error for a stream it cannot measure or one
 * larger than 2 GiB); `out` may then be partly filled. Leaves the stream where the reading ended.
 */
void ReadStateFromStream(JuceHalvornLib::PresetData& out, Steinberg::IBStream* stream);

/**
 * Writes `record` as archive text at the stream's position, in one write. False when there is no
 * stream or fewer bytes than the text's size were written ("error while writing in IBstream",
 * category "preset"): a truncated state must not pass for a saved one. The bytes do not depend on
 * the process locale. Archive errors (out of memory) propagate.
 */
bool WriteStateToStream(Steinberg::IBStream* stream, const JuceHalvornLib::PresetData& record);

/**
 * Moves the stream to the archive signature found in the rest of the stream: the second one when
 * there are two or more, the only one otherwise. With none, logs "No VST3 State found in IBstream"
 * (category "preset") and leaves the stream at its position. Throws std::runtime_error for a stream
 * it cannot measure or move, or one larger than 2 GiB.
 */
void SeekToStateArchive(Steinberg::IBStream* stream);

/** True when the stream continues with the archive signature (and more). The position is kept. */
bool StreamStartsWithStateArchive(Steinberg::IBStream* stream);

/**
 * Reads the host state at the stream's position into `out`, trying in turn a VST2 bank with an
 * opaque chunk, an archive at the position, and the archive search.
 *
 * kResultOk: `out` holds the record, marked as read from the host (`fromHostState`), with the
 * `hostStateText` of `hostStateIdentity`, a cleared `workingState`, and `upgradeAfterLoad` (when
 * set) applied. kInvalidArgument: no stream, or nothing to read ("Empty component state", "Size
 * null"). kResultFalse: a VST2 bank without a chunk, no readable archive, or an archive at the
 * position that does not parse; `out` is then left as it was.
 */
Steinberg::tresult ReadHostState(Steinberg::IBStream* stream, JuceHalvornLib::PresetData& out,
                                 const JuceHalvornLib::PresetDataId& hostStateIdentity,
                                 const std::function<void(JuceHalvornLib::PresetData&)>& upgradeAfterLoad);

} // namespace Halvorn::WrapperLib::HostStateStream
