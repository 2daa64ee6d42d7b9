// The editor view's pointer test on real toolkit components: a window passes when our view lies
// anywhere in its tree, and the search stops at the first view it finds.

#include "PluginViewPointerTest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

/** Stands for our editor's base view. */
class OurView : public juce::Component
{
};

/** Runs the test on `root`, noting every component it asks about. */
bool RunPointerTest(juce::Component& root, std::vector<const juce::Component*>& visited)
{
    return ContainsPluginView(
        root, [](juce::Component& c) { return c.getNumChildComponents(); },
        [](juce::Component& c, int i) { return c.getChildComponent(i); },
        [&visited](juce::Component& c)
        {
            visited.push_back(&c);
            return dynamic_cast<OurView*>(&c) != nullptr;
        });
}

class PointerTestTest : public ::testing::Test
{
protected:
    /** A new component owned by the test, added to `parent` when given. */
    template <typename T = juce::Component>
    T& Add(juce::Component* parent)
    {
        auto owned = std::make_unique<T>();
        T& component = *owned;
        mOwned.push_back(std::move(owned));
        if (parent != nullptr)
            parent->addAndMakeVisible(component);
        return component;
    }

    // The toolkit asks for its message manager when components change; the test thread is it.
    juce::ScopedJuceInitialiser_GUI mJuce;
    std::vector<std::unique_ptr<juce::Component>> mOwned;
};

TEST_F(PointerTestTest, AnswersWhetherOurViewIsAnywhereInTheTree)
{
    struct Case
    {
        const char* mName;
        int mViewDepth; ///< -1: no view in the tree; 0: the window itself is the view
        bool mExpected;
    };
    const Case cases[] = {
        { "the window itself", 0, true },
        { "a direct child", 1, true },
        { "four levels down, behind an empty sibling", 4, true },
        { "another plug-in's window", -1, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mOwned.clear();
        juce::Component& window = c.mViewDepth == 0 ? Add<OurView>(nullptr) : Add(nullptr);
        Add(&window); // an empty first child is searched first and answers false
        juce::Component* parent = &window;
        for (int depth = 1; depth < std::max(c.mViewDepth, 3); ++depth)
            parent = &Add(parent);
        if (c.mViewDepth > 0)
            Add<OurView>(c.mViewDepth == 1 ? &window : parent);
        std::vector<const juce::Component*> visited;
        EXPECT_EQ(RunPointerTest(window, visited), c.mExpected);
    }
}

TEST_F(PointerTestTest, AComponentWithoutChildrenThatIsNotOurViewFails)
{
    juce::Component& alone = Add(nullptr);
    std::vector<const juce::Component*> visited;
    EXPECT_FALSE(RunPointerTest(alone, visited));
    EXPECT_EQ(visited.size(), 1u);
}

TEST_F(PointerTestTest, SearchesDepthFirstInChildOrderAndStopsAtTheFirstView)
{
    juce::Component& window = Add(nullptr);
    juce::Component& first = Add(&window);
    juce::Component& firstChild = Add(&first);
    OurView& found = Add<OurView>(&firstChild);
    juce::Component& afterFound = Add(&first);
    OurView& secondView = Add<OurView>(&window);

    std::vector<const juce::Component*> visited;
    EXPECT_TRUE(RunPointerTest(window, visited));
    const std::vector<const juce::Component*> expected = { &window, &first, &firstChild, &found };
    EXPECT_EQ(visited, expected);
    const std::set<const juce::Component*> seen(visited.begin(), visited.end());
    EXPECT_EQ(seen.count(&afterFound), 0u);
    EXPECT_EQ(seen.count(&secondView), 0u);
}

} // namespace
} // namespace Halvorn::WrapperLib
