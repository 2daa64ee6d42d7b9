#pragma once

#include "Params/IParamListener.h"
#include "Params/ParamListenerRegistry.h"

#include <functional>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/** One notification as a listener received it. */
struct Notification
{
    uint32_t mId;
    ParamValue mValue;
    int mOrigin;
};

/** Records every notification; runs an optional action inside each one. */
class RecordingListener : public IParamListener
{
public:
    void ParamChangedNotification(uint32_t id, const ParamValue& value, int origin) override
    {
        mCalls.push_back({ id, value, origin });
        if (mOnNotify)
            mOnNotify(id);
    }

    std::vector<Notification> mCalls;
    std::function<void(uint32_t)> mOnNotify;
};

} // namespace Halvorn::WrapperLib::Testing
