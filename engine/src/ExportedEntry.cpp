// The one symbol the engine library exports; everything else is built with hidden visibility.
#include "TuningClient.h"
#include "fenmarProcessorFactory.h"

namespace
{
// The microtuning library is process-wide: opened when the engine library loads, closed when it
// unloads (no processor exists at either moment).
__attribute__((constructor)) void OpenTuningLibrary()
{
    Ostrand::FenmarSynth::TuningClient::OpenLibrary();
}

__attribute__((destructor)) void CloseTuningLibrary()
{
    Ostrand::FenmarSynth::TuningClient::CloseLibrary();
}
} // namespace

/** Returns a new, independent factory that the caller owns (null if it cannot be built). Any thread. */
extern "C" __attribute__((visibility("default"))) Halvorn::Processor::IProcessorFactory* GetProcessorFactory()
{
    try
    {
        return new Ostrand::FenmarSynth::fenmarProcessorFactory();
    }
    catch (...)
    {
        return nullptr;
    }
}
