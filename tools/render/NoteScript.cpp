#include "NoteScript.h"

#include "NumberText.h"
#include "WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Halvorn::Tools
{

std::vector<NoteEvent> DemoNotes()
{
    std::vector<NoteEvent> events;
    const uint8_t arpeggio[] = { 60, 64, 67, 72, 67, 64 };
    double t = 0.1;
    for (uint8_t note : arpeggio)
    {
        events.push_back({ t, true, note, 100 });
        events.push_back({ t + 0.28, false, note, 0 });
        t += 0.3;
    }
    for (uint8_t note : { 60, 64, 67, 71 })
        events.push_back({ t, true, note, 90 });
    for (uint8_t note : { 60, 64, 67, 71 })
        events.push_back({ t + 1.6, false, note, 0 });
    return events;
}

namespace
{
/**
 * One "pitch@start:end" entry, the numbers read in the "C" locale whatever the process locale:
 * blanks may precede each number, nothing may follow the end. A pitch outside 0..127, a start
 * below 0, an end before the start or a time that is not finite is refused.
 */
bool ParseNoteEntry(const std::string& entry, int& note, double& start, double& stop)
{
    const char* at = entry.c_str();
    char* end = nullptr;
    const long pitch = std::strtol(at, &end, 10);
    if (end == at || *end != '@' || pitch < 0 || pitch > 127)
        return false;
    at = end + 1;
    start = NumberText::ToDouble(at, &end);
    if (end == at || *end != ':')
        return false;
    at = end + 1;
    stop = NumberText::ToDouble(at, &end);
    if (end == at || *end != '\0')
        return false;
    note = static_cast<int>(pitch);
    return std::isfinite(start) && std::isfinite(stop) && start >= 0.0 && stop >= start;
}
} // namespace

bool ParseNotes(const std::string& text, std::vector<NoteEvent>& events)
{
    size_t begin = 0;
    while (begin <= text.size())
    {
        const size_t end = std::min(text.find(',', begin), text.size());
        const std::string entry = text.substr(begin, end - begin);
        int note = -1;
        double start = -1.0;
        double stop = -1.0;
        if (!ParseNoteEntry(entry, note, start, stop))
            return false;
        events.push_back({ start, true, uint8_t(note), 100 });
        events.push_back({ stop, false, uint8_t(note), 0 });
        begin = end + 1;
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.seconds < b.seconds; });
    return !events.empty();
}

bool ParseSetting(const std::string& setting, std::string& name, float& value)
{
    const size_t equals = setting.rfind('=');
    if (equals == std::string::npos)
        return false;
    char* end = nullptr;
    value = NumberText::ToFloat(setting.c_str() + equals + 1, &end);
    if (end == setting.c_str() + equals + 1)
        return false;
    name = setting.substr(0, equals);
    return true;
}

int FinishRender(const std::string& outPath, const std::vector<float>& interleaved, double rate, uint32_t block,
                 bool requireSound)
{
    float peak = 0.0f;
    bool finite = true;
    for (float v : interleaved)
    {
        finite = finite && std::isfinite(v);
        peak = std::max(peak, std::fabs(v));
    }
    if (!WriteStereoFloatWav(outPath, interleaved, uint32_t(rate)))
    {
        std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::printf("Rendered %s s at %s Hz in blocks of %u to %s (peak %s)\n",
                NumberText::FormatFixed(double(interleaved.size() / 2) / rate, 1).c_str(),
                NumberText::FormatGeneral(rate).c_str(), block, outPath.c_str(),
                NumberText::FormatFixed(double(peak), 3).c_str());
    if (requireSound && (!finite || peak < 1e-3f || peak > 4.0f))
    {
        std::fprintf(stderr, "the render is silent, clipped far beyond full scale or not finite\n");
        return 2;
    }
    return 0;
}

} // namespace Halvorn::Tools
