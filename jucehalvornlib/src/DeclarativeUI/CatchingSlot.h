#pragma once

#include "DeclarativeUI/SignalType.h"

#include <string>
#include <string_view>
#include <utility>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * Logs a slot's failure as "Slot " + name + ": " + text in "gui" at error. Any thread; slots run
 * on the message thread.
 */
void LogSlotFailure(std::string_view name, std::string_view text);

namespace CatchingSlotDetail
{
template <typename Sig>
struct Wrap;

template <typename... Args>
struct Wrap<void(Args...)>
{
    static SlotFunction<void(Args...)> Make(std::string name, SlotFunction<void(Args...)> callable)
    {
        return [name = std::move(name), callable = std::move(callable)](Args... args)
        {
            try
            {
                callable(args...);
            }
            catch (const std::exception& error)
            {
                LogSlotFailure(name, error.what());
            }
            catch (...)
            {
                LogSlotFailure(name, "unknown exception");
            }
        };
    }
};
} // namespace CatchingSlotDetail

/**
 * `callable` as a slot that catches whatever it throws, logs it with LogSlotFailure and returns,
 * so that the emission goes on with the next slot. For the attribute and generic slots, whose bad
 * argument text changes nothing; direct setters are registered as they are and keep throwing to
 * whoever emits. Signals and adapters call registered slots unwrapped, so the choice is the slot's.
 */
template <typename Sig>
SlotFunction<Sig> CatchingSlot(std::string name, SlotFunction<Sig> callable)
{
    return CatchingSlotDetail::Wrap<Sig>::Make(std::move(name), std::move(callable));
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
