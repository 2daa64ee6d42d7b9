#pragma once

#include "DeclarativeUI/ADrawable.h"
#include "UtilsTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing
{

/** A repaint handler that records which drawable or part asked for a repaint. */
class RecordingRepaintHandler : public IDrawable::RepaintHandler
{
public:
    void OnDrawableChanged(IDrawable& changed) override { mChanged.push_back(&changed); }
    std::vector<IDrawable*> mChanged;
};

/** One XML element and the build context to read it with. */
struct DrawableNode
{
    explicit DrawableNode(const std::string& element) : mDocument(Halvorn::Testing::ParseXml(element)) {}

    const XmlNode* Node() const { return mDocument->mRoot; }

    /** Loads `drawable` from the element (no style node, no prefix, no position). */
    void LoadInto(ADrawable& drawable, const std::string& prefix = "", bool readPosition = false)
    {
        drawable.LoadFromXML(Node(), nullptr, mShared, prefix, readPosition);
    }

    std::unique_ptr<ParsedXmlDocument> mDocument;
    Halvorn::Testing::TestShared mShared;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing
