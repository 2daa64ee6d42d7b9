#pragma once

#include "ProcessorInterface.h"

namespace Ostrand::FenmarSynth
{

/**
 * The engine library's factory: carries the version, vendor and product texts and creates
 * processors. Handed out (a new one per call) by the exported `GetProcessorFactory`; the caller
 * owns it and its processors, which do not depend on it. Any non-audio thread.
 */
class fenmarProcessorFactory final : public Halvorn::Processor::IProcessorFactory
{
public:
    static constexpr int32_t kHighestVersion = 5;

    /** Fills the three texts: "1.10.0", "Halvorn", "Fenmar V". */
    fenmarProcessorFactory();
    ~fenmarProcessorFactory() override = default;

    fenmarProcessorFactory(const fenmarProcessorFactory&) = delete;
    fenmarProcessorFactory& operator=(const fenmarProcessorFactory&) = delete;

    /** The highest processor interface version created here: 5. */
    int32_t GetHighestVersion() override;
    /** A new processor, already set up for 44100 Hz; null when it cannot be built. */
    Halvorn::Processor::IProcessor* CreateProcessor() override;
};

} // namespace Ostrand::FenmarSynth
