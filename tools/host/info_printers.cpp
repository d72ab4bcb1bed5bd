// The two printings of `info`'s report: text for people, JSON for scripts (its keys are
// listed beside the report, in info_report.h).
#include "info_report.h"

#include "json_output.h"
#include "vst3_strings.h"

#include <cstdio>

namespace vhost
{
using namespace Steinberg;

namespace
{
// Writes a gathered InfoReport to a stream, either as aligned text rows or as one JSON object.
// Both printings take their facts from the report alone and share the helpers that turn flags and
// bus kinds into words, so a new word appears in both. The text goes out row by row as it is
// formatted, while the JSON is built as a whole tree and written at the end. The text leaves out
// some details that the JSON carries, such as absent exports and unit IDs.
std::vector<std::string> parameterFlagNames (std::int32_t flags)
{
    std::vector<std::string> names;
    // The order here is the order of the names in both printings, whatever the order of the tests
    // elsewhere. A bit without an entry yields no name. For example, flags 65537 (bits 0 and 16)
    // give canAutomate, then isBypass.
    const std::pair<std::int32_t, const char*> known[] = {
        { Vst::ParameterInfo::kCanAutomate, "canAutomate" }, { Vst::ParameterInfo::kIsReadOnly, "isReadOnly" },
        { Vst::ParameterInfo::kIsWrapAround, "isWrapAround" }, { Vst::ParameterInfo::kIsList, "isList" },
        { Vst::ParameterInfo::kIsHidden, "isHidden" }, { Vst::ParameterInfo::kIsProgramChange, "isProgramChange" },
        { Vst::ParameterInfo::kIsBypass, "isBypass" },
    };
    for (const auto& [bit, name] : known)
        if (flags & bit)
            names.push_back (name);
    return names;
}

// Each of these three tests for one value and gives the second word to anything else, so a further
// media type would read as "event" until it gets its own case.
const char* mediaTypeName (Vst::MediaType type) { return type == Vst::kAudio ? "audio" : "event"; }
const char* directionName (Vst::BusDirection direction) { return direction == Vst::kInput ? "input" : "output"; }
const char* busTypeName (Vst::BusType type) { return type == Vst::kMain ? "main" : "aux"; }
} // namespace

void printInfoText (const InfoReport& r, std::ostream& out)
{
    // Reused by every formatted row, so each must be streamed out before the next is formatted.
    // snprintf stops at 511 characters plus the terminator; class names and vendors are streamed
    // directly and have no such limit.
    char line[512];
    // The bundle path is empty when the module was not opened from a bundle, and the module's own
    // path stands in.
    out << "Module   " << (r.bundle.empty() ? r.module : r.bundle) << "\n";
    out << "Exports ";
    for (const auto& [symbol, present] : r.exports)
        if (present)
            out << " " << symbol;
    out << "\n\nFactory  vendor \"" << r.factory.vendor << "\", url \"" << r.factory.url << "\", e-mail \""
        << r.factory.email << "\", flags " << r.factory.flags;
    for (const auto& name : factoryFlagNames (r.factory.flags))
        out << " " << name;
    out << "\n\nClasses\n";
    for (const auto& c : r.classes)
    {
        // The class ID is shown twice, as one hex string and as four 32-bit words, so that it can
        // be compared with either notation.
        const auto w = c.cidWords();
        std::snprintf (line, sizeof (line), "  %d  %s  (0x%08X 0x%08X 0x%08X 0x%08X)\n", c.index, c.cidHex().c_str(),
                       w[0], w[1], w[2], w[3]);
        out << line;
        out << "     " << c.category << " | sub-categories \"" << c.subCategories << "\" | \"" << c.name << "\" by \""
            << c.vendor << "\" " << c.version << " (" << c.sdkVersion << ")\n";
        std::snprintf (line, sizeof (line), "     cardinality 0x%08X, class flags %u\n", (unsigned) c.cardinality, c.classFlags);
        out << line;
    }
    // The result and the JSON text mean something only once the interface was there to be asked,
    // so otherwise a plain "not available" replaces both.
    out << "  compatibility: "
        << (r.compatibility.interfaceAvailable ? resultName (r.compatibility.result) + ", JSON " + r.compatibility.json
                                              : std::string ("not available"))
        << "\n\nComponent  controller " << r.controllerClass << (r.connected ? ", connected" : ", not connected")
        << ", 32-bit " << (r.canProcess32 ? "yes" : "no") << ", 64-bit " << (r.canProcess64 ? "yes" : "no")
        << ", latency " << r.latencySamples << ", tail " << r.tailSamples << " samples\n\nBuses\n";
    for (const auto& b : r.buses)
    {
        // The quotes are added before padding and count towards the 12 columns: "Input" takes 7
        // with its quotes and gets 5 spaces. The temporary strings behind c_str() live until the
        // end of the statement, long enough for snprintf.
        std::snprintf (line, sizeof (line), "  %-5s %-6s %d  %-12s %d ch  %-4s flags %u%s\n", mediaTypeName (b.mediaType),
                       directionName (b.direction), b.index, ("\"" + b.name + "\"").c_str(), b.channelCount,
                       busTypeName (b.busType), b.flags, (b.flags & Vst::BusInfo::kDefaultActive) ? " (default active)" : "");
        out << line;
    }
    out << "\nBus arrangements (setBusArrangements)\n";
    for (const auto& t : r.arrangements)
    {
        // A trial that offers no input bus has no layout to name; its stored 0 is only a
        // placeholder, so noInput has to be tested first.
        const auto input = t.noInput ? std::string ("none") : arrangementName (t.input);
        std::snprintf (line, sizeof (line), "  %-8s -> %-8s %s\n", input.c_str(), arrangementName (t.output).c_str(),
                       resultName (t.result).c_str());
        out << line;
    }
    out << "  afterwards: " << r.inputArrangementAfter << " -> " << r.outputArrangementAfter << "\n";

    out << "\nParameters (" << r.parameters.size() << ")\n";
    // These column widths repeat those of the row format in the loop below; change both together
    // or the headings drift from their values.
    std::snprintf (line, sizeof (line), "  %-3s %-10s %10s  %-10s %-9s %-9s %-5s %5s %9s  %-18s %s\n", "#", "id", "id (dec)",
                   "title", "--set", "short", "units", "steps", "default", "default text", "flags");
    out << line;
    // Unpacked by position, in the order InfoParameter declares its fields. The last two are both
    // strings, so swapping them there would swap the columns here without a compile error.
    for (const auto& [p, defaultText, setName] : r.parameters)
    {
        std::string flags;
        // The comma goes before every name but the first, giving "canAutomate,isBypass", and a
        // parameter without known flags gets an empty column.
        for (const auto& name : parameterFlagNames (p.flags))
            flags += (flags.empty() ? "" : ",") + name;
        // The default is shortened to six significant digits here (a third shows as 0.333333); the
        // JSON is given the value itself.
        std::snprintf (line, sizeof (line), "  %-3d %-10s %10u  %-10s %-9s %-9s %-5s %5d %9.6g  %-18s %s\n", p.index,
                       hexWord (p.id).c_str(), p.id, p.title.c_str(), setName.c_str(), p.shortTitle.c_str(), p.units.c_str(),
                       p.stepCount, p.defaultNormalized, defaultText.c_str(), flags.c_str());
        out << line;
    }
}

void printInfoJson (const InfoReport& r, std::ostream& out)
{
    Json json;

    json["module"] = { { "bundle", r.bundle }, { "file", r.module }, { "moduleInfoJson", r.hasModuleInfoJson } };
    // Added after "module" has been assigned as a whole, since that assignment would replace the
    // object and drop the exports. Unlike the text, this keeps absent symbols, as false.
    auto& exports = json["module"]["exports"] = Json::object();
    for (const auto& [symbol, present] : r.exports)
        exports[symbol] = present;

    json["factory"] = { { "vendor", r.factory.vendor },
                        { "url", r.factory.url },
                        { "email", r.factory.email },
                        { "flags", r.factory.flags },
                        { "flagNames", factoryFlagNames (r.factory.flags) },
                        { "factory2", r.factory.hasFactory2 },
                        { "factory3", r.factory.hasFactory3 } };

    // Starts as an explicit array so that an empty list prints as [] and not as null. The
    // reference is used up before the next key is added to `json`, as with the other lists below.
    auto& classes = json["classes"] = Json::array();
    for (const auto& c : r.classes)
    {
        // Hex strings, because JSON numbers can only be written in decimal.
        std::vector<std::string> words;
        for (auto word : c.cidWords())
            words.push_back (hexWord (word));
        Json entry = { { "index", c.index },
                       { "cid", c.cidHex() },
                       { "cidWords", words },
                       { "category", c.category },
                       { "subCategories", c.subCategories },
                       { "name", c.name },
                       { "vendor", c.vendor },
                       { "version", c.version },
                       { "sdkVersion", c.sdkVersion },
                       { "cardinality", c.cardinality },
                       { "classFlags", c.classFlags } };
        // Set first so that the key is present for every class: null tells a script that there is
        // no Unicode information.
        entry["unicode"] = nullptr;
        if (c.unicode)
            entry["unicode"] = { { "name", c.unicode->name },
                                 { "subCategories", c.unicode->subCategories },
                                 { "vendor", c.unicode->vendor },
                                 { "version", c.unicode->version },
                                 { "sdkVersion", c.unicode->sdkVersion } };
        classes.push_back (std::move (entry));
    }

    // The result is written even when the interface was not available, so interfaceAvailable has
    // to be read first.
    json["compatibility"] = { { "classPresent", r.compatibility.classPresent },
                              { "interfaceAvailable", r.compatibility.interfaceAvailable },
                              { "result", resultName (r.compatibility.result) },
                              { "json", r.compatibility.json } };

    json["component"] = { { "controllerClass", r.controllerClass },
                          { "separateController", r.separateController },
                          { "connected", r.connected },
                          { "canProcess32", r.canProcess32 },
                          { "canProcess64", r.canProcess64 },
                          { "latencySamples", r.latencySamples },
                          { "tailSamples", r.tailSamples } };

    auto& buses = json["buses"] = Json::array();
    // The outer braces form one object from the key and value pairs inside. defaultActive repeats
    // one bit of flags, sparing scripts the SDK's constant.
    for (const auto& b : r.buses)
        buses.push_back ({ { "mediaType", mediaTypeName (b.mediaType) },
                           { "direction", directionName (b.direction) },
                           { "index", b.index },
                           { "name", b.name },
                           { "channelCount", b.channelCount },
                           { "busType", busTypeName (b.busType) },
                           { "flags", b.flags },
                           { "defaultActive", (b.flags & Vst::BusInfo::kDefaultActive) != 0 } });

    auto trials = Json::array();
    // Only kResultTrue counts as accepted; for any other code, result tells which one it was.
    for (const auto& t : r.arrangements)
        trials.push_back ({ { "input", t.noInput ? std::string ("none") : arrangementName (t.input) },
                            { "output", arrangementName (t.output) },
                            { "result", resultName (t.result) },
                            { "accepted", t.result == kResultTrue } });
    json["busArrangements"] = { { "trials", trials },
                                { "inputAfter", r.inputArrangementAfter },
                                { "outputAfter", r.outputArrangementAfter } };

    auto& parameters = json["parameters"] = Json::array();
    // The ID goes out both as a number and in hex, the form the text printing shows first.
    for (const auto& [p, defaultText, setName] : r.parameters)
        parameters.push_back ({ { "index", p.index },
                                { "id", p.id },
                                { "idHex", hexWord (p.id) },
                                { "title", p.title },
                                { "setName", setName },
                                { "shortTitle", p.shortTitle },
                                { "units", p.units },
                                { "stepCount", p.stepCount },
                                { "defaultNormalized", p.defaultNormalized },
                                { "defaultText", defaultText },
                                { "flags", p.flags },
                                { "flagNames", parameterFlagNames (p.flags) },
                                { "unitId", p.unitId } });

    // Nothing reaches `out` before this point, so a failure while building the tree leaves no
    // partial JSON.
    printJson (json, out);
}
} // namespace vhost
