// What the host hands the plug-in: IHostApplication and IComponentHandler.
#include "host_context.h"

#include "public.sdk/source/vst/utility/stringconvert.h"

namespace vhost
{
using namespace Steinberg;

HostContext& hostContext()
{
    static HostContext context;
    return context;
}

tresult PLUGIN_API HostContext::getName (Vst::String128 name)
{
    return Vst::StringConvert::convert (hostName, name) ? kResultTrue : kInternalError;
}

// Nothing to record or automate: the host has no project, and it re-reads parameter
// infos and values whenever it needs them anyway. Restart requests are only noted.
tresult PLUGIN_API ComponentHandler::beginEdit (Vst::ParamID) { return kResultTrue; }
tresult PLUGIN_API ComponentHandler::performEdit (Vst::ParamID, Vst::ParamValue) { return kResultTrue; }
tresult PLUGIN_API ComponentHandler::endEdit (Vst::ParamID) { return kResultTrue; }

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    const std::lock_guard<std::mutex> hold (restartsLock);
    restarts.push_back (flags);
    return kResultTrue;
}

std::vector<int32> ComponentHandler::restartsAskedFor() const
{
    const std::lock_guard<std::mutex> hold (restartsLock);
    return restarts;
}

tresult PLUGIN_API ComponentHandler::queryInterface (const TUID queriedIid, void** obj)
{
    QUERY_INTERFACE (queriedIid, obj, FUnknown::iid, Vst::IComponentHandler)
    QUERY_INTERFACE (queriedIid, obj, Vst::IComponentHandler::iid, Vst::IComponentHandler)
    *obj = nullptr;
    return kNoInterface;
}
} // namespace vhost
