// The host's IParameterChanges / IParamValueQueue: the automation points it hands to
// IAudioProcessor::process for one block, and the list the plug-in fills in return.
#pragma once

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <memory>
#include <utility>
#include <vector>

namespace vhost
{
// The points of one parameter within a block. The list that made the queue owns it, and the index
// arguments refer to positions in offset order rather than in the order of adding.
class ParameterValueQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    explicit ParameterValueQueue (Steinberg::Vst::ParamID id) : paramId (id) {}

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return paramId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                            Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    // The constant count means that release deletes nothing. A plug-in's reference does not keep
    // the queue alive.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }    // owned by its list
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Steinberg::Vst::ParamID paramId;
    // Each pair is a sample offset and its value, with no offset occurring twice. addPoint's
    // binary search depends on this order, so new points have to go through it.
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;   // ordered by offset
};

// Holds at most one queue for each parameter ID, in the order the IDs were first added. It hands
// out plain pointers and stays the owner of the queues.
class ParameterChangeList final : public Steinberg::Vst::IParameterChanges
{
public:
    // Destroys the queues, so pointers from getParameterData and addParameterData are dead
    // afterwards.
    void clear() { queues.clear(); }
    // Counts queues, not points: a list whose one queue has no points is not empty.
    bool empty() const noexcept { return queues.empty(); }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }    // owned by the render loop
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    // Held by pointer so that a queue keeps its address when the vector grows; a plug-in may still
    // be filling one while it adds the next.
    std::vector<std::unique_ptr<ParameterValueQueue>> queues;
};
} // namespace vhost
