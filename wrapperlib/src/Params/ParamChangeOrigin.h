#pragma once

namespace Halvorn::WrapperLib::ParamChangeOrigin
{

/**
 * The origin that travels with every parameter value change. Each GUI parameter controller gets a
 * token of its own from kFirstControllerToken upwards and uses it as the origin of its own changes.
 */
constexpr int kHostState = 1;  ///< a preset loaded while the host state is applied
constexpr int kController = 2; ///< undo, redo, preset data applied through the controller
constexpr int kProcessor = 3;  ///< a value coming from the processor
constexpr int kPresetLoad = 4; ///< a preset applied by the preset side
constexpr int kNotifyOnly = 6; ///< notified to the listeners, not stored
constexpr int kFirstControllerToken = 13;

} // namespace Halvorn::WrapperLib::ParamChangeOrigin
