// The host's IParameterChanges / IParamValueQueue.
#include "parameter_changes.h"

#include <algorithm>

namespace vhost
{
using namespace Steinberg;

// An index outside the list returns kResultFalse and leaves both outputs untouched.
tresult PLUGIN_API ParameterValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= (int32) points.size())
        return kResultFalse;
    sampleOffset = points[(size_t) index].first;
    value = points[(size_t) index].second;
    return kResultTrue;
}

// The binary search finds the first point not before sampleOffset, which keeps the list ordered
// whatever order the points arrive in. With points at 0 and 64, adding 32 inserts at index 1 and
// moves 64 to index 2; adding 64 again overwrites its value in place. An index handed out earlier
// can therefore go stale.
tresult PLUGIN_API ParameterValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // A second point at the same offset replaces the first, as the SDK's own queue does.
    auto it = std::lower_bound (points.begin(), points.end(), sampleOffset,
                                [] (const auto& point, int32 offset) { return point.first < offset; });
    if (it != points.end() && it->first == sampleOffset)
        it->second = value;
    else
        it = points.insert (it, { sampleOffset, value });
    index = (int32) (it - points.begin());
    return kResultTrue;
}

tresult PLUGIN_API ParameterValueQueue::queryInterface (const TUID queriedIid, void** obj)
{
    // The macro returns from the function on a match, so the lines after the two tests run just
    // for an unknown interface.
    QUERY_INTERFACE (queriedIid, obj, FUnknown::iid, Vst::IParamValueQueue)
    QUERY_INTERFACE (queriedIid, obj, Vst::IParamValueQueue::iid, Vst::IParamValueQueue)
    *obj = nullptr;
    return kNoInterface;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChangeList::getParameterData (int32 index)
{
    if (index < 0 || index >= (int32) queues.size())
        return nullptr;
    return queues[(size_t) index].get();
}

// Asking twice for one ID gives the same queue and index, so its points gather in one place. A new
// queue starts without points and goes to the end, which leaves earlier indices valid.
Vst::IParamValueQueue* PLUGIN_API ParameterChangeList::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i]->getParameterId() == id)
        {
            index = (int32) i;
            return queues[i].get();
        }
    }
    queues.push_back (std::make_unique<ParameterValueQueue> (id));
    index = (int32) queues.size() - 1;
    return queues.back().get();
}

tresult PLUGIN_API ParameterChangeList::queryInterface (const TUID queriedIid, void** obj)
{
    QUERY_INTERFACE (queriedIid, obj, FUnknown::iid, Vst::IParameterChanges)
    QUERY_INTERFACE (queriedIid, obj, Vst::IParameterChanges::iid, Vst::IParameterChanges)
    *obj = nullptr;
    return kNoInterface;
}
} // namespace vhost
