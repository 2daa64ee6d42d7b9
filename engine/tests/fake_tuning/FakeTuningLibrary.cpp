// A stand-in for the system microtuning library, loaded by path in the engine tests.
// It exports the library's C functions with their signatures (notes and channels as char,
// channel -1 = any) plus FakeTuning_* controls through which a test chooses what the
// "master" answers. Built with FAKE_TUNING_PARTIAL it leaves out registration, the
// multi-channel functions and the scale name, to exercise the fallbacks for missing symbols.

#include <cmath>

namespace
{
struct FakeState
{
    bool master = false;
    double table[128] = {};
    double channelTables[16][128] = {};
    bool multiChannel[16] = {};
    bool filtered[128] = {};
    bool channelFiltered[16][128] = {};
    int registerCount = 0;
    int deregisterCount = 0;
    int lastFilterChannel = -100;
};

FakeState gState;

void FillEqualTemperament(double* table)
{
    for (int i = 0; i < 128; ++i)
        table[i] = 440.0 * std::pow(2.0, (i - 69) / 12.0);
}

bool IsNote(int note)
{
    return note >= 0 && note < 128;
}

bool IsChannel(int channel)
{
    return channel >= 0 && channel < 16;
}
} // namespace

// ---- controls for the tests ----

extern "C" void FakeTuning_Reset()
{
    gState = FakeState {};
    FillEqualTemperament(gState.table);
    for (auto& channelTable : gState.channelTables)
        FillEqualTemperament(channelTable);
}

extern "C" void FakeTuning_SetMaster(bool present)
{
    gState.master = present;
}

/** channel -1: the shared table; 0..15: that channel's own table. */
extern "C" void FakeTuning_SetFrequency(int channel, int note, double hz)
{
    if (!IsNote(note))
        return;
    if (channel < 0)
        gState.table[note] = hz;
    else if (IsChannel(channel))
        gState.channelTables[channel][note] = hz;
}

extern "C" void FakeTuning_SetMultiChannel(int channel, bool used)
{
    if (IsChannel(channel))
        gState.multiChannel[channel] = used;
}

/** channel -1: the shared filter; 0..15: that channel's filter. */
extern "C" void FakeTuning_SetFiltered(int channel, int note, bool filtered)
{
    if (!IsNote(note))
        return;
    if (channel < 0)
        gState.filtered[note] = filtered;
    else if (IsChannel(channel))
        gState.channelFiltered[channel][note] = filtered;
}

extern "C" int FakeTuning_RegisterCount()
{
    return gState.registerCount;
}

extern "C" int FakeTuning_DeregisterCount()
{
    return gState.deregisterCount;
}

extern "C" int FakeTuning_LastFilterChannel()
{
    return gState.lastFilterChannel;
}

// ---- the library's functions ----

#ifndef FAKE_TUNING_PARTIAL
extern "C" void MTS_RegisterClient()
{
    ++gState.registerCount;
}

extern "C" void MTS_DeregisterClient()
{
    ++gState.deregisterCount;
}
#endif

extern "C" bool MTS_HasMaster()
{
    return gState.master;
}

extern "C" bool MTS_ShouldFilterNote(char midinote, char midichannel)
{
    gState.lastFilterChannel = midichannel;
    return IsNote(midinote) && gState.filtered[static_cast<int>(midinote)];
}

extern "C" const double* MTS_GetTuningTable()
{
    return gState.table;
}

#ifndef FAKE_TUNING_PARTIAL
extern "C" bool MTS_ShouldFilterNoteMultiChannel(char midinote, char midichannel)
{
    gState.lastFilterChannel = midichannel;
    return IsNote(midinote) && IsChannel(midichannel) &&
           gState.channelFiltered[static_cast<int>(midichannel)][static_cast<int>(midinote)];
}

extern "C" const double* MTS_GetMultiChannelTuningTable(char midichannel)
{
    return IsChannel(midichannel) ? gState.channelTables[static_cast<int>(midichannel)] : gState.table;
}

extern "C" bool MTS_UseMultiChannelTuning(char midichannel)
{
    return IsChannel(midichannel) && gState.multiChannel[static_cast<int>(midichannel)];
}

extern "C" const char* MTS_GetScaleName()
{
    return "Fake";
}
#endif
