// Plays the benchmark's plug-in for a number of host blocks, for an instruction profile of one
// block: run under callgrind with the collection toggled on PluginUnderTest::Process, so that the
// set-up (bundle load, preset, attacks, tails) stays out of the counts.
//
//   pluginprofile <voices> <rack 0|1> <blocks>

#include "PluginUnderTest.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <voices> <rack 0|1> <blocks>\n", argv[0]);
        return 2;
    }
    const long voices = std::strtol(argv[1], nullptr, 10);
    const bool rack = std::strtol(argv[2], nullptr, 10) != 0;
    const long blocks = std::strtol(argv[3], nullptr, 10);
    Halvorn::Bench::PluginUnderTest plugin(voices, rack);
    if (!plugin.mError.empty())
    {
        std::fprintf(stderr, "pluginprofile: %s\n", plugin.mError.c_str());
        return 1;
    }
    float sum = 0.0f;
    for (long i = 0; i < blocks; ++i)
    {
        plugin.Process();
        sum += plugin.Left()[0];
    }
    std::printf("%ld blocks, first samples' sum %g\n", blocks, static_cast<double>(sum));
    return 0;
}
