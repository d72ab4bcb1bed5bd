// The .vstpreset files the build makes from the factory sounds: read back through the
// real module they hold the listed values, they render like the sound by name, and a
// damaged or foreign file is refused in one line without an output.
#include "host_test_support.h"

#include "factory_sounds.h"
#include "little_endian.h"
#include "preset_file.h"
#include "render.h"
#include "state_block.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include <juce_core/juce_core.h>

namespace vhost::test
{
namespace
{
namespace fs = std::filesystem;

// Takes each factory sound's built .vstpreset and checks its metadata, the values a live instance
// holds after loading it, and the audio it renders. presetPath and presetFor lead from a sound to
// its decoded preset, so a sound's name must also be its file's name. The host name is shared
// state in hostContext(): it is changed around the creation of an instance and then put back. The
// damage test works on raw bytes instead: it spoils a copy of one good file per case, hands it to
// the command line tool and checks exit code, message and output.
fs::path presetPath (const std::string& name) { return fs::path (VORNELLE_VST3_PRESETS) / (name + ".vstpreset"); }

PresetFile presetFor (const FactorySound& sound)
{
    return decodePresetFile (fileBytes (presetPath (sound.name)), presetPath (sound.name).string());
}

class Vst3Presets : public ModuleTest {};

// Hosts show a preset's name and category from its 'Info' chunk without loading it.
TEST (Vst3PresetFiles, EachFileNamesItself)
{
    for (const auto& sound : factorySounds())
    {
        SCOPED_TRACE (sound.name);
        const auto preset = presetFor (sound);
        ASSERT_TRUE (preset.metaInfo.has_value());
        const auto xml = juce::parseXML (juce::String::fromUTF8 (preset.metaInfo->c_str()));
        // A null document must end the test here, since the lines below dereference it.
        ASSERT_NE (xml, nullptr) << *preset.metaInfo;
        EXPECT_TRUE (xml->hasTagName ("MetaInfo"));
        std::map<std::string, std::string> attributes;
        for (const auto* attribute : xml->getChildWithTagNameIterator ("Attribute"))
            attributes[attribute->getStringAttribute ("id").toStdString()] = attribute->getStringAttribute ("value").toStdString();
        // Comparing whole maps makes an extra or missing attribute fail too, not just a wrong
        // value. An id that occurs twice would show only its last value.
        EXPECT_EQ (attributes, (std::map<std::string, std::string> { { "MediaType", "VstPreset" },
                                                                      { "Name", sound.name },
                                                                      { "PlugInCategory", "Fx" },
                                                                      { "PlugInName", "Vornelle Filters" } }));
    }
    // Names that are not plain text in XML stay what they are.
    const auto tricky = juce::parseXML (juce::String (presetMetaInfo ("Rock & \"Roll\" <1>", "P", "Fx")));
    ASSERT_NE (tricky, nullptr);
    EXPECT_EQ (tricky->getChildByAttribute ("id", "Name")->getStringAttribute ("value"), "Rock & \"Roll\" <1>");
}

// The name the host gives the plug-ins it creates meanwhile (IHostApplication::getName).
struct ScopedHostName
{
    explicit ScopedHostName (const std::string& name) { hostContext().setName (name); }
    // Puts back a fixed name, not the one found on entry, so a scope nested in another would end
    // the outer one's name early.
    ~ScopedHostName() { hostContext().setName ("vornelle-host"); }
};

// A host sees a loaded preset through the controller: the values it reads back there
// are the preset's, and it is asked to re-read them. Ardour and Mixbus are not asked:
// they read every value back by themselves after the load, and Ardour 7.3 deadlocks on
// the request from within it.
TEST_F (Vst3Presets, EachFileHoldsTheListedValues)
{
    const struct { const char* hostName; bool askedToReread; } hosts[] = {
        { "vornelle-host", true },
        { "Ardour", false },
        { "Mixbus32C", false },
    };
    for (const auto& host : hosts)
    for (const auto& sound : factorySounds())
    {
        SCOPED_TRACE (std::string (host.hostName) + ": " + sound.name);
        // The lambda ends the host name's scope as soon as the instance exists. The load below
        // already runs under the default name again, so whatever differs per host must be settled
        // during creation.
        auto plugin = [&] {
            const ScopedHostName named (host.hostName);
            return newInstance();
        }();
        const auto preset = presetFor (sound);
        EXPECT_EQ (preset.classId, plugin->componentClass().cidHex());
        // Creation may already have asked for restarts, so only entries past this mark count: with
        // 2 before the load and 3 after it, just the third is looked at.
        const auto restartsBefore = plugin->restartsAskedFor().size();
        loadPresetFile (*plugin, preset);
        const auto restarts = plugin->restartsAskedFor();
        // The flags are a bit mask, so a request that combines several reasons still counts.
        const auto toldToReread = std::any_of (restarts.begin() + (std::ptrdiff_t) restartsBefore, restarts.end(),
                                               [] (auto flags) { return (flags & Steinberg::Vst::kParamValuesChanged) != 0; });
        EXPECT_EQ (toldToReread, host.askedToReread);

        const auto saved = parameterValuesInState (plugin->saveState());
        ASSERT_TRUE (saved.has_value());
        // The equal size, together with the lookup of each listed name below, rules out values in
        // the state that the sound does not list.
        EXPECT_EQ (saved->size(), sound.values.size());
        for (const auto& listed : sound.values)
        {
            SCOPED_TRACE (listed.name);
            ASSERT_EQ (saved->count (listed.name), 1u);
            const auto stored = std::stod (saved->at (listed.name));
            // State and list go by string IDs, the controller by numeric ones; paramIdForStringId
            // leads from one to the other.
            const auto parameter = *plugin->parameterById (paramIdForStringId (listed.name));
            const auto seenByHost = plugin->controller().getParamNormalized (parameter.id);
            if (parameter.stepCount > 0)
            {
                // A stepped parameter is stored as its index, while the text lookup wants 0 to 1.
                // With seven choices stepCount is 6, so index 3 becomes 0.5. The branch condition
                // also keeps this from dividing by zero.
                EXPECT_EQ (plugin->parameterText (parameter.id, stored / parameter.stepCount), listed.value);
                EXPECT_EQ (plugin->parameterText (parameter.id, seenByHost), listed.value);
            }
            else   // the plug-in holds single-precision values
            {
                const auto value = std::stod (listed.value);
                // Relative above 1 and absolute below it: 3000 may be off by 0.003, 0.5 by
                // 0.000001.
                const auto tolerance = 1e-6 * std::max (1.0, std::abs (value));
                EXPECT_NEAR (stored, value, tolerance);
                // The controller speaks in normalized values, so the listed text is converted
                // before comparing. On a scale of 0 to 1 a fixed tolerance is enough.
                const auto listedNormalized = plugin->normalizedFromText (parameter.id, listed.value);
                ASSERT_TRUE (listedNormalized.has_value());
                EXPECT_NEAR (seenByHost, *listedNormalized, 1e-6);
            }
        }
    }
}

// Both renders of a sound get the same input and an instance of their own, so no filter memory or
// LFO phase left by one can reach the other. They differ only in where the values come from: the
// preset file or the settings list.
TEST_F (Vst3Presets, EachFileRendersLikeTheSoundByName)
{
    RenderRequest request;
    request.input = distinctStereo (4800);
    for (const auto& sound : factorySounds())
    {
        SCOPED_TRACE (sound.name);
        auto byName = request;
        byName.settings = sound.values;
        auto fromFile = request;
        fromFile.preset = presetFor (sound);
        EXPECT_TRUE (buffersEqual (renderWithInstance (*newInstance(), fromFile).output,
                                   renderWithInstance (*newInstance(), byName).output));
    }
}

// Holds one intact file in memory and knows where its header and chunk list keep their numbers, so
// that a case can spoil a single field and leave the rest valid.
class DamagedPresetFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        good = fileBytes (presetPath (factorySounds().front().name));
        // Bytes 40 to 47 of the header hold the position of the chunk list; the component fields
        // below are found from it.
        listOffset = readNumber (40, 8);
    }

    std::uint64_t readNumber (size_t at, int size) const { return readLittleEndian (good.data() + at, size); }

    // Writes into the case's own copy, never into good. The field must lie inside the vector, as
    // nothing here checks it.
    static void writeNumber (std::vector<char>& bytes, size_t at, std::uint64_t value, int size)
    {
        writeLittleEndian (bytes.data() + at, value, size);
    }

    // The first list entry is the 'Comp' chunk: ID, offset, size.
    size_t componentOffsetField() const { return (size_t) listOffset + 8 + 4; }
    // Skips the 8 bytes before the first entry, then its 4-byte ID and 8-byte offset: with the
    // list at 1000, the offset field is at 1012 and this one at 1020.
    size_t componentSizeField() const { return (size_t) listOffset + 8 + 12; }

    ScratchFolder folder;
    std::vector<char> good;
    std::uint64_t listOffset = 0;
};

TEST_F (DamagedPresetFile, IsRefusedInOneLineWithoutOutput)
{
    // The status tells who refused: 2 when the file itself is turned down, 1 when the module
    // rejects the state it was given.
    struct Case { const char* name; std::function<void (std::vector<char>&)> damage; const char* messagePart; int status; };
    // Each damage has to get past the checks before the one it aims at. A chunk as long as the
    // whole file must overrun, because it starts after the header, and the 'A's from byte 48
    // change only content, leaving the chunk list intact.
    const Case cases[] = {
        { "untouched", [] (auto&) {}, "", 0 },
        { "no header", [] (auto& b) { b.assign ({ 'h', 'e', 'l', 'l', 'o' }); }, "not a VST3 preset file", 2 },
        { "other plug-in", [] (auto& b) { std::fill (b.begin() + 8, b.begin() + 40, '7'); }, "for another plug-in", 2 },
        { "truncated chunk list", [] (auto& b) { b.resize (b.size() - 9); }, "cut short", 2 },
        { "list offset past the end", [&] (auto& b) { writeNumber (b, 40, b.size() + 100, 8); }, "chunk list lies outside", 2 },
        { "chunk offset past the end", [&] (auto& b) { writeNumber (b, componentOffsetField(), 1ull << 40, 8); },
          "'Comp' lies outside", 2 },
        { "chunk size past the end", [&] (auto& b) { writeNumber (b, componentSizeField(), b.size(), 8); },
          "'Comp' lies outside", 2 },
        { "empty state, refused by the module", [&] (auto& b) { writeNumber (b, componentSizeField(), 0, 8); },
          "the component refused the state", 1 },
        { "state the plug-in never saves", [] (auto& b) { std::fill (b.begin() + 48, b.begin() + 80, 'A'); },
          "not one the plug-in saves", 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bytes = good;
        c.damage (bytes);
        // The temporary stream closes at the end of this statement, so the tool finds a complete
        // file; opening it again truncates the previous case's.
        std::ofstream (folder / "p.vstpreset", std::ios::binary).write (bytes.data(), (std::streamsize) bytes.size());

        const auto result = runTool ({ "render", "out.wav", "--preset", "p.vstpreset" }, folder.path);
        EXPECT_EQ (result.exitCode, c.status) << result.err;
        EXPECT_EQ (fs::exists (folder / "out.wav"), c.status == 0);
        if (c.status != 0)
        {
            EXPECT_NE (result.err.find (c.messagePart), std::string::npos) << result.err;
            // A single newline means the message ends its line and nothing follows it.
            EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
        // The untouched case does write an output, which would otherwise make the next case look
        // as if it had written one.
        fs::remove (folder / "out.wav");
    }
}
} // namespace
} // namespace vhost::test
