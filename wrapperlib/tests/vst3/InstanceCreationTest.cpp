#include "InstanceCreation.h"
#include "Vst3TestSupport.h"

#include <base/source/fobject.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Steinberg;

/** Counts the living parts of a creation. */
struct Part
{
    Part() { ++sAlive; }
    ~Part() { --sAlive; }
    static inline int sAlive = 0;
};

TEST(InstanceCreationTest, FailureDestroysWhatWasBuiltLogsAndAnswersNull)
{
    Halvorn::Testing::FreshLogger fresh;
    Testing::LogLines log({ "internal" });

    FUnknown* result = CreateInstanceOrLog(
        []() -> FUnknown*
        {
            auto controller = std::make_unique<Part>();
            auto converter = std::make_unique<Part>();
            throw std::bad_alloc();
        });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(Part::sAlive, 0);
    const auto lines = log.Matching("could not create instance of controller");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("internal"), std::string::npos);
    EXPECT_NE(lines[0].find("error"), std::string::npos);

    // Any exception, not only the standard ones.
    EXPECT_EQ(CreateInstanceOrLog([]() -> FUnknown* { throw 42; }), nullptr);
    EXPECT_EQ(log.Matching("could not create instance of controller").size(), 2u);
}

TEST(InstanceCreationTest, SuccessHandsTheObjectThrough)
{
    auto* object = new FObject();
    EXPECT_EQ(CreateInstanceOrLog([object]() -> FUnknown* { return object; }), object);
    EXPECT_EQ(object->release(), 0u);
}

} // namespace
} // namespace Halvorn::WrapperLib
