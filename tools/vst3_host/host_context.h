// What the host hands the plug-in: its IHostApplication (which also creates the IMessage
// and IAttributeList objects that component and controller talk through) and an
// IComponentHandler for the controller's edits and restart requests.
#pragma once

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <mutex>
#include <string>
#include <vector>


namespace vhost
{
class HostContext final : public Steinberg::Vst::HostApplication
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;

    // Plug-ins may treat hosts differently by name; tests stand in for other hosts.
    // Set it only while no plug-in is being created.
    void setName (const std::string& newName) { hostName = newName; }

private:
    std::string hostName = "vornelle-host";
};

class ComponentHandler final : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    // The flags of every restart the plug-in has asked for so far, in order: what a host
    // would have been told to re-read (parameter values after a state load, say).
    std::vector<Steinberg::int32> restartsAskedFor() const;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    // Owned by the plug-in instance, which outlives every reference the plug-in holds.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    // The plug-in may ask from its own threads as well as from within a host call.
    mutable std::mutex restartsLock;
    std::vector<Steinberg::int32> restarts;
};

// The host context handed to every factory and instance; lives as long as the process.
HostContext& hostContext();
} // namespace vhost
