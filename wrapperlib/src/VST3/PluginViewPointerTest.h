#pragma once

namespace Halvorn::WrapperLib
{

/**
 * The pointer test of the editor view's periodic timer: whether the window under the pointer
 * belongs to one of our plug-in editors, that is whether `component` or one of its descendants, at
 * any depth, is our editor's base view. Under hosts where the editor delivers pointer movement
 * itself, a window of another plug-in built on the same toolkit must not receive our movements.
 *
 * The toolkit's component type is a parameter, so that the test does not depend on the GUI module:
 * `childCount(c)` answers the number of children, `childAt(c, i)` the child at index i (in the
 * toolkit's child order) and `isOurView(c)` whether the component itself is our editor's view.
 * The search is depth first and stops at the first match.
 *
 * Threads: message thread (the editor view's timer).
 */
template <typename Component, typename ChildCount, typename ChildAt, typename IsOurView>
bool ContainsPluginView(Component& component, const ChildCount& childCount, const ChildAt& childAt,
                        const IsOurView& isOurView)
{
    if (isOurView(component))
        return true;
    const int count = childCount(component);
    for (int i = 0; i < count; ++i)
    {
        if (Component* child = childAt(component, i); child != nullptr &&
                                                      ContainsPluginView(*child, childCount, childAt, isOurView))
            return true;
    }
    return false;
}

} // namespace Halvorn::WrapperLib
