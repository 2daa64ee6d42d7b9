#include "TuningClient.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace Ostrand::FenmarSynth
{

namespace
{
// The tuning library's C functions. Notes and channels travel as char; channel -1 means "any".
using VoidFn = void (*)();
using BoolFn = bool (*)();
using NoteFilterFn = bool (*)(char note, char channel);
using TableFn = const double* (*)();
using ChannelTableFn = const double* (*)(char channel);
using ChannelFlagFn = bool (*)(char channel);
using NameFn = const char* (*)();

/** The opened library and its resolved functions; any of them may be missing (null). */
struct TuningLibrary
{
    void* mHandle;
    VoidFn mRegisterClient;
    VoidFn mDeregisterClient;
    BoolFn mHasMaster;
    NoteFilterFn mShouldFilterNote;
    NoteFilterFn mShouldFilterNoteMultiChannel;
    TableFn mGetTuningTable;
    ChannelTableFn mGetMultiChannelTuningTable;
    ChannelFlagFn mUseMultiChannelTuning;
    NameFn mGetScaleName; // resolved for completeness; the engine never asks for the scale name
};

// Constant-initialised: nothing runs at static-initialisation time.
constinit TuningLibrary gLibrary {};

template <typename Fn>
Fn Resolve(void* handle, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

bool IsChannel(int32_t channel)
{
    return channel >= 0 && channel < 16;
}

bool IsKey(int32_t key)
{
    return key >= 0 && key < 128;
}

/** Whether the master tunes this channel with its own table (and the library can say so). */
bool UsesChannelTable(int32_t channel)
{
    return IsChannel(channel) && gLibrary.mUseMultiChannelTuning != nullptr &&
           gLibrary.mUseMultiChannelTuning(static_cast<char>(channel));
}
} // namespace

TuningClient::TuningClient()
{
    for (int32_t key = 0; key < kKeyCount; ++key)
        mEqualTemperament[key] = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    std::strcpy(mScaleName, "12-TET");
    if (gLibrary.mRegisterClient != nullptr)
        gLibrary.mRegisterClient();
}

TuningClient::~TuningClient()
{
    if (gLibrary.mDeregisterClient != nullptr)
        gLibrary.mDeregisterClient();
}

bool TuningClient::HasMaster() const noexcept
{
    return gLibrary.mHasMaster != nullptr && gLibrary.mHasMaster();
}

bool TuningClient::ShouldFilterNote(int32_t note, int32_t channel) const noexcept
{
    if (!IsKey(note) || !HasMaster())
        return false;
    const char noteByte = static_cast<char>(note);
    if (gLibrary.mShouldFilterNoteMultiChannel != nullptr && UsesChannelTable(channel))
        return gLibrary.mShouldFilterNoteMultiChannel(noteByte, static_cast<char>(channel));
    if (gLibrary.mShouldFilterNote != nullptr)
        return gLibrary.mShouldFilterNote(noteByte, static_cast<char>(IsChannel(channel) ? channel : -1));
    return false;
}

double TuningClient::NoteRetuning(int32_t key, int32_t channel) const noexcept
{
    if (!IsKey(key) || !HasMaster())
        return 0.0;
    const double* table = nullptr;
    if (gLibrary.mGetMultiChannelTuningTable != nullptr && UsesChannelTable(channel))
        table = gLibrary.mGetMultiChannelTuningTable(static_cast<char>(channel));
    else if (gLibrary.mGetTuningTable != nullptr)
        table = gLibrary.mGetTuningTable();
    if (table == nullptr)
        return 0.0;
    const double frequency = table[key];
    // A broken table entry must not turn into an infinite or undefined pitch.
    if (!(frequency > 0.0) || !std::isfinite(frequency))
        return 0.0;
    return 12.0 * std::log2(frequency / mEqualTemperament[key]);
}

int32_t TuningClient::NoteRetuningPitch(int32_t key, int32_t channel) const noexcept
{
    return RetuningToPitchUnits(NoteRetuning(key, channel));
}

int32_t TuningClient::RetuningToPitchUnits(double semitones) noexcept
{
    const auto units = static_cast<int32_t>(std::fabs(semitones) * kPitchUnitsPerSemitone + 0.5);
    return semitones < 0.0 ? -units : units;
}

double TuningClient::GetEqualTemperamentFrequency(int32_t key) const noexcept
{
    return IsKey(key) ? mEqualTemperament[key] : 0.0;
}

bool TuningClient::OpenLibrary() noexcept
{
    if (gLibrary.mHandle != nullptr)
        return true;
    return OpenLibraryAt(kLibraryPath);
}

bool TuningClient::OpenLibraryAt(const char* path) noexcept
{
    CloseLibrary();
    if (path == nullptr)
        return false;
    void* handle = dlopen(path, RTLD_NOW);
    if (handle == nullptr)
    {
        dlerror(); // an absent library is the normal case: equal temperament
        return false;
    }
    gLibrary.mRegisterClient = Resolve<VoidFn>(handle, "MTS_RegisterClient");
    gLibrary.mDeregisterClient = Resolve<VoidFn>(handle, "MTS_DeregisterClient");
    gLibrary.mHasMaster = Resolve<BoolFn>(handle, "MTS_HasMaster");
    gLibrary.mShouldFilterNote = Resolve<NoteFilterFn>(handle, "MTS_ShouldFilterNote");
    gLibrary.mShouldFilterNoteMultiChannel = Resolve<NoteFilterFn>(handle, "MTS_ShouldFilterNoteMultiChannel");
    gLibrary.mGetTuningTable = Resolve<TableFn>(handle, "MTS_GetTuningTable");
    gLibrary.mGetMultiChannelTuningTable = Resolve<ChannelTableFn>(handle, "MTS_GetMultiChannelTuningTable");
    gLibrary.mUseMultiChannelTuning = Resolve<ChannelFlagFn>(handle, "MTS_UseMultiChannelTuning");
    gLibrary.mGetScaleName = Resolve<NameFn>(handle, "MTS_GetScaleName");
    dlerror(); // missing symbols are not errors
    gLibrary.mHandle = handle;
    return true;
}

void TuningClient::CloseLibrary() noexcept
{
    void* handle = gLibrary.mHandle;
    gLibrary = TuningLibrary {};
    if (handle != nullptr)
        dlclose(handle);
}

bool TuningClient::IsLibraryOpen() noexcept
{
    return gLibrary.mHandle != nullptr;
}

} // namespace Ostrand::FenmarSynth
