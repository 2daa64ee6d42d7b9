#include "DeclarativeUI/CatchingSlot.h"
#include "CException.h"
#include "DeclarativeUI/SignalConnector.h"
#include "SignalsTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;

namespace
{
/** A slot that refuses texts, registered twice: caught (an attribute slot) and as it is (a direct setter). */
class Refusing : public Slots
{
public:
    Refusing()
    {
        const SlotFunction<void(const std::string&)> set = [this](const std::string& text)
        {
            if (text == "bad")
                throw std::invalid_argument("Attribute value 'bad' is not a colour.");
            if (text == "worse")
                HALVORN_THROW("no such image");
            mValue = text;
        };
        RegisterSlot("SetColour", e_void_string, CatchingSlot("SetColour", set));
        RegisterSlot("SetColourDirectly", e_void_string, set);
    }

    std::string mValue = "unchanged";
};
} // namespace

TEST(CatchingSlot, ACaughtSlotLogsAndTheEmissionGoesOnADirectSetterThrowsToTheEmitter)
{
    RecordedLog log;
    std::vector<std::string> calls;
    Emitter emitter;
    Refusing refusing;
    Receiver after(calls);
    ASSERT_TRUE(SignalConnector(emitter, refusing).ConnectWithAdapter("e_void_string", "SetColour"));
    ASSERT_TRUE(SignalConnector(emitter, refusing).ConnectWithAdapter("e_void_int", "SetColour('bad')"));
    ASSERT_TRUE(SignalConnector(emitter, after).ConnectWithAdapter("e_void_string", "e_void_string"));
    ASSERT_TRUE(SignalConnector(emitter, after).ConnectWithAdapter("e_void_int", "e_void_int"));

    emitter.Get<e_void_string>()("bad");
    emitter.Get<e_void_string>()("worse");
    emitter.Emit(e_void_int);
    EXPECT_EQ(refusing.mValue, "unchanged");
    EXPECT_EQ(calls, (std::vector<std::string> { "e_void_string('bad')", "e_void_string('worse')", "e_void_int(11)" }))
        << "the slots after the failing one still run";
    const auto errors = log.mGui.At("error");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Slot SetColour: Attribute value 'bad' is not a colour.");
    EXPECT_EQ(errors[1].rfind("Slot SetColour: no such image(", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2], "Slot SetColour: Attribute value 'bad' is not a colour.");

    emitter.Get<e_void_string>()("blue");
    EXPECT_EQ(refusing.mValue, "blue");

    // Through an adapter as through the plain form, a direct setter's exception reaches whoever emits.
    Emitter other;
    ASSERT_TRUE(SignalConnector(other, refusing).ConnectWithAdapter("e_void_string", "SetColourDirectly"));
    ASSERT_TRUE(SignalConnector(other, refusing).ConnectWithAdapter("e_void_void", "SetColourDirectly('bad')"));
    EXPECT_THROW(other.Get<e_void_string>()("bad"), std::invalid_argument);
    EXPECT_THROW(other.Emit(e_void_void), std::invalid_argument);
    EXPECT_EQ(refusing.mValue, "blue");
}
