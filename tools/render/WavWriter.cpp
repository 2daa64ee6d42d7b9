#include "WavWriter.h"

#include <cstdio>
#include <fstream>

namespace Halvorn::Tools
{

namespace
{
void PutU32(std::ofstream& out, uint32_t v)
{
    const char bytes[4] = { char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF) };
    out.write(bytes, 4);
}

void PutU16(std::ofstream& out, uint16_t v)
{
    const char bytes[2] = { char(v & 0xFF), char((v >> 8) & 0xFF) };
    out.write(bytes, 2);
}
} // namespace

bool WriteStereoFloatWav(const std::string& path, const std::vector<float>& interleaved, uint32_t sampleRate)
{
    constexpr uint16_t kChannels = 2;
    constexpr uint16_t kBits = 32;
    constexpr uint16_t kFormatFloat = 3;
    const uint64_t dataBytes = uint64_t(interleaved.size()) * sizeof(float);
    if (dataBytes > 0xFFFFFFFFull - 36)
        return false;

    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write("RIFF", 4);
        PutU32(out, uint32_t(36 + dataBytes));
        out.write("WAVE", 4);
        out.write("fmt ", 4);
        PutU32(out, 16);
        PutU16(out, kFormatFloat);
        PutU16(out, kChannels);
        PutU32(out, sampleRate);
        PutU32(out, sampleRate * kChannels * (kBits / 8));
        PutU16(out, kChannels * (kBits / 8));
        PutU16(out, kBits);
        out.write("data", 4);
        PutU32(out, uint32_t(dataBytes));
        // x86-64 is little-endian, as WAV is.
        out.write(reinterpret_cast<const char*>(interleaved.data()), std::streamsize(dataBytes));
        out.flush();
        if (!out)
        {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace Halvorn::Tools
