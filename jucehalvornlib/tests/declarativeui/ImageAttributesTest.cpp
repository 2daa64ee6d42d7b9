#include "AttributeTestObjects.h"
#include "DeclarativeUI/CopyAttributes.h"

#include <gtest/gtest.h>

#include <string>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;

namespace
{
AttributeValue Read(const AttributesHolder& holder, std::string_view name)
{
    return holder.GetAttributesMap().GetAttribute(name).mGetter(holder);
}

void Write(AttributesHolder& holder, std::string_view name, const AttributeValue& value)
{
    holder.GetAttributesMap().GetAttribute(name).mSetter(holder, value);
}
} // namespace

TEST(ImageAttributes, AnImageEntryIsAStringWithTheImageFlag)
{
    const AttributeEntry& entry = ImageWidget::Table().GetAttribute("bg-image");
    EXPECT_EQ(entry.mType, AttributeType::String);
    EXPECT_EQ(entry.mDefault, AttributeValue(""));
    EXPECT_EQ(entry.mDefault.GetTag(), AttributeValue::kOwnedTextTag);
    EXPECT_EQ(entry.mFlags, AttributeFlags::Image);
    EXPECT_TRUE(entry.IsImage());
    EXPECT_TRUE(entry.IsCopied());
    EXPECT_FALSE(entry.mParser);

    AttributesMap redefined("redefined", ImageWidget::Table());
    redefined.DefImage("steps");
    EXPECT_EQ(redefined.GetAttribute("steps").mType, AttributeType::String) << "an entry of that name is replaced";
    EXPECT_EQ(redefined.size(), ImageWidget::Table().size());
}

TEST(ImageAttributes, ReadingAndWritingGoThroughTheImageTable)
{
    ImageWidget widget;
    const AttributeValue fresh = Read(widget, "bg-image");
    EXPECT_EQ(fresh, AttributeValue("")) << "no image stored under the role";
    EXPECT_EQ(fresh.GetTag(), AttributeValue::kOwnedTextTag);

    Write(widget, "bg-image", "NO_IMAGE");
    EXPECT_EQ(Read(widget, "bg-image"), AttributeValue("NO_IMAGE")) << "stored as it is";
    EXPECT_EQ(widget.GetBackgroundImagePath(), "NO_IMAGE");

    const std::string path = "knobs/big.png";
    Write(widget, "knob-image", AttributeValue::Reference(path));
    EXPECT_EQ(widget.GetImagePath("knob-image"), path);
    EXPECT_EQ(Read(widget, "bg-image-hover"), AttributeValue("")) << "each role apart";

    EXPECT_EQ(OutcomeOf([&] { Write(widget, "knob-image", 5); }),
              "invalid_argument: Number attribute '5' can't implicitly convert to string. Use ToString().");
    EXPECT_EQ(OutcomeOf([&] { Write(widget, "bg-image-hover", ArgbColour(0xFF000000)); }),
              "invalid_argument: Colour attribute 'FF000000' can't implicitly convert to string. Use ToString().");
    EXPECT_EQ(Read(widget, "bg-image-hover"), AttributeValue("")) << "nothing stored by a refused value";

    Write(widget, "knob-image", "");
    EXPECT_EQ(widget.GetImagePath("knob-image"), path) << "an empty path is no image and leaves the role as it was";

    Knob notAComponent;
    const AttributeEntry& entry = ImageWidget::Table().GetAttribute("bg-image");
    EXPECT_EQ(OutcomeOf([&] { entry.mGetter(notAComponent); }), "bad_cast");
    EXPECT_EQ(OutcomeOf([&] { entry.mSetter(notAComponent, "a.png"); }), "bad_cast");
}

TEST(ImageAttributes, CopyAttributesCopiesImagesLikeAnyOtherAttribute)
{
    ImageWidget source;
    source.SetImage("bg-image", "back.png", true);
    source.SetImage("bg-image-hover", "NO_IMAGE", true);
    source.SetImage("knob-image", "knob.png", true);

    ImageWidget sameClass;
    CopyAttributes(sameClass, source);
    EXPECT_EQ(sameClass.GetImagePath("bg-image"), "back.png");
    EXPECT_EQ(sameClass.GetImagePath("bg-image-hover"), "NO_IMAGE");
    EXPECT_EQ(sameClass.GetImagePath("knob-image"), "knob.png");

    // The other class has no "bg-image-hover": that role stays empty.
    OtherImageWidget otherClass;
    CopyAttributes(otherClass, source);
    EXPECT_EQ(otherClass.GetImagePath("bg-image"), "back.png");
    EXPECT_EQ(otherClass.GetImagePath("knob-image"), "knob.png");
    EXPECT_EQ(otherClass.GetImagePath("bg-image-hover"), "");

    // A source without an image under a role has nothing to give: empty text is no image.
    ImageWidget empty;
    CopyAttributes(sameClass, empty);
    EXPECT_EQ(sameClass.GetImagePath("bg-image"), "back.png");
}
