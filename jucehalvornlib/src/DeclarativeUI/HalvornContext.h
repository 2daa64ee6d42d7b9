#pragma once

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * The drawing context shared by one tree of smart components (one per root view). So far it holds
 * the user-interface scale that every drawable multiplies its stored lengths by; the OpenGL state
 * of the tree joins it with the root view. The root view owns it; drawables and components only
 * point at it. Message thread.
 */
struct HalvornContext
{
    /** 1 for an unscaled editor; written by the builder when the root component's size changes. */
    float mUiScale = 1.0f;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
