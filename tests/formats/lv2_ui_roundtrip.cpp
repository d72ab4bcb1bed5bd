// The plug-in's own window in an LV2 host, as Ardour or jalv.gtk3 show it. This program
// is that host: it loads the built bundle with lilv, runs the plug-in on an audio thread
// of its own, embeds the UI (an X11UI in the same module, reaching the processor through
// instance-access) in a window it owns, and drives the UI's event loop from the idle
// callback, as those hosts do from their UI timer. Knobs are turned with real pointer
// input (XTest) and read back from the window's pixels.
//
// The host owns the control input ports, so what the user turns in the window reaches the
// host (its automation lanes, its saved session, its generic controls) only through the
// UI's write_function. These tests check that a turned knob gets there, that the plug-in
// keeps the value once the host passes it back through the port, that nothing the user
// left alone is written with another value, that the window opens showing the values the
// host's ports hold, and that a value the host sets (automation) moves the knob without
// the UI writing anything back to that port.
//
// Run it through lv2_ui_test.sh, which gives it a display of its own.

// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#ifndef VORNELLE_LV2_BUNDLE
#error "define VORNELLE_LV2_BUNDLE as the built LV2 bundle's folder"
#endif
#ifndef VORNELLE_LV2_URI
#error "define VORNELLE_LV2_URI as the plug-in's URI"
#endif

namespace
{
using Clock = std::chrono::steady_clock;

// Every wait below ends when its condition holds; the deadline only turns a hang into a
// failure. It is generous on purpose: on a busy machine everything is slower, and a slow
// start is not a fault of the plug-in.
constexpr auto deadline = std::chrono::seconds (120);

constexpr double sampleRate = 48000.0;
constexpr int32_t maxBlockLength = 512;
constexpr size_t atomBufferBytes = 16384; // above the atom ports' rsz:minimumSize

constexpr double pi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------
// What the test knows of the window it drives.

// Where each knob sits (editor/editor.cpp, resized()): the window is 900 x 560, with a
// 760 x 455 panel centred in it; two rows of five 80 x 80 knobs, 144 px apart.
constexpr int editorWidth = 900;
constexpr int editorHeight = 560;
constexpr int panelX = (editorWidth - 760) / 2;
constexpr int panelY = (editorHeight - 455) / 2;
constexpr int knobSize = 80;

struct KnobPlace
{
    const char* symbol;
    int column, row;
};

constexpr KnobPlace knobPlaces[] = {
    { "hp_res", 0, 0 }, { "lp_res", 1, 0 }, { "motion", 2, 0 }, { "drive", 3, 0 }, { "wide", 4, 0 },
    { "hp_freq", 0, 1 }, { "lp_freq", 1, 1 }, { "time", 2, 1 }, { "gain", 3, 1 }, { "mix", 4, 1 },
};

// The knob's travel (editor/editor.cpp, setupKnob): 270 degrees clockwise from lower
// left, through the top, to lower right; angles clockwise from 12 o'clock.
constexpr double rotaryStart = 3.9269907;
constexpr double rotaryEnd = 8.6393795;

// The cutoffs give the low end more of the travel (plugin/parameter_table.h); the other
// knobs are linear.
double knobProportionFor (const std::string& symbol, double value, double minimum, double maximum)
{
    const auto linear = std::clamp ((value - minimum) / (maximum - minimum), 0.0, 1.0);
    return symbol == "hp_freq" || symbol == "lp_freq" ? std::pow (linear, 0.35) : linear;
}

// A knob shows a value when its dot stands within this much of its travel (about a
// degree) of where that value puts it: the dot's centre, weighed from anti-aliased
// pixels, lands within a hundredth of that, and a step of the linear knobs (1 % of the
// range) is more than twice as far.
constexpr double knobTolerance = 0.004;

// Controls the host's ports hold from before the first block, away from their defaults.
const std::pair<const char*, float> startingValues[] = { { "drive", 0.6f }, { "lp_freq", 3000.0f } };

// ---------------------------------------------------------------------------------------
// Host services.

class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto [it, added] = ids.emplace (uri, (LV2_URID) uris.size() + 1);
        if (added)
            uris.emplace_back (uri);
        return it->second;
    }

    std::string unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return id >= 1 && id <= uris.size() ? uris[id - 1] : std::string();
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };

private:
    std::mutex mutex;
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// The plug-in runs on a thread of its own, as in any host: values the host sets reach the
// processor there, while the UI runs on the host's UI thread (this test's main thread).
class AudioThread
{
public:
    explicit AudioThread (std::function<void()> blockIn) : block (std::move (blockIn)), thread ([this] { loop(); }) {}

    ~AudioThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Runs one block there and waits for it; false if it did not end within the deadline.
    bool runOneBlock()
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto wanted = ++requested;
        wake.notify_all();
        return done.wait_for (lock, deadline, [&] { return completed >= wanted; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            wake.wait (lock, [&] { return quit || requested > completed; });
            if (requested == completed) // asked to quit with nothing left to run
                return;
            lock.unlock();
            block();
            lock.lock();
            ++completed;
            done.notify_all();
        }
    }

    std::function<void()> block;
    std::mutex mutex;
    std::condition_variable wake, done;
    uint64_t requested = 0, completed = 0;
    bool quit = false;
    std::thread thread;
};

// X protocol errors. Xlib's default handler ends the process on any error, on any
// connection; hosts install their own, and GTK's and Qt's let an error on a connection
// they did not open pass. So does this one: an error on the plug-in's own connection is
// printed once per kind and otherwise left to the plug-in; one on the host's connection
// (the test's own requests) fails the test.
struct XErrors
{
    static inline Display* hostDisplay = nullptr;
    static inline std::atomic<int> onHostDisplay { 0 };
    static inline std::mutex mutex;
    static inline std::vector<std::pair<int, int>> seenOnPluginDisplay;

    static int handler (Display* display, XErrorEvent* event)
    {
        char text[128] = {};
        XGetErrorText (display, event->error_code, text, sizeof (text));
        if (display == hostDisplay)
        {
            ++onHostDisplay;
            std::fprintf (stderr, "X error on the host's connection: %s, request %d.%d, resource 0x%lx\n", text,
                          event->request_code, event->minor_code, event->resourceid);
            return 0;
        }
        const std::lock_guard<std::mutex> lock (mutex);
        const std::pair<int, int> kind { event->request_code, event->error_code };
        if (std::find (seenOnPluginDisplay.begin(), seenOnPluginDisplay.end(), kind) == seenOnPluginDisplay.end())
        {
            seenOnPluginDisplay.push_back (kind);
            std::fprintf (stderr, "note: X error on the plug-in's connection (left to it, as hosts do): %s, "
                                  "request %d.%d, resource 0x%lx\n", text, event->request_code, event->minor_code,
                          event->resourceid);
        }
        return 0;
    }
};

// lilv hands out strings it owns as char* to be freed by it.
std::string filePathOf (const LilvNode* uri)
{
    if (uri == nullptr || ! lilv_node_is_uri (uri))
        return {};
    char* path = lilv_file_uri_parse (lilv_node_as_uri (uri), nullptr);
    std::string result = path != nullptr ? path : "";
    lilv_free (path);
    return result;
}

// The state the plug-in saves is its framework's block: the text after a length and a
// dot packs six bits per character, least significant bits first, in the alphabet below;
// the bytes are an 8-byte header and then the XML document with the parameter values.
std::optional<std::string> xmlOfSavedState (const std::string& text)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    const auto size = std::strtoul (text.substr (0, dot).c_str(), nullptr, 10);

    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = dot + 1; i < text.size() && text[i] != '\0'; ++i)
    {
        const auto value = alphabet.find (text[i]);
        if (value == std::string::npos)
            return std::nullopt;
        bits |= (uint32_t) value << count;
        count += 6;
        while (count >= 8)
        {
            bytes.push_back ((char) (bits & 0xffu));
            bits >>= 8;
            count -= 8;
        }
    }
    if (bytes.size() < size || size < 8)
        return std::nullopt;
    bytes.resize (size);
    const auto xml = bytes.substr (8);
    return xml.substr (0, xml.find ('\0'));
}

// <PARAM id="drive" value="0.75"/> for each parameter, in any attribute order.
std::map<std::string, double> parameterValuesInXml (const std::string& xml)
{
    const auto attribute = [] (const std::string& element, const std::string& name) -> std::optional<std::string>
    {
        const auto key = " " + name + "=\"";
        const auto at = element.find (key);
        if (at == std::string::npos)
            return std::nullopt;
        const auto from = at + key.size();
        const auto to = element.find ('"', from);
        if (to == std::string::npos)
            return std::nullopt;
        return element.substr (from, to - from);
    };

    std::map<std::string, double> values;
    for (auto at = xml.find ("<PARAM "); at != std::string::npos; at = xml.find ("<PARAM ", at + 1))
    {
        const auto element = xml.substr (at, xml.find ('>', at) - at);
        const auto id = attribute (element, "id");
        const auto value = attribute (element, "value");
        if (id && value)
            values[*id] = std::strtod (value->c_str(), nullptr);
    }
    return values;
}

std::string describe (double value)
{
    std::ostringstream text;
    text << std::setprecision (9) << value;
    return text.str();
}

// ---------------------------------------------------------------------------------------

struct PortWrite
{
    uint32_t port = 0;
    uint32_t bufferSize = 0;
    uint32_t protocol = 0;
    float value = std::numeric_limits<float>::quiet_NaN(); // when it is one float
    float hostValue = std::numeric_limits<float>::quiet_NaN(); // the host's port value at the time
    bool onUiThread = false;
};

struct ControlPort
{
    std::string symbol;
    uint32_t index = 0;
    float minimum = 0, maximum = 1, defaultValue = 0;
};

class Lv2UiHost : public ::testing::Test
{
protected:
    // One world and one load of the module for all tests, as a host session keeps them.
    static void SetUpTestSuite()
    {
        XInitThreads(); // the plug-in talks to the same X server from its own threads
        XSetErrorHandler (&XErrors::handler);

        world = lilv_world_new();
        // This bundle only: never a copy installed on the machine.
        const std::string bundle = std::string (VORNELLE_LV2_BUNDLE) + "/";
        LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, bundle.c_str());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);

        LilvNode* pluginUri = lilv_new_uri (world, VORNELLE_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
        lilv_node_free (pluginUri);
        if (plugin == nullptr)
            return;

        libraryPath = filePathOf (lilv_plugin_get_library_uri (plugin));
        // Held for the whole run, so the module stays loaded between the tests' instances.
        uiLibrary = dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (uiLibrary == nullptr)
            uiLibraryError = dlerror();
    }

    static void TearDownTestSuite()
    {
        if (uiLibrary != nullptr)
            dlclose (uiLibrary);
        uiLibrary = nullptr;
        plugin = nullptr;
        if (world != nullptr)
            lilv_world_free (world);
        world = nullptr;
    }

    void SetUp() override
    {
        uiThread = std::this_thread::get_id();
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "no DISPLAY: run this through lv2_ui_test.sh";
        ASSERT_NE (plugin, nullptr) << "lilv found no plug-in " << VORNELLE_LV2_URI << " in " << VORNELLE_LV2_BUNDLE
                                    << " (build the LV2 target first)";
        ASSERT_NE (uiLibrary, nullptr) << "dlopen " << libraryPath << ": " << uiLibraryError;

        ASSERT_NO_FATAL_FAILURE (instantiatePlugin());
        ASSERT_NO_FATAL_FAILURE (openWindow());
        ASSERT_NO_FATAL_FAILURE (instantiateUi());
        ASSERT_NO_FATAL_FAILURE (waitUntilTheKnobsShowTheHostsValues());
    }

    void TearDown() override
    {
        if (ui != nullptr)
            uiDescriptor->cleanup (ui);
        ui = nullptr;
        if (display != nullptr)
        {
            if (parentWindow != 0)
                XDestroyWindow (display, parentWindow);
            XSync (display, False);
            EXPECT_EQ (XErrors::onHostDisplay.load(), 0) << "the host's own X requests failed (see above)";
            XErrors::hostDisplay = nullptr;
            XCloseDisplay (display);
        }
        display = nullptr;
        audioThread.reset();
        if (instance != nullptr)
        {
            if (activated)
                lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        instance = nullptr;
    }

    // ----- the plug-in, as any host runs it

    void instantiatePlugin()
    {
        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        controls.assign (numPorts, 0.0f);
        audio.assign (numPorts, {});
        atomIn.assign (atomBufferBytes / sizeof (uint64_t), 0);
        atomOut.assign (atomBufferBytes / sizeof (uint64_t), 0);

        blockLengthOption = maxBlockLength;
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
              urids.map (LV2_ATOM__Int), &blockLengthOption },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        ASSERT_NE (instance, nullptr) << "the plug-in refused to instantiate";

        std::vector<float> minimums (numPorts), maximums (numPorts), defaults (numPorts);
        lilv_plugin_get_port_ranges_float (plugin, minimums.data(), maximums.data(), defaults.data());

        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            const bool input = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                audio[i].assign (maxBlockLength, 0.0f);
                lilv_instance_connect_port (instance, i, audio[i].data());
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                controls[i] = std::isnan (defaults[i]) ? (std::isnan (minimums[i]) ? 0.0f : minimums[i]) : defaults[i];
                lilv_instance_connect_port (instance, i, &controls[i]);
                if (input)
                    controlInputs[symbol] = { symbol, i, minimums[i], maximums[i], controls[i] };
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                lilv_instance_connect_port (instance, i, input ? atomIn.data() : atomOut.data());
            }
            else
            {
                ADD_FAILURE() << "port " << i << " (" << symbol << ") is of no class this host knows";
            }
        }
        lilv_node_free (inputClass);
        lilv_node_free (audioClass);
        lilv_node_free (controlClass);
        lilv_node_free (atomClass);

        for (const auto& place : knobPlaces)
            ASSERT_EQ (controlInputs.count (place.symbol), 1u) << "no control input port " << place.symbol;

        // The host starts some controls away from their defaults, as a reopened session
        // does: the window must show what the ports hold, not the processor's defaults.
        for (const auto& [symbol, value] : startingValues)
            controls[control (symbol).index] = value;

        lilv_instance_activate (instance);
        activated = true;
        audioThread = std::make_unique<AudioThread> ([this] { runPlugin(); });
        runBlock();
    }

    // On the audio thread.
    void runPlugin()
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        in->atom.type = urids.map (LV2_ATOM__Sequence);
        in->body.unit = 0;
        in->body.pad = 0;
        // An output sequence port gets its capacity as a chunk before each run.
        auto* out = reinterpret_cast<LV2_Atom*> (atomOut.data());
        out->size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
        out->type = urids.map (LV2_ATOM__Chunk);
        lilv_instance_run (instance, (uint32_t) maxBlockLength);
    }

    void runBlock()
    {
        if (! audioThread->runOneBlock())
        {
            // The audio thread is stuck inside run(): nothing can be cleaned up safely.
            std::fprintf (stderr, "FAIL: the plug-in's run() did not return within %lld s\n",
                          (long long) deadline.count());
            std::fflush (stderr);
            std::_Exit (1);
        }
    }

    const ControlPort& control (const std::string& symbol) { return controlInputs.at (symbol); }

    // The host (its automation, a generic control) sets a port: it writes its buffer, the
    // plug-in takes the value in the next block, and the UI is told of it, as jalv and
    // Ardour tell it of every control change.
    void hostSets (const std::string& symbol, float value)
    {
        const auto index = control (symbol).index;
        controls[index] = value;
        runBlock();
        uiDescriptor->port_event (ui, index, sizeof (float), 0, &controls[index]);
    }

    // ----- the window and the UI

    void openWindow()
    {
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "cannot open display " << std::getenv ("DISPLAY");
        XErrors::hostDisplay = display;
        XErrors::onHostDisplay = 0;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        ASSERT_TRUE (XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
            << "the X server has no XTEST extension, which this test moves the pointer with";

        const auto screen = DefaultScreen (display);
        parentWindow = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, editorWidth, editorHeight, 0,
                                            BlackPixel (display, screen), WhitePixel (display, screen));
        XStoreName (display, parentWindow, "LV2 UI test host");
        XSelectInput (display, parentWindow, PropertyChangeMask);
        XMapWindow (display, parentWindow);
        XSync (display, False);
        ASSERT_TRUE (idleUntil ([&] { return isViewable (parentWindow); }))
            << "the host's own window was never mapped";
    }

    void instantiateUi()
    {
        // The X11 UI as the plug-in's Turtle names it; the list is the caller's to free.
        LilvUIs* uis = lilv_plugin_get_uis (plugin);
        LilvNode* x11Class = lilv_new_uri (world, LV2_UI__X11UI);
        std::string uiUri, uiBinary, uiBundle;
        LILV_FOREACH (uis, i, uis)
        {
            const LilvUI* candidate = lilv_uis_get (uis, i);
            if (! lilv_ui_is_a (candidate, x11Class))
                continue;
            uiUri = lilv_node_as_uri (lilv_ui_get_uri (candidate));
            uiBinary = filePathOf (lilv_ui_get_binary_uri (candidate));
            uiBundle = filePathOf (lilv_ui_get_bundle_uri (candidate));
        }
        lilv_node_free (x11Class);
        lilv_uis_free (uis);
        ASSERT_FALSE (uiUri.empty()) << "the plug-in names no X11 UI";
        ASSERT_EQ (uiBinary, libraryPath)
            << "the UI is meant to live in the plug-in's own module (it reaches the processor directly)";
        if (uiBundle.empty() || uiBundle.back() != '/')
            uiBundle += '/';

        using DescriptorFunction = const LV2UI_Descriptor* (*) (uint32_t);
        const auto descriptorFunction = reinterpret_cast<DescriptorFunction> (dlsym (uiLibrary, "lv2ui_descriptor"));
        ASSERT_NE (descriptorFunction, nullptr) << libraryPath << " exports no lv2ui_descriptor";
        for (uint32_t i = 0; uiDescriptor == nullptr; ++i)
        {
            const auto* d = descriptorFunction (i);
            if (d == nullptr)
                break;
            if (uiUri == d->URI)
                uiDescriptor = d;
        }
        ASSERT_NE (uiDescriptor, nullptr) << "lv2ui_descriptor lists no " << uiUri;

        resizeFeatureData = { this, [] (LV2UI_Feature_Handle handle, int width, int height)
        {
            auto& host = *static_cast<Lv2UiHost*> (handle);
            if (width <= 0 || height <= 0)
                return 1;
            host.requestedSizes.emplace_back (width, height);
            XResizeWindow (host.display, host.parentWindow, (unsigned) width, (unsigned) height);
            XFlush (host.display);
            return 0;
        } };
        const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> ((uintptr_t) parentWindow) };
        const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
        const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
        const LV2_Feature resizeFeature { LV2_UI__resize, &resizeFeatureData };
        const LV2_Feature* features[] = { &mapFeature, &parentFeature, &instanceFeature, &idleFeature, &resizeFeature, nullptr };

        LV2UI_Widget widget = nullptr;
        ui = uiDescriptor->instantiate (uiDescriptor, VORNELLE_LV2_URI, uiBundle.c_str(), &writePort, this, &widget, features);
        ASSERT_NE (ui, nullptr) << "the UI refused to instantiate";
        ASSERT_NE (widget, nullptr) << "the UI gave no widget";
        pluginWindow = (Window) reinterpret_cast<uintptr_t> (widget);

        ASSERT_NE (uiDescriptor->extension_data, nullptr) << "the UI has no extension_data, so no idle interface";
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface));
        ASSERT_NE (idleInterface, nullptr) << "the UI gives no " LV2_UI__idleInterface;

        // Hosts tell a new UI every control's current value.
        for (const auto& [symbol, port] : controlInputs)
            uiDescriptor->port_event (ui, port.index, sizeof (float), 0, &controls[port.index]);
    }

    static void writePort (LV2UI_Controller controller, uint32_t port, uint32_t bufferSize, uint32_t protocol, const void* buffer)
    {
        auto& host = *static_cast<Lv2UiHost*> (controller);
        PortWrite write;
        write.port = port;
        write.bufferSize = bufferSize;
        write.protocol = protocol;
        write.onUiThread = std::this_thread::get_id() == host.uiThread;
        if (bufferSize == sizeof (float) && protocol == 0 && buffer != nullptr)
            std::memcpy (&write.value, buffer, sizeof (float));
        if (port < host.controls.size())
            write.hostValue = host.controls[port];
        host.writes.push_back (write);
    }

    // One turn of the host's UI timer.
    void idleOnce()
    {
        if (ui != nullptr && idleInterface->idle (ui) != 0)
            uiClosed = true;
    }

    // Calls idle, as a host's UI timer does, until the condition holds or the deadline
    // passes; between turns the cores are left to the plug-in's own threads.
    bool idleUntil (const std::function<bool()>& condition)
    {
        const auto end = Clock::now() + deadline;
        for (;;)
        {
            idleOnce();
            if (uiClosed)
            {
                ADD_FAILURE() << "the UI's idle callback asked the host to close it";
                return false;
            }
            if (condition())
                return true;
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    bool isViewable (Window window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    // ----- reading and turning knobs

    struct Area
    {
        int x, y, size; // in the plug-in window's pixels
        double scale;
    };

    // The editor scales as a whole: the window's width against the editor's tells by how much.
    std::optional<Area> knobArea (const std::string& symbol)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, pluginWindow, &attributes) == 0 || attributes.width <= 0)
            return std::nullopt;
        const auto scale = attributes.width / (double) editorWidth;
        for (const auto& place : knobPlaces)
            if (symbol == place.symbol)
            {
                const auto x = panelX + 36 + 144 * place.column + 16;
                const auto y = panelY + (place.row == 0 ? 107 : 253);
                return Area { (int) std::lround (x * scale), (int) std::lround (y * scale),
                              (int) std::lround (knobSize * scale), scale };
            }
        return std::nullopt;
    }

    // Where the knob's pointer dot stands, as a proportion of its travel; nothing while
    // the area does not show a knob (not painted yet). The drawing (editor/look_and_feel.cpp):
    // an ink circle 2 px in from the area, a paper face over its inner 60 %, and an ink
    // dot 5.5 px in radius whose centre is 34 % of the face's width from the middle.
    std::optional<double> knobReading (const std::string& symbol)
    {
        const auto area = knobArea (symbol);
        if (! area || ! isViewable (pluginWindow))
            return std::nullopt;
        XImage* image = XGetImage (display, pluginWindow, area->x, area->y, (unsigned) area->size,
                                   (unsigned) area->size, AllPlanes, ZPixmap);
        if (image == nullptr)
            return std::nullopt;

        XWindowAttributes attributes {};
        XGetWindowAttributes (display, pluginWindow, &attributes);
        const auto* visual = attributes.visual;
        const auto channel = [] (unsigned long pixel, unsigned long mask)
        {
            if (mask == 0)
                return 0.0;
            int shift = 0;
            while (((mask >> shift) & 1u) == 0)
                ++shift;
            return (double) ((pixel & mask) >> shift) * 255.0 / (double) (mask >> shift);
        };
        const auto luminance = [&] (int x, int y)
        {
            const auto pixel = XGetPixel (image, x, y);
            return 0.299 * channel (pixel, visual->red_mask) + 0.587 * channel (pixel, visual->green_mask)
                 + 0.114 * channel (pixel, visual->blue_mask);
        };

        const auto s = area->scale;
        const auto centre = area->size / 2.0;
        const auto d = area->size - 4.0 * s;
        const auto faceRadius = 0.3 * d;
        const auto dotDistance = 0.34 * 0.6 * d;
        const auto dotRadius = 5.5 * s;
        constexpr double ink = 5.0, paper = 246.0;

        std::optional<double> result;
        // A painted knob: paper in the middle, ink on the ring.
        const bool painted = luminance ((int) centre, (int) centre) > 200.0
                          && luminance ((int) centre, (int) (centre - 0.4 * d)) < 60.0
                          && luminance ((int) (centre + 0.4 * d), (int) centre) < 60.0;
        if (painted)
        {
            double weight = 0, sumX = 0, sumY = 0;
            for (int y = 0; y < area->size; ++y)
                for (int x = 0; x < area->size; ++x)
                {
                    const auto dx = x + 0.5 - centre, dy = y + 0.5 - centre;
                    if (std::hypot (dx, dy) > faceRadius - s)
                        continue;
                    const auto w = std::clamp ((paper - luminance (x, y)) / (paper - ink), 0.0, 1.0);
                    weight += w;
                    sumX += w * dx;
                    sumY += w * dy;
                }
            if (weight > 0.5 * pi * dotRadius * dotRadius)
            {
                const auto dx = sumX / weight, dy = sumY / weight;
                if (std::abs (std::hypot (dx, dy) - dotDistance) < 3.0 * s)
                {
                    auto angle = std::atan2 (dx, -dy); // clockwise from 12 o'clock
                    // The gap between the travel's ends is at the bottom (pi): start there.
                    while (angle < pi)
                        angle += 2.0 * pi;
                    while (angle >= 3.0 * pi)
                        angle -= 2.0 * pi;
                    result = (angle - rotaryStart) / (rotaryEnd - rotaryStart);
                }
            }
        }
        XDestroyImage (image);
        return result;
    }

    double expectedReading (const std::string& symbol, float value)
    {
        const auto& port = control (symbol);
        return knobProportionFor (symbol, value, port.minimum, port.maximum);
    }

    bool knobShows (const std::string& symbol, float value)
    {
        const auto reading = knobReading (symbol);
        return reading && std::abs (*reading - expectedReading (symbol, value)) <= knobTolerance;
    }

    std::string knobReport()
    {
        std::ostringstream text;
        for (const auto& place : knobPlaces)
        {
            const auto reading = knobReading (place.symbol);
            text << "\n  " << place.symbol << ": port " << describe (controls[control (place.symbol).index])
                 << " (travel " << std::setprecision (3) << expectedReading (place.symbol, controls[control (place.symbol).index])
                 << "), knob " << (reading ? describe (*reading) : std::string ("unreadable"));
        }
        return text.str();
    }

    std::string writeReport (size_t from = 0)
    {
        std::ostringstream text;
        if (writes.size() <= from)
            return " (none)";
        for (size_t i = from; i < writes.size(); ++i)
        {
            const auto& w = writes[i];
            text << "\n  #" << i << " port " << w.port << " (" << symbolOf (w.port) << ") value " << describe (w.value)
                 << ", host had " << describe (w.hostValue);
        }
        return text.str();
    }

    std::string symbolOf (uint32_t index)
    {
        for (const auto& [symbol, port] : controlInputs)
            if (port.index == index)
                return symbol;
        return "not a control input";
    }

    void waitUntilTheKnobsShowTheHostsValues()
    {
        ASSERT_TRUE (idleUntil ([&] { return isViewable (pluginWindow); }))
            << "the plug-in's window never became viewable inside the host's window";

        // Checked as it is shown: a resize may still come after the window is mapped.
        XWindowAttributes attributes {};
        const auto editorShaped = [&]
        {
            return XGetWindowAttributes (display, pluginWindow, &attributes) != 0 && attributes.width > 0
                && std::abs (attributes.height - editorHeight * attributes.width / (double) editorWidth) <= 2.0;
        };
        ASSERT_TRUE (idleUntil (editorShaped))
            << "the plug-in's window is " << attributes.width << " x " << attributes.height
            << "; the knob positions this test uses are for a " << editorWidth << " x " << editorHeight << " window";

        const auto allShown = [&]
        {
            for (const auto& place : knobPlaces)
                if (! knobShows (place.symbol, controls[control (place.symbol).index]))
                    return false;
            return true;
        };
        ASSERT_TRUE (idleUntil (allShown)) << "the knobs never showed the ports' values:" << knobReport();
    }

    // Real pointer input at a point of the plug-in's window, through the X server as a
    // user's mouse would send it, followed by one turn of the host's UI timer.
    void pointerTo (double x, double y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, pluginWindow, DefaultRootWindow (display), (int) std::lround (x),
                               (int) std::lround (y), &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
        XSync (display, False);
        idleOnce();
    }

    void button (unsigned int which, bool down)
    {
        XTestFakeButtonEvent (display, which, down ? True : False, CurrentTime);
        XSync (display, False);
        idleOnce();
    }

    // The X server's clock (milliseconds), read from the time stamp of a property change
    // on the host's window; nothing if the server did not answer within the deadline.
    std::optional<Time> serverTime()
    {
        const auto atom = XInternAtom (display, "VORNELLE_TEST_CLOCK", False);
        const unsigned char data = 0;
        XChangeProperty (display, parentWindow, atom, XA_INTEGER, 8, PropModeReplace, &data, 1);
        XSync (display, False);
        const auto end = Clock::now() + deadline;
        XEvent event {};
        while (Clock::now() < end)
        {
            if (XCheckTypedWindowEvent (display, parentWindow, PropertyNotify, &event) && event.xproperty.atom == atom)
                return event.xproperty.time;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return std::nullopt;
    }

    // One notch of the mouse wheel over the window. The toolkit takes two wheel events
    // with the same time stamp for one event sent twice, and the server stamps events in
    // milliseconds, so the next notch is not made before the server's clock has moved on
    // past this one, as it always has between a person's notches.
    void wheelNotch (unsigned int which)
    {
        if (lastNotch)
        {
            const bool later = idleUntil ([&]
            {
                const auto now = serverTime();
                return now && *now > *lastNotch;
            });
            ASSERT_TRUE (later) << "the X server's clock did not move on within " << deadline.count() << " s";
        }
        button (which, true);
        button (which, false);
        lastNotch = serverTime();
        ASSERT_TRUE (lastNotch.has_value()) << "the X server did not answer within " << deadline.count() << " s";
    }

    // The index of the last write to the port, if any at or after `from`.
    std::optional<size_t> lastWriteTo (uint32_t port, size_t from = 0)
    {
        for (size_t i = writes.size(); i-- > from;)
            if (writes[i].port == port)
                return i;
        return std::nullopt;
    }

    // The plug-in keeps a value snapped to its step in single precision, so a value the
    // host gave (0.6) can come back a last bit away (0.599999964): that is the same
    // value. Anything a user or a host can tell apart is a step (1 % of the range or
    // finer) or more away.
    bool sameValue (uint32_t port, float a, float b)
    {
        const auto symbol = symbolOf (port);
        const auto range = controlInputs.count (symbol) ? controlInputs.at (symbol).maximum - controlInputs.at (symbol).minimum : 1.0f;
        return std::abs ((double) a - (double) b) <= 1e-6 * range;
    }

    // A write to the port since `from` whose value differs from `value`.
    bool wroteOtherThan (uint32_t port, float value, size_t from)
    {
        for (size_t i = from; i < writes.size(); ++i)
            if (writes[i].port == port && ! sameValue (port, writes[i].value, value))
                return true;
        return false;
    }

    // Drags the knob up in steps, as a user does, and waits after each step for the value
    // it gives to reach the host: a step's effect is seen before the next is made, so the
    // last value written is the one the whole gesture ends on (releasing the button moves
    // nothing). `last` is that value.
    void dragUp (const std::string& symbol, int steps, int pixelsPerStep, float& last)
    {
        const auto port = control (symbol).index;
        const auto area = knobArea (symbol);
        ASSERT_TRUE (area.has_value()) << "the plug-in's window has no size";
        const auto x = area->x + area->size / 2.0, y = area->y + area->size / 2.0;

        pointerTo (x, y);
        button (1, true);
        last = controls[port];
        for (int step = 1; step <= steps; ++step)
        {
            const auto before = writes.size();
            pointerTo (x, y - step * pixelsPerStep * area->scale);
            const bool moved = idleUntil ([&]
            {
                const auto w = lastWriteTo (port, before);
                return w && writes[*w].value != last;
            });
            if (! moved)
                button (1, false);
            ASSERT_TRUE (moved) << "dragging " << symbol << " up by " << step * pixelsPerStep
                                << " px wrote no new value for port " << port << " within " << deadline.count()
                                << " s; writes since the step:" << writeReport (before) << "\nknobs:" << knobReport();
            const auto value = writes[*lastWriteTo (port, before)].value;
            EXPECT_GT (value, last) << "dragging " << symbol << " up lowered it";
            last = value;
        }
        button (1, false);
    }

    // Every write so far: one float (protocol 0) to a control input port, on the UI
    // thread; and a port the user did not turn is only ever written with the value the
    // host has in it, since anything else would override the host's value.
    void expectNoStrayWrites (const std::vector<std::string>& turned)
    {
        for (size_t i = 0; i < writes.size(); ++i)
        {
            const auto& w = writes[i];
            EXPECT_TRUE (w.onUiThread) << "write #" << i << " to port " << w.port << " came from another thread";
            EXPECT_EQ (w.bufferSize, sizeof (float)) << "write #" << i << " to port " << w.port;
            EXPECT_EQ (w.protocol, 0u) << "write #" << i << " to port " << w.port << " is not a float control value";
            const auto symbol = symbolOf (w.port);
            EXPECT_EQ (controlInputs.count (symbol), 1u) << "write #" << i << " to port " << w.port
                                                         << ", which is not a control input";
            if (std::find (turned.begin(), turned.end(), symbol) != turned.end())
                continue;
            EXPECT_TRUE (sameValue (w.port, w.value, w.hostValue)) << "write #" << i << " gave " << symbol << " (port " << w.port
                                             << "), which nobody turned, another value:" << writeReport();
        }
    }

    // What the plug-in stores through its state interface, as a host keeps it in a
    // session or preset: key, type, flags and bytes of each item.
    struct StoredItem
    {
        LV2_URID key = 0, type = 0;
        uint32_t flags = 0;
        std::string bytes;
    };

    const LV2_State_Interface* stateInterface()
    {
        const auto* state = static_cast<const LV2_State_Interface*> (
            lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (state == nullptr || state->save == nullptr || state->restore == nullptr)
            ADD_FAILURE() << "the plug-in has no state interface";
        return state;
    }

    // Saved on the UI thread between blocks, as hosts save a session.
    std::optional<std::vector<StoredItem>> saveState()
    {
        const auto* state = stateInterface();
        if (state == nullptr)
            return std::nullopt;
        std::vector<StoredItem> items;
        const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                               uint32_t flags) -> LV2_State_Status
        {
            static_cast<std::vector<StoredItem>*> (handle)->push_back (
                { key, type, flags, std::string (static_cast<const char*> (value), size) });
            return LV2_STATE_SUCCESS;
        };
        const LV2_Feature* features[] = { nullptr };
        const auto status = state->save (lilv_instance_get_handle (instance), store, &items,
                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        if (status != LV2_STATE_SUCCESS)
        {
            ADD_FAILURE() << "saving the state failed with status " << status;
            return std::nullopt;
        }
        return items;
    }

    // Restored on the UI thread between blocks, as hosts load a preset or a session.
    void restoreState (const std::vector<StoredItem>& items)
    {
        const auto* state = stateInterface();
        ASSERT_NE (state, nullptr);
        const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                  uint32_t* flags) -> const void*
        {
            for (const auto& item : *static_cast<const std::vector<StoredItem>*> (handle))
                if (item.key == key)
                {
                    *size = item.bytes.size();
                    *type = item.type;
                    *flags = item.flags;
                    return item.bytes.data();
                }
            return nullptr;
        };
        const LV2_Feature* features[] = { nullptr };
        const auto status = state->restore (lilv_instance_get_handle (instance), retrieve,
                                            const_cast<std::vector<StoredItem>*> (&items), 0, features);
        ASSERT_EQ (status, LV2_STATE_SUCCESS) << "restoring the state failed";
    }

    // The parameter values in the state the plug-in saves now, keyed by parameter ID.
    std::optional<std::map<std::string, double>> savedParameterValues()
    {
        const auto items = saveState();
        if (! items)
            return std::nullopt;
        std::string keys;
        for (const auto& item : *items)
        {
            const auto name = urids.unmap (item.key);
            keys += " " + name;
            if (name != std::string (VORNELLE_LV2_URI) + ":StateString" || item.type != urids.map (LV2_ATOM__String))
                continue;
            if (const auto xml = xmlOfSavedState (item.bytes))
                return parameterValuesInXml (*xml);
        }
        ADD_FAILURE() << "the saved state holds no parameter block; keys stored:" << keys;
        return std::nullopt;
    }

    void expectSavedValue (const std::string& symbol, float value)
    {
        const auto values = savedParameterValues();
        ASSERT_TRUE (values.has_value());
        ASSERT_EQ (values->count (symbol), 1u) << "the saved state has no " << symbol;
        const auto& port = control (symbol);
        EXPECT_NEAR (values->at (symbol), value, 1e-6 * (port.maximum - port.minimum))
            << "the plug-in's saved state holds another " << symbol << " than its port";
    }

    // After the knob has shown a change, more turns of the UI timer, each after a block
    // of the host's, as a host runs on: by then the UI has written all it will of the
    // change (it writes what changed since the last turn, at the end of each), and the
    // state just saved has flushed the parameters into the tree its timer would otherwise
    // flush later. Counted, not timed: at least quietTurns turns, and on until the X
    // server's clock has moved on by quietMilliseconds, so that the toolkit's timers, which
    // fire on the message loop these turns run, have come due more than once.
    static constexpr int quietTurns = 20;
    static constexpr Time quietMilliseconds = 500;
    void idleAWhile()
    {
        const auto start = serverTime();
        ASSERT_TRUE (start.has_value()) << "the X server did not answer within " << deadline.count() << " s";
        int turns = 0;
        std::optional<Time> now;
        const bool quietLongEnough = idleUntil ([&]
        {
            runBlock();
            now = serverTime();
            return ++turns >= quietTurns && now && *now - *start >= quietMilliseconds;
        });
        ASSERT_TRUE (quietLongEnough) << "after " << turns << " turns the X server's clock had moved "
                                      << (now ? describe ((double) (*now - *start)) : std::string ("nowhere"))
                                      << " ms, not " << quietMilliseconds << " (or the UI asked to close)";
    }

    // The user turns the knob; the host takes what the UI wrote into its port and runs a
    // block, as a host does with a UI's writes. `written` is the value.
    void userDragsUpAndHostTakesIt (const std::string& symbol, float& written)
    {
        const auto port = control (symbol).index;
        const auto before = controls[port];
        ASSERT_NO_FATAL_FAILURE (dragUp (symbol, 6, 10, written));
        EXPECT_GT (written, before) << symbol << " dragged up";
        ASSERT_TRUE (idleUntil ([&] { return knobShows (symbol, written); }))
            << "the knob " << symbol << " does not show the value the UI wrote (" << describe (written) << "):" << knobReport();

        const auto taken = writes.size();
        controls[port] = written;
        runBlock();
        uiDescriptor->port_event (ui, port, sizeof (float), 0, &controls[port]);
        ASSERT_TRUE (idleUntil ([&] { return knobShows (symbol, written); }))
            << "once the host passed " << symbol << " = " << describe (written) << " back through its port, the knob moved away:"
            << knobReport();
        ASSERT_NO_FATAL_FAILURE (expectSavedValue (symbol, written));
        ASSERT_NO_FATAL_FAILURE (idleAWhile());
        EXPECT_FALSE (wroteOtherThan (port, written, taken))
            << "after the host took " << symbol << " = " << describe (written)
            << " into its port and ran a block, the UI wrote another value:" << writeReport (taken);
    }

    // ----- state

    static inline LilvWorld* world = nullptr;
    static inline const LilvPlugin* plugin = nullptr;
    static inline std::string libraryPath;
    static inline void* uiLibrary = nullptr;
    static inline std::string uiLibraryError;

    UridMap urids;
    int32_t blockLengthOption = 0;
    std::vector<LV2_Options_Option> options;
    LilvInstance* instance = nullptr;
    bool activated = false;
    std::vector<float> controls; // every control port's buffer, by index
    std::vector<std::vector<float>> audio;
    std::vector<uint64_t> atomIn, atomOut; // 8-byte aligned, as atoms need
    std::map<std::string, ControlPort> controlInputs;
    std::unique_ptr<AudioThread> audioThread;

    Display* display = nullptr;
    Window parentWindow = 0, pluginWindow = 0;
    const LV2UI_Descriptor* uiDescriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Resize resizeFeatureData {};
    std::vector<std::pair<int, int>> requestedSizes;
    std::thread::id uiThread;
    bool uiClosed = false;
    std::vector<PortWrite> writes;
    std::optional<Time> lastNotch;
};

// The window opens showing what the host's ports hold, and asks the host for its size.
TEST_F (Lv2UiHost, TheWindowShowsThePortsValues)
{
    // SetUp has waited for every knob to show its port's value; some start away from
    // their defaults, so the knobs show the host's values, not the processor's own.
    for (const auto& [symbol, value] : startingValues)
    {
        ASSERT_FALSE (sameValue (control (symbol).index, value, control (symbol).defaultValue))
            << symbol << " starts at its default, so its knob proves nothing";
        expectSavedValue (symbol, value);
    }
    ASSERT_FALSE (requestedSizes.empty()) << "the UI never asked the host (ui:resize) for a size";
    EXPECT_EQ (requestedSizes.back(), std::make_pair (editorWidth, editorHeight));
    ASSERT_NO_FATAL_FAILURE (idleAWhile());
    expectNoStrayWrites ({});
}

// A knob dragged up with the mouse reaches the host's port, and the plug-in keeps the
// value once the host passes it back; nothing else is written with another value.
TEST_F (Lv2UiHost, AKnobDraggedUpReachesTheHostsPort)
{
    float written = 0;
    ASSERT_NO_FATAL_FAILURE (userDragsUpAndHostTakesIt ("hp_res", written));
    for (const auto& place : knobPlaces)
    {
        if (place.symbol == std::string ("hp_res"))
            continue;
        EXPECT_TRUE (knobShows (place.symbol, controls[control (place.symbol).index]))
            << place.symbol << " moved though only hp_res was turned:" << knobReport();
    }
    expectNoStrayWrites ({ "hp_res" });
}

// The same for a cutoff, whose knob gives the low end more of its travel and whose port
// is in hertz: what reaches the port is the value in hertz the knob shows.
TEST_F (Lv2UiHost, ACutoffDraggedUpReachesTheHostsPortInHertz)
{
    float written = 0;
    ASSERT_NO_FATAL_FAILURE (userDragsUpAndHostTakesIt ("hp_freq", written));
    EXPECT_GT (written, 20.0f) << "a sixth of the travel up from 0 Hz should be well inside the audible range";
    expectNoStrayWrites ({ "hp_freq" });
}

// The mouse wheel turns a knob one step per notch; each step reaches the host's port.
TEST_F (Lv2UiHost, AKnobTurnedByTheWheelReachesTheHostsPort)
{
    const std::string symbol = "gain";
    const auto port = control (symbol).index;
    const auto area = knobArea (symbol);
    ASSERT_TRUE (area.has_value());
    pointerTo (area->x + area->size / 2.0, area->y + area->size / 2.0);

    auto last = controls[port];
    for (int notch = 1; notch <= 3; ++notch)
    {
        const auto before = writes.size();
        ASSERT_NO_FATAL_FAILURE (wheelNotch (Button4)); // the wheel turned away from the user: up
        ASSERT_TRUE (idleUntil ([&]
        {
            const auto w = lastWriteTo (port, before);
            return w && writes[*w].value != last;
        })) << "wheel notch " << notch << " on " << symbol << " wrote no new value within " << deadline.count()
            << " s; writes since:" << writeReport (before) << "\nknobs:" << knobReport();
        const auto value = writes[*lastWriteTo (port, before)].value;
        EXPECT_GT (value, last) << "the wheel turned up lowered " << symbol;
        last = value;
    }
    ASSERT_TRUE (idleUntil ([&] { return knobShows (symbol, last); }))
        << "the knob does not show the value the UI wrote (" << describe (last) << "):" << knobReport();

    const auto taken = writes.size();
    controls[port] = last;
    runBlock();
    uiDescriptor->port_event (ui, port, sizeof (float), 0, &controls[port]);
    expectSavedValue (symbol, last);
    ASSERT_NO_FATAL_FAILURE (idleAWhile());
    EXPECT_TRUE (knobShows (symbol, last)) << knobReport();
    EXPECT_FALSE (wroteOtherThan (port, last, taken))
        << "after the host took " << symbol << " = " << describe (last) << ", the UI wrote another value:" << writeReport (taken);
    expectNoStrayWrites ({ symbol });
}

// Automation: the host sets a control; the knob follows, and the UI does not write the
// value it showed before back over the host's.
TEST_F (Lv2UiHost, AHostChangeMovesTheKnobAndIsNotWrittenBack)
{
    const std::string symbol = "drive";
    const auto port = control (symbol).index;
    const auto from = writes.size();
    ASSERT_NO_FATAL_FAILURE (hostSets (symbol, 0.75f));
    ASSERT_TRUE (idleUntil ([&] { return knobShows (symbol, 0.75f); }))
        << "the knob " << symbol << " did not follow the host's 0.75 within " << deadline.count() << " s:" << knobReport();
    expectSavedValue (symbol, 0.75f);
    ASSERT_NO_FATAL_FAILURE (idleAWhile());
    // Not even the host's own value: an echo arrives late, and by then the host's
    // automation may have moved on, so it would write an older value over the host's.
    EXPECT_FALSE (lastWriteTo (port, from).has_value())
        << "the UI wrote " << symbol << " after the host set it:" << writeReport (from);
    for (const auto& place : knobPlaces)
        EXPECT_TRUE (knobShows (place.symbol, controls[control (place.symbol).index]))
            << place.symbol << " does not show its port's value:" << knobReport();
    expectNoStrayWrites ({});
}

// A state restored while the window is open (a preset, an undo of a session) changes
// parameters the host's ports know nothing of: the UI writes them, and only them.
TEST_F (Lv2UiHost, ARestoredStateReachesTheHostsPorts)
{
    ASSERT_NO_FATAL_FAILURE (hostSets ("drive", 0.6f));
    ASSERT_NO_FATAL_FAILURE (hostSets ("gain", -6.0f));
    const auto saved = saveState();
    ASSERT_TRUE (saved.has_value());
    ASSERT_NO_FATAL_FAILURE (hostSets ("drive", 0.2f));
    ASSERT_NO_FATAL_FAILURE (hostSets ("gain", 3.0f));
    ASSERT_TRUE (idleUntil ([&] { return knobShows ("drive", 0.2f) && knobShows ("gain", 3.0f); }))
        << "the knobs did not follow the host:" << knobReport();

    const auto from = writes.size();
    ASSERT_NO_FATAL_FAILURE (restoreState (*saved));
    const auto wrote = [&] (const std::string& symbol, float value)
    {
        const auto w = lastWriteTo (control (symbol).index, from);
        return w && sameValue (control (symbol).index, writes[*w].value, value);
    };
    ASSERT_TRUE (idleUntil ([&] { return wrote ("drive", 0.6f) && wrote ("gain", -6.0f); }))
        << "the restored drive 0.6 and gain -6 dB did not reach the host's ports within " << deadline.count()
        << " s; writes since the restore:" << writeReport (from);
    ASSERT_TRUE (idleUntil ([&] { return knobShows ("drive", 0.6f) && knobShows ("gain", -6.0f); }))
        << "the knobs do not show the restored values:" << knobReport();

    // The host takes what the UI wrote, as it takes any write, and runs on.
    const auto taken = writes.size();
    for (const auto& [symbol, value] : { std::pair { "drive", 0.6f }, std::pair { "gain", -6.0f } })
        controls[control (symbol).index] = value;
    runBlock();
    expectSavedValue ("drive", 0.6f);
    expectSavedValue ("gain", -6.0f);
    ASSERT_NO_FATAL_FAILURE (idleAWhile());
    EXPECT_FALSE (wroteOtherThan (control ("drive").index, 0.6f, taken)) << writeReport (taken);
    EXPECT_FALSE (wroteOtherThan (control ("gain").index, -6.0f, taken)) << writeReport (taken);
    for (const auto& place : knobPlaces)
        EXPECT_TRUE (knobShows (place.symbol, controls[control (place.symbol).index]))
            << place.symbol << " does not show its port's value:" << knobReport();
    expectNoStrayWrites ({ "drive", "gain" });
}

// The same after the user has turned that knob: the host's later value wins, and the UI
// does not bring back the one the user gave it.
TEST_F (Lv2UiHost, AHostChangeAfterTheUserTurnedTheKnobIsNotUndone)
{
    const std::string symbol = "hp_res";
    const auto port = control (symbol).index;
    float turned = 0;
    ASSERT_NO_FATAL_FAILURE (userDragsUpAndHostTakesIt (symbol, turned));
    ASSERT_FALSE (sameValue (port, turned, 0.8f)) << "the drag ended where the host's value will be; the test cannot tell them apart";

    const auto from = writes.size();
    ASSERT_NO_FATAL_FAILURE (hostSets (symbol, 0.8f));
    ASSERT_TRUE (idleUntil ([&] { return knobShows (symbol, 0.8f); }))
        << "the knob " << symbol << " did not follow the host's 0.8 within " << deadline.count() << " s:" << knobReport();
    expectSavedValue (symbol, 0.8f);
    ASSERT_NO_FATAL_FAILURE (idleAWhile());
    // Nothing at all, as above.
    EXPECT_FALSE (lastWriteTo (port, from).has_value())
        << "the UI wrote " << symbol << " after the host set it:" << writeReport (from);
    expectNoStrayWrites ({ symbol });
}
} // namespace
