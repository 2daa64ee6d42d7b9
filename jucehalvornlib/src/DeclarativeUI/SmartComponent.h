#pragma once

#include "DeclarativeUI/AttributesHolder.h"
#include "math/DoubleConstantTable.h"

#include <tsl/robin_map.h>

#include <functional>
#include <string>
#include <string_view>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * The base class of every widget. So far it holds its images by role, which the image attributes
 * of the attribute tables read and write; the toolkit component, the drawables, the signals and
 * slots and the rest of the widget base join it as they are built. Concrete classes give their
 * attribute table. Message thread.
 */
class SmartComponent : public AttributesHolder
{
public:
    /** The stored text that marks a role as explicitly without image (to switch off a style's image). */
    static constexpr std::string_view kNoImage = "NO_IMAGE";

    /**
     * Stores an image under `role`. An empty path returns false and changes nothing; "NO_IMAGE" is
     * stored unchanged and returns true. Any other path is stored as it is given and returns true:
     * resolving it (and refusing an image that does not exist) is the image manager's, which
     * `reloadFlag` is handed to once it exists.
     */
    bool SetImage(std::string_view role, const std::string& path, bool reloadFlag);

    /** The text stored under `role` ("NO_IMAGE" included), empty when the role has none. */
    std::string GetImagePath(std::string_view role) const;

    /** A copy of the "bg-image" entry, empty when there is none. */
    std::string GetBackgroundImagePath() const { return GetImagePath("bg-image"); }

protected:
    using ImageTable = tsl::robin_map<std::string, std::string, TransparentStringHash, std::equal_to<>>;

    /** Image role ("bg-image", "bg-image-hover", "disable-bg-image", a widget's own roles) -> image path or "NO_IMAGE".
     */
    ImageTable mImages;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
