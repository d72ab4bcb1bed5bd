// A minimal LV2 host on lilv, as a session host runs a plug-in: every feature such a host
// gives, every port connected, presets restored through lilv before the first block and
// settings set on the parameters' control ports.
#include "lv2_host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"   // the SDK's own header
#include <lv2/atom/forge.h>
#pragma GCC diagnostic pop
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <limits>
#include <optional>
#include <map>
#include <unordered_map>
#include <utility>

namespace vlv2
{
namespace
{
// Owns one lilv node; lilv hands out both owned and borrowed nodes, this is for the owned.
struct Node
{
    // Takes ownership of the pointer, and null is allowed. Wrapping a borrowed node, such as a
    // port's symbol, would free it twice; those go to nodeText bare.
    explicit Node (LilvNode* n = nullptr) : node (n) {}
    // The source is left null, so just one of the two destructors frees the node. Declaring the
    // move also rules out copying.
    Node (Node&& other) noexcept : node (std::exchange (other.node, nullptr)) {}
    Node& operator= (Node&&) = delete;
    ~Node() { lilv_node_free (node); }
    // Lets a Node be passed straight to lilv calls. The pointer is borrowed and ends with the
    // Node; a temporary one lasts until the end of the full expression.
    operator const LilvNode*() const { return node; }
    explicit operator bool() const { return node != nullptr; }

    LilvNode* node;
};

// Owns a collection of nodes; lilv returns none at all where a query found nothing.
struct Nodes
{
    explicit Nodes (LilvNodes* n) : nodes (n) {}
    ~Nodes() { lilv_nodes_free (nodes); }
    Nodes (const Nodes&) = delete;

    // The callback gets nodes that the collection still owns, so it must copy what it wants to
    // keep. Their order is lilv's, and a caller that needs a fixed order has to sort.
    template <typename Function>
    void forEach (Function&& function) const
    {
        if (nodes != nullptr)
        {
            LILV_FOREACH (nodes, i, nodes)
                function (lilv_nodes_get (nodes, i));
        }
    }

    LilvNodes* nodes;
};

// Copies the text, so the result outlives the node. A missing node reads as an empty string, which
// lets callers pass query results unchecked.
std::string nodeText (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : "";
}

// The text of the first object of subject -> predicate; empty when there is none.
std::string valueText (LilvWorld* world, const LilvNode* subject, const LilvNode* predicate)
{
    // The temporary Node frees the query result after nodeText has copied its text.
    return nodeText (Node (lilv_world_get (world, subject, predicate, nullptr)));
}

// The host's URI <-> URID table. URIDs start at 1; 0 means "no URID".
class UridTable
{
public:
    // Both features carry `this` as their handle, so the table must stay at one address while a
    // plug-in holds them. The lambdas capture nothing, because the LV2 structs take plain C
    // function pointers.
    UridTable()
    {
        mapFeature.handle = this;
        mapFeature.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridTable*> (handle)->map (uri); };
        unmapFeature.handle = this;
        unmapFeature.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridTable*> (handle)->unmap (urid); };
    }

    // A copy would carry handles pointing at the old table. Deleting the copy also leaves no
    // implicit move.
    UridTable (const UridTable&) = delete;

    LV2_URID map (const char* uri)
    {
        // The next URID is offered and used only if the URI is new: the first gets 1, the second
        // 2, and asking for the first again returns 1. Pushing just the new keys keeps uris[urid -
        // 1] in step with ids.
        const auto [it, added] = ids.try_emplace (uri, (LV2_URID) (uris.size() + 1));
        if (added)
            uris.push_back (&it->first);
        return it->second;
    }

    const char* unmap (LV2_URID urid) const
    {
        // 0 and numbers not yet handed out give null; the subtraction is reached only once the
        // range is checked.
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
    }

    LV2_URID_Map mapFeature {};
    LV2_URID_Unmap unmapFeature {};

private:
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<const std::string*> uris;   // keys of ids never move
};

// 8-byte aligned storage for an atom sequence port.
struct AtomBuffer
{
    // Rounds up to whole 8-byte words: 65536 bytes take 8192 words, while 65537 take 8193 and give
    // a capacity of 65544. The storage starts zeroed.
    explicit AtomBuffer (size_t bytes) : words ((bytes + 7) / 8) {}
    // Points into the vector's own storage, so `words` must not be resized once a port is
    // connected to it.
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }
    uint32_t capacity() const { return (uint32_t) (words.size() * 8); }

    std::vector<uint64_t> words;
};
} // namespace

// Owns the lilv world and borrows `plugin` from it. Sessions keep a reference to this object, so
// it has to outlive them.
struct Lv2Bundle::World
{
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    std::string pluginUri;

    // Makes a new node that the caller owns through the returned Node.
    Node uri (const char* text) const { return Node (lilv_new_uri (world, text)); }

    ~World() { lilv_world_free (world); }
};

// Loads the bundles first and looks the plug-in up afterwards, since lilv can find only what has
// been loaded into its world. A plug-in that is absent or fails lilv's verification throws, so a
// constructed bundle has a usable `plugin`.
Lv2Bundle::Lv2Bundle (const std::string& bundleDirectory, const std::string& pluginUri,
                      const std::vector<std::string>& presetBundles)
    : world (std::make_unique<World>())
{
    world->pluginUri = pluginUri;
    // Only these bundles: a copy installed on the machine must not stand in for the build.
    auto load = [this] (std::string directory)
    {
        // Lilv expects a bundle URI to end in a slash; without it, relative names in the manifest
        // would resolve against the parent directory. "build/a.lv2" becomes "build/a.lv2/", and a
        // path that already ends in one is unchanged.
        if (directory.empty() || directory.back() != '/')
            directory += '/';
        const Node bundleUri (lilv_new_file_uri (world->world, nullptr, directory.c_str()));
        lilv_world_load_bundle (world->world, bundleUri);
    };
    load (bundleDirectory);
    for (const auto& presetBundle : presetBundles)
        load (presetBundle);

    const auto uri = world->uri (pluginUri.c_str());
    world->plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world->world), uri);
    if (world->plugin == nullptr)
        throw Lv2Error ("no plug-in " + pluginUri + " in " + bundleDirectory);
    if (! lilv_plugin_verify (world->plugin))
        throw Lv2Error ("the description of " + pluginUri + " does not verify");
}

// Defined here because unique_ptr needs the complete World type to delete it.
Lv2Bundle::~Lv2Bundle() = default;

std::string Lv2Bundle::name() const
{
    const Node name (lilv_plugin_get_name (world->plugin));
    return nodeText (name);
}

// Gives the texts of the values in lilv's order, or an empty list if the plug-in states none for
// this predicate.
std::vector<std::string> Lv2Bundle::pluginValues (const std::string& predicateUri) const
{
    std::vector<std::string> result;
    const Nodes values (lilv_plugin_get_value (world->plugin, world->uri (predicateUri.c_str())));
    values.forEach ([&] (const LilvNode* value) { result.push_back (nodeText (value)); });
    return result;
}

// Lists the control inputs that carry no designation. Designated ports, such as the enabled and
// free-wheeling ones, are for the host to drive, and connectPorts sets them. Session accepts just
// the symbols listed here as settings.
std::vector<Lv2Parameter> Lv2Bundle::parameters() const
{
    const auto* plugin = world->plugin;
    const auto controlClass = world->uri (LV2_CORE__ControlPort);
    const auto inputClass = world->uri (LV2_CORE__InputPort);
    const auto designation = world->uri (LV2_CORE__designation);
    const auto unit = world->uri ("http://lv2plug.in/ns/extensions/units#unit");

    std::vector<Lv2Parameter> result;
    for (uint32_t index = 0, count = lilv_plugin_get_num_ports (plugin); index < count; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        if (! lilv_port_is_a (plugin, port, controlClass) || ! lilv_port_is_a (plugin, port, inputClass)
            || Node (lilv_port_get (plugin, port, designation)))
            continue;

        Lv2Parameter p;
        // The symbol is borrowed from the port and must not be wrapped in a Node, whereas the name
        // below is a new node that needs freeing.
        p.symbol = nodeText (lilv_port_get_symbol (plugin, port));
        p.portIndex = index;
        const Node name (lilv_port_get_name (plugin, port));
        p.label = nodeText (name);
        const Node units (lilv_port_get (plugin, port, unit));
        p.unit = nodeText (units);

        LilvNode *defaultNode = nullptr, *minimumNode = nullptr, *maximumNode = nullptr;
        lilv_port_get_range (plugin, port, &defaultNode, &minimumNode, &maximumNode);
        // Lilv hands over new nodes here, or null where the description has no value. Taking
        // ownership before the check frees whichever were found if the next line throws.
        const Node defaultValue (defaultNode), minimum (minimumNode), maximum (maximumNode);
        if (! defaultValue || ! minimum || ! maximum)
            throw Lv2Error ("port " + p.symbol + " lacks a default, minimum or maximum");
        p.defaultValue = lilv_node_as_float (defaultValue);
        p.minimum = lilv_node_as_float (minimum);
        p.maximum = lilv_node_as_float (maximum);

        // Labels are ordered by their values, not as declared: (2, "C"), (0, "A"), (1, "B") gives
        // A, B, C. The values are then dropped, so a label's index equals its value only where the
        // points run 0, 1, 2 and so on.
        std::vector<std::pair<float, std::string>> points;
        if (auto* scalePoints = lilv_port_get_scale_points (plugin, port))
        {
            LILV_FOREACH (scale_points, i, scalePoints)
            {
                const auto* point = lilv_scale_points_get (scalePoints, i);
                points.emplace_back (lilv_node_as_float (lilv_scale_point_get_value (point)),
                                     nodeText (lilv_scale_point_get_label (point)));
            }
            // The points and their labels belong to this collection, so their texts are copied
            // above before it is freed.
            lilv_scale_points_free (scalePoints);
        }
        std::sort (points.begin(), points.end());
        for (auto& point : points)
            p.scalePointLabels.push_back (std::move (point.second));

        result.push_back (std::move (p));
    }
    return result;
}

// Finds the presets related to the plug-in among the loaded bundles. A preset without a label or
// comment gets an empty text for it.
std::vector<Lv2Preset> Lv2Bundle::presets() const
{
    auto* w = world->world;
    const auto presetClass = world->uri (LV2_PRESETS__Preset);
    const auto label = world->uri (LILV_NS_RDFS "label");
    const auto comment = world->uri (LILV_NS_RDFS "comment");

    std::vector<Lv2Preset> result;
    const Nodes related (lilv_plugin_get_related (world->plugin, presetClass));
    related.forEach ([&] (const LilvNode* preset)
    {
        // Labels may sit in the preset's own file rather than the manifest.
        lilv_world_load_resource (w, preset);
        result.push_back ({ nodeText (preset), valueText (w, preset, label), valueText (w, preset, comment) });
    });
    // Sorting by URI makes the list independent of the order in which lilv returns the presets.
    std::sort (result.begin(), result.end(), [] (const auto& a, const auto& b) { return a.uri < b.uri; });
    return result;
}

// One instance with every port connected, the request's preset restored and its
// settings queued for the first block; freed with the session.
class Lv2Bundle::Session
{
public:
    // Checks the request, builds the options and features, reads the preset, lays out the ports,
    // then instantiates, connects, restores and activates. The checks that throw come no later
    // than instantiation, because a constructor that throws does not run ~Session and a live
    // instance would be left behind.
    Session (const World& w, const std::vector<Lv2Parameter>& declared, const Lv2RenderRequest& request)
        : world (w), blockSize (request.blockSize)
    {
        // run() copies channels 0 and 1 without asking again.
        if (request.input.getNumChannels() != 2)
            throw Lv2Error ("the input must have two channels");
        // run() advances by this amount, so a block size of 0 would never reach the end of the
        // input.
        if (request.blockSize < 1)
            throw Lv2Error ("the block size must be at least 1");

        for (const auto& p : declared)
            parameterPorts.emplace (p.symbol, p.portIndex);

        // Settings name parameter ports; anything else is a caller's bug.
        for (const auto& setting : request.settings)
        {
            const auto port = parameterPorts.find (setting.symbol);
            if (port == parameterPorts.end())
                throw Lv2Error ("no parameter port " + setting.symbol);
            // Settings are queued rather than written now, because connectPorts later fills the
            // controls with their defaults. If a symbol occurs twice, both are queued and the
            // later value wins.
            changes.emplace_back (port->second, setting.value);
        }

        // These members need their values before instantiation, as the options below hold pointers
        // to them and the plug-in may read them while it is being created.
        maxBlock = nominalBlock = (int32_t) request.blockSize;
        rate = (float) request.sampleRate;
        const auto atomInt = urids.map (LV2_ATOM__Int);
        // The zeroed last entry ends the array for the plug-in. The list must not grow afterwards,
        // since optionsFeature keeps its data pointer.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &nominalBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), urids.map (LV2_ATOM__Float), &rate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        mapFeature = { LV2_URID__map, &urids.mapFeature };
        unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        // The null pointer ends the list. The same list serves instantiation, restoring and
        // saving, so the plug-in sees the same features in each.
        features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

        // Held by unique_ptr so that the state is freed on a throw as well as at the end of the
        // constructor.
        std::unique_ptr<LilvState, void (*) (LilvState*)> preset (nullptr, lilv_state_free);
        if (! request.presetUri.empty())
        {
            const auto uri = world.uri (request.presetUri.c_str());
            // Asks whether the loaded bundles declare this URI to be a preset, so that a mistyped
            // URI is reported as missing rather than as unreadable.
            if (! lilv_world_ask (world.world, uri, world.uri (LILV_NS_RDF "type"), world.uri (LV2_PRESETS__Preset)))
                throw Lv2Error ("no preset " + request.presetUri);
            // The manifest may merely point to the preset's own file, so that file is loaded
            // before the state is read from the world.
            lilv_world_load_resource (world.world, uri);
            preset.reset (lilv_state_new_from_world (world.world, &urids.mapFeature, uri));
            if (preset == nullptr)
                throw Lv2Error ("lilv could not read the preset " + request.presetUri);
        }

        // Fills `connections`, which the loop after instantiation walks. It comes before the
        // instance exists because it throws on an unsuitable port layout.
        connectPorts (request.enabled);

        instance = lilv_plugin_instantiate (world.plugin, request.sampleRate, features.data());
        if (instance == nullptr)
            throw Lv2Error ("the plug-in refused to instantiate");
        // The buffers are connected once and keep their addresses for the whole session; later
        // blocks only change what is in them.
        for (const auto& [index, data] : connections)
            lilv_instance_connect_port (instance, index, data);

        // A preset sets the parameter ports it carries, as a host applies it; any other
        // port value in it goes nowhere: a preset must not switch the plug-in off or offline.
        if (preset != nullptr)
            lilv_state_restore (preset.get(), instance, &Session::setPortValue, this, 0, features.data());

        lilv_instance_activate (instance);

        // Ports changed from the first block on count as the host's changes; a restored
        // state takes the ports as they are then. A host sets controls on top of a preset
        // after loading it, so the preset's block comes first.
        if (preset != nullptr && ! changes.empty())
            lilv_instance_run (instance, 0);
        // The ports are connected to these floats, so a plain write is enough for the plug-in to
        // see the value at its next run.
        for (const auto& [index, value] : changes)
            controls[index] = value;
        // A block of no frames takes the settings before the audio starts, as the VST3
        // host sets its parameters before processing: timings then hold the audio alone.
        lilv_instance_run (instance, 0);
    }

    // An activated instance is deactivated before it is freed. The body runs before the members
    // are destroyed, so the buffers, options and URID table are still there for both calls.
    ~Session()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    Session (const Session&) = delete;

    // Renders the input in blocks and returns stereo audio of the same length. 1000 frames in
    // blocks of 512 run as 512 and then 488. Nothing resets the plug-in between calls, so a second
    // call continues from the state the first one left.
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, double* runSeconds = nullptr)
    {
        std::chrono::steady_clock::duration inRun {};
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.mapFeature);
        const auto atomChunk = urids.map (LV2_ATOM__Chunk);

        const auto total = input.getNumSamples();
        juce::AudioBuffer<float> output (2, total);
        for (int position = 0; position < total; position += blockSize)
        {
            const auto count = std::min (blockSize, total - position);

            // The input sequence is rewritten for each block: opening and closing it at once
            // leaves a valid header with no events, so the plug-in does not see leftovers.
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn[0].sequence()), atomIn[0].capacity());
            LV2_Atom_Forge_Frame sequenceFrame;
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
            lv2_atom_forge_pop (&forge, &sequenceFrame);

            // An output sequence arrives as an empty chunk the size of the buffer.
            auto* out = atomOut[0].sequence();
            // Set anew for each block, because the plug-in overwrites this header with its own
            // sequence. An atom's size leaves out its 8-byte header, so a buffer of 65536 bytes
            // announces 65528.
            out->atom.type = atomChunk;
            out->atom.size = atomOut[0].capacity() - (uint32_t) sizeof (LV2_Atom);

            // Samples go to the start of the connected buffers whatever the position. A short last
            // block leaves older samples behind its end, and `count` tells the plug-in where to
            // stop.
            for (int channel = 0; channel < 2; ++channel)
                std::memcpy (audioIn[(size_t) channel].data(), input.getReadPointer (channel, position), sizeof (float) * (size_t) count);

            // The clock surrounds the plug-in's call alone, so copying and sequence set-up do not
            // count. A steady clock is unaffected by changes to the system time.
            const auto started = std::chrono::steady_clock::now();
            lilv_instance_run (instance, (uint32_t) count);
            inRun += std::chrono::steady_clock::now() - started;

            for (int channel = 0; channel < 2; ++channel)
                std::memcpy (output.getWritePointer (channel, position), audioOut[(size_t) channel].data(), sizeof (float) * (size_t) count);
        }
        if (runSeconds != nullptr)
            *runSeconds = std::chrono::duration<double> (inRun).count();
        return output;
    }

    // What the plug-in's state interface stores under <plugin>:StateString, decoded: JUCE
    // keeps its state block there as its own base64 text.
    std::vector<char> stateBlock()
    {
        const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (iface == nullptr || iface->save == nullptr)
            throw Lv2Error ("the plug-in has no state interface");

        // The store callback is a plain C function and cannot capture, so its handle carries the
        // wanted key and type in and the text out.
        struct Capture
        {
            LV2_URID key, stringType;
            std::optional<std::string> text;
        } capture { urids.map ((world.pluginUri + ":StateString").c_str()), urids.map (LV2_ATOM__String), {} };

        // Called by the plug-in for the properties it saves. Other keys and types are passed over
        // with success, so that saving goes on to the one wanted here. The text is copied because
        // the pointer need not outlive the call.
        const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
        {
            auto& c = *static_cast<Capture*> (handle);
            // The size includes the terminating NUL: "AB" arrives as 3 bytes and 2 are kept.
            // Checking for more than 0 stops the subtraction from wrapping round.
            if (key == c.key && type == c.stringType && size > 0)
                c.text.emplace (static_cast<const char*> (value), size - 1);   // without the terminating NUL
            return LV2_STATE_SUCCESS;
        };
        const auto status = iface->save (lilv_instance_get_handle (instance), store, &capture,
                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
        // The optional tells a string that was not stored from one that was stored empty; the
        // empty one passes this check.
        if (status != LV2_STATE_SUCCESS || ! capture.text)
            throw Lv2Error ("the plug-in stored no state string");

        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (*capture.text))
            throw Lv2Error ("the plug-in's state string is not its base64 text");
        const auto* bytes = static_cast<const char*> (block.getData());
        // Copies the bytes out before `block` goes; the two pointers select the vector's range
        // constructor.
        return { bytes, bytes + block.getSize() };
    }

    // The instance's state as lilv takes it for a preset: the plug-in's properties and
    // the parameter ports' values.
    std::unique_ptr<LilvState, void (*) (LilvState*)> lilvState()
    {
        // No directories are passed, hence the four nulls. Lilv asks portValue for the port
        // values, with this session as its user data. The result may be null, which the caller has
        // to check.
        return { lilv_state_new_from_instance (world.plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr,
                                               nullptr, &Session::portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                               features.data()),
                 lilv_state_free };
    }

    // Public because savePreset must use this same table: the URIDs inside a saved state have a
    // meaning only here.
    UridTable urids;

private:
    // Lilv calls this for the port values in a preset while restoring it. The value lands in the
    // float the port is connected to.
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& session = *static_cast<Session*> (self);
        const auto port = session.parameterPorts.find (symbol);
        // Unknown symbols, including the designated ports, and values that are not a single float
        // are ignored, so those controls keep what connectPorts gave them.
        if (port == session.parameterPorts.end() || size != sizeof (float) || type != session.urids.map (LV2_ATOM__Float))
            return;
        std::memcpy (&session.controls[port->second], value, sizeof (float));
    }

    // The reverse of setPortValue: it offers the current value of a parameter port, and null for a
    // port that is not a parameter. The pointer leads into `controls` and is valid while the
    // session lives.
    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto& session = *static_cast<Session*> (self);
        const auto port = session.parameterPorts.find (symbol);
        if (port == session.parameterPorts.end())
            return nullptr;
        *size = sizeof (float);
        *type = session.urids.map (LV2_ATOM__Float);
        return &session.controls[port->second];
    }

    // Works in two passes: the first creates the buffers and connects the controls, the second
    // connects the audio and atom ports once those lists have stopped growing. Both passes only
    // record addresses; the constructor hands them to the instance.
    void connectPorts (bool enabled)
    {
        const auto* plugin = world.plugin;
        const auto audioClass = world.uri (LV2_CORE__AudioPort);
        const auto controlClass = world.uri (LV2_CORE__ControlPort);
        const auto atomClass = world.uri (LV2_ATOM__AtomPort);
        const auto inputClass = world.uri (LV2_CORE__InputPort);
        const auto designation = world.uri (LV2_CORE__designation);
        const auto enabledDesignation = world.uri (LV2_CORE_PREFIX "enabled");   // newer than JUCE's copy of the SDK
        const auto freeWheelingDesignation = world.uri (LV2_CORE__freeWheeling);
        const auto minimumSize = world.uri (LV2_RESIZE_PORT__minimumSize);

        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        const auto block = (size_t) blockSize;
        // Sized once for all ports and indexed by port number, so the addresses taken below stay
        // valid. Entries of audio and atom ports are simply unused.
        controls.assign (numPorts, 0.0f);

        for (uint32_t index = 0; index < numPorts; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            const Node portDesignation (lilv_port_get (plugin, port, designation));

            if (lilv_port_is_a (plugin, port, audioClass))
            {
                // A buffer holds one full block, the largest count run() asks for.
                auto& list = isInput ? audioIn : audioOut;
                list.emplace_back (block, 0.0f);
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                if (isInput)
                {
                    LilvNode* defaultNode = nullptr;
                    lilv_port_get_range (plugin, port, &defaultNode, nullptr, nullptr);
                    // A port without a default starts at 0. The designations are looked at
                    // afterwards, so the host's choice replaces the declared default.
                    controls[index] = defaultNode != nullptr ? lilv_node_as_float (defaultNode) : 0.0f;
                    lilv_node_free (defaultNode);
                    if (portDesignation && lilv_node_equals (portDesignation, enabledDesignation))
                        controls[index] = enabled ? 1.0f : 0.0f;
                    if (portDesignation && lilv_node_equals (portDesignation, freeWheelingDesignation))
                        controls[index] = 1.0f;   // an offline render, as the VST3 host does
                }
                // Output controls are connected too, because the plug-in writes to them.
                connections.emplace_back (index, &controls[index]);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                const Node size (lilv_port_get (plugin, port, minimumSize));
                // At least 65536 bytes, or more if the port asks: a minimum of 8192 still gets
                // 65536, while 100000 gets 100000.
                const auto bytes = std::max<size_t> (size ? (size_t) lilv_node_as_int (size) : 0, 65536);
                (isInput ? atomIn : atomOut).emplace_back (bytes);
            }
            else
            {
                // Stops here rather than running the plug-in with a port left unconnected.
                throw Lv2Error ("port " + std::to_string (index) + " has a type this host does not know");
            }
        }
        // run() relies on exactly this layout: it uses audio buffers 0 and 1 and the first atom
        // buffer each way without further checks.
        if (audioIn.size() != 2 || audioOut.size() != 2 || atomIn.size() != 1 || atomOut.size() != 1)
            throw Lv2Error ("expected two audio inputs, two audio outputs and one atom port each way");

        // Vectors are complete now, so their buffers stay put while connected.
        for (uint32_t index = 0, nextIn = 0, nextOut = 0; index < numPorts; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            // Audio ports take buffers in port order, so the first audio input becomes channel 0
            // and the second channel 1; outputs are counted separately.
            if (lilv_port_is_a (plugin, port, audioClass))
                connections.emplace_back (index, isInput ? audioIn[nextIn++].data() : audioOut[nextOut++].data());
            else if (lilv_port_is_a (plugin, port, atomClass))
                connections.emplace_back (index, isInput ? (void*) atomIn[0].sequence() : (void*) atomOut[0].sequence());
        }
    }

    // Borrowed from the bundle, so a session must not outlive it; the methods below keep theirs as
    // locals.
    const World& world;
    const int blockSize;
    std::vector<std::pair<uint32_t, float>> changes;   // port index, value
    std::map<std::string, uint32_t> parameterPorts;   // symbol -> port index

    // Options and features live as long as the instance.
    int32_t maxBlock = 0, minBlock = 1, nominalBlock = 0;   // the last block may be shorter
    // A float because the option announces an Atom Float; instantiation gets the request's rate
    // directly.
    float rate = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<float> controls;
    std::vector<AtomBuffer> atomIn, atomOut;
    std::vector<std::pair<uint32_t, void*>> connections;
    // Stays null until instantiation succeeds, which the destructor checks.
    LilvInstance* instance = nullptr;
};

// A new session for the call, so nothing carries over from an earlier render. The session copies
// the symbols and port numbers it needs, so the temporary parameter list may go after
// construction.
juce::AudioBuffer<float> Lv2Bundle::render (const Lv2RenderRequest& request) const
{
    Session session (*world, parameters(), request);
    return session.run (request.input);
}

// Repeats the input on one session and keeps the shortest time, which is the least disturbed by
// other work on the machine: 0.31, 0.28 and 0.30 s give 0.28. Set-up is not timed, and later
// passes start from the plug-in state the earlier ones left. With no repetitions the result is
// infinity.
double Lv2Bundle::bestRunSeconds (const Lv2RenderRequest& request, int repetitions) const
{
    Session session (*world, parameters(), request);
    double best = std::numeric_limits<double>::infinity();
    for (int r = 0; r < repetitions; ++r)
    {
        double seconds = 0;
        session.run (request.input, &seconds);
        best = std::min (best, seconds);
    }
    return best;
}

// The state is taken after the input has been rendered, so it reflects the plug-in as it stands
// after processing.
std::vector<char> Lv2Bundle::savedState (const Lv2RenderRequest& request) const
{
    Session session (*world, parameters(), request);
    session.run (request.input);
    return session.stateBlock();
}

void Lv2Bundle::savePreset (const Lv2RenderRequest& request, const Lv2Preset& preset, const std::string& directory,
                            const std::string& fileName) const
{
    // The session is declared before the state, so the state is freed first, while the instance
    // and URID table still exist.
    Session session (*world, parameters(), request);
    session.run (request.input);
    const auto state = session.lilvState();
    if (state == nullptr)
        throw Lv2Error ("lilv took no state from the plug-in");

    lilv_state_set_label (state.get(), preset.label.c_str());
    // The size counts the terminating NUL, as an atom string requires; an empty comment adds no
    // property at all.
    if (! preset.comment.empty())
        lilv_state_set_metadata (state.get(), session.urids.map (LILV_NS_RDFS "comment"), preset.comment.c_str(),
                                 preset.comment.size() + 1, session.urids.map (LV2_ATOM__String),
                                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    // Both directions of the URID table are needed, because the file stores URIs where the state
    // holds numbers. A result other than 0 means failure.
    if (lilv_state_save (world->world, &session.urids.mapFeature, &session.urids.unmapFeature, state.get(),
                         preset.uri.c_str(), directory.c_str(), fileName.c_str()) != 0)
        throw Lv2Error ("lilv could not save the preset " + preset.label + " into " + directory);
}
} // namespace vlv2
