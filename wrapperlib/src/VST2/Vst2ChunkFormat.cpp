#include "Vst2ChunkFormat.h"

namespace Halvorn::WrapperLib::Vst2
{

namespace
{
constexpr size_t kWordSize = 8;

void AppendWord(std::string& out, int64_t value)
{
    const auto bits = static_cast<uint64_t>(value);
    for (size_t i = 0; i < kWordSize; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

int64_t ReadWord(const unsigned char* bytes)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < kWordSize; ++i)
        bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<int64_t>(bits);
}
} // namespace

std::string BuildChunk(std::string_view componentState, std::string_view controllerState)
{
    std::string chunk;
    chunk.reserve(2 * kWordSize + componentState.size() + controllerState.size());
    AppendWord(chunk, static_cast<int64_t>(componentState.size()));
    AppendWord(chunk, static_cast<int64_t>(controllerState.size()));
    chunk.append(componentState);
    chunk.append(controllerState);
    return chunk;
}

std::optional<ChunkStates> SplitChunk(const void* chunk, size_t size)
{
    if (chunk == nullptr || size < 2 * kWordSize)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(chunk);
    const int64_t componentSize = ReadWord(bytes);
    const int64_t controllerSize = ReadWord(bytes + kWordSize);
    const size_t available = size - 2 * kWordSize;
    // Each size on its own first, so that their sum cannot overflow.
    if (componentSize < 0 || controllerSize < 0 || static_cast<uint64_t>(componentSize) > available ||
        static_cast<uint64_t>(controllerSize) > available - static_cast<size_t>(componentSize))
        return std::nullopt;
    const char* text = reinterpret_cast<const char*>(bytes + 2 * kWordSize);
    ChunkStates states;
    states.component = std::string_view(text, static_cast<size_t>(componentSize));
    states.controller = std::string_view(text + componentSize, static_cast<size_t>(controllerSize));
    return states;
}

} // namespace Halvorn::WrapperLib::Vst2
