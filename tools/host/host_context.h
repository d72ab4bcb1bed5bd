// What the host hands the plug-in: its IHostApplication (which also creates the IMessage
// and IAttributeList objects that component and controller talk through) and an
// IComponentHandler that records what the controller reports.
#pragma once

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <atomic>
#include <cstdint>

namespace vhost
{
class HostContext final : public Steinberg::Vst::HostApplication
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
};

class ComponentHandler final : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    // Owned by the plug-in instance, which outlives every reference the plug-in holds.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    int performEditCount() const noexcept { return edits.load(); }
    std::int32_t restartFlagsSeen() const noexcept { return restartFlags.load(); }

private:
    std::atomic<int> edits { 0 };
    std::atomic<std::int32_t> restartFlags { 0 };
};
} // namespace vhost
