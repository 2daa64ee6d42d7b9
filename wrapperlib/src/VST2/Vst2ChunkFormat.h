#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Halvorn::WrapperLib::Vst2
{

/**
 * The chunk a VST2 host saves for the wrapped instrument: the component state and the controller
 * state, each preceded by its size (little-endian signed 64-bit words, both sizes first):
 *   [component size][controller size][component state][controller state]
 * The same layout as the VST2 wrappers of other platforms, so projects move between them.
 * Pure functions; any thread (they allocate: not the audio thread).
 */
std::string BuildChunk(std::string_view componentState, std::string_view controllerState);

/** The two states of a chunk. */
struct ChunkStates
{
    std::string_view component;
    std::string_view controller;
};

/**
 * Splits a chunk; empty when it is shorter than its two size words, when a size is negative, or
 * when the sizes claim more bytes than the chunk holds (truncated or corrupt). Bytes after the
 * controller state are ignored. The views point into `chunk`.
 */
std::optional<ChunkStates> SplitChunk(const void* chunk, size_t size);

} // namespace Halvorn::WrapperLib::Vst2
