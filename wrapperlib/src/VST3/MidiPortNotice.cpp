#include "MidiPortNotice.h"

namespace Halvorn::WrapperLib
{

std::string MidiPortNotice::Text(bool standalone, const std::string& managerPortName, const std::string& inUseMessage)
{
    if (standalone)
        return "Couldn't open port " + managerPortName + ".";
    return inUseMessage;
}

void MidiPortNotice::Show(IMessagePopup& popup, const std::string& text, std::function<void()> retry)
{
    popup.SetTitle(kTitle);
    popup.SetText(text);
    popup.AddButton(kCancel, [] { return true; });
    popup.AddButton(kRetry,
                    [retry = std::move(retry)]
                    {
                        if (retry)
                            retry();
                        return true;
                    });
    popup.Show();
}

} // namespace Halvorn::WrapperLib
