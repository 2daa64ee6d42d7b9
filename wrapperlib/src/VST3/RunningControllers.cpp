#include "RunningControllers.h"

#include <algorithm>
#include <vector>

namespace Halvorn::WrapperLib
{

namespace
{
/** Until the GUI side exists there is no look-and-feel or image manager to share. */
class NullToolkitSharedObjects final : public IToolkitSharedObjects
{
public:
    void InstallDefaultLookAndFeel() override {}
    void DestroySharedObjects() override {}
};

std::vector<const void*>& List()
{
    static std::vector<const void*> list;
    return list;
}

NullToolkitSharedObjects gNullToolkitObjects;
IToolkitSharedObjects* gToolkitObjects = &gNullToolkitObjects;
} // namespace

size_t RunningControllers::GetCount()
{
    return List().size();
}

bool RunningControllers::Contains(const void* controller)
{
    const std::vector<const void*>& list = List();
    return std::find(list.begin(), list.end(), controller) != list.end();
}

bool RunningControllers::Append(const void* controller)
{
    if (Contains(controller))
        return false;
    List().push_back(controller);
    return true;
}

bool RunningControllers::Remove(const void* controller)
{
    std::vector<const void*>& list = List();
    const auto found = std::find(list.begin(), list.end(), controller);
    if (found == list.end())
        return false;
    list.erase(found);
    if (list.size() < list.capacity() / 2)
        list.shrink_to_fit();
    return true;
}

IToolkitSharedObjects& RunningControllers::GetToolkitObjects()
{
    return *gToolkitObjects;
}

void RunningControllers::SetToolkitObjects(IToolkitSharedObjects* objects)
{
    gToolkitObjects = objects != nullptr ? objects : &gNullToolkitObjects;
}

} // namespace Halvorn::WrapperLib
