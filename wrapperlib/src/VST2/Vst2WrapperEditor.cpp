// The VST2 effect around a VST3 class: the editor, embedded in the host's X11 window.
#include "Vst2Wrapper.h"

#include "Vst2Constants.h"

namespace Halvorn::WrapperLib::Vst2
{

using namespace Steinberg;

IPlugView* Wrapper::CreateEditorView()
{
    return mController != nullptr ? mController->createView(Vst::ViewType::kEditor) : nullptr;
}

void Wrapper::InstallEditorByRule()
{
    // A host with the vendor callbacks (any answer but 0, -1 included) gets the editor only when
    // the controller really gives one; the probe view is not kept.
    if (HostCanDo(kVendorCallbacksCanDo) != 0)
    {
        IPlugView* probe = CreateEditorView();
        if (probe == nullptr)
            return;
        probe->release();
    }
    mEffect.flags |= effFlagsHasEditor;
}

intptr_t Wrapper::EditGetRect(ERect** rect)
{
    if (rect == nullptr)
        return 0;
    *rect = nullptr;
    if (!EffectHasEditor())
        return 0;
    if (mView == nullptr)
        mView = CreateEditorView();
    if (mView == nullptr)
        return 0;
    ViewRect size {};
    if (mView->getSize(&size) != kResultOk)
        return 0;
    mRect.top = static_cast<short>(size.top);
    mRect.left = static_cast<short>(size.left);
    mRect.bottom = static_cast<short>(size.bottom);
    mRect.right = static_cast<short>(size.right);
    *rect = &mRect;
    return 1;
}

intptr_t Wrapper::EditOpen(void* window)
{
    if (!EffectHasEditor() || window == nullptr || mViewAttached)
        return 0;
    if (mView == nullptr)
        mView = CreateEditorView();
    if (mView == nullptr)
        return 0;
    if (mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        EditClose();
        return 0;
    }
    mView->setFrame(static_cast<IPlugFrame*>(mContext));
    if (mView->attached(window, kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        EditClose();
        return 0;
    }
    mViewAttached = true;
    return 1;
}

void Wrapper::EditClose()
{
    if (mView == nullptr)
        return;
    if (mViewAttached)
        mView->removed();
    mView->setFrame(nullptr);
    mView->release();
    mView = nullptr;
    mViewAttached = false;
}

bool Wrapper::OnResizeView(IPlugView* view, ViewRect* size)
{
    if (view != mView || mHost == nullptr)
        return false;
    if (CallHost(audioMasterSizeWindow, size->getWidth(), size->getHeight(), nullptr, 0.0f) == 0)
        return false;
    return view->onSize(size) == kResultOk;
}

} // namespace Halvorn::WrapperLib::Vst2
