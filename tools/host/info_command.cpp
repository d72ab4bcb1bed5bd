// `info`: everything a host learns about the module, as text or JSON.
#include "commands.h"

#include "command_line.h"
#include "host_error.h"
#include "json_writer.h"
#include "info_report.h"
#include "parameter_settings.h"
#include "vst3_strings.h"

#include <cstdio>
#include <iostream>

namespace vhost
{
using namespace Steinberg;

namespace
{
std::vector<std::string> parameterFlagNames (std::int32_t flags)
{
    std::vector<std::string> names;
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

const char* mediaTypeName (Vst::MediaType type) { return type == Vst::kAudio ? "audio" : "event"; }
const char* directionName (Vst::BusDirection direction) { return direction == Vst::kInput ? "input" : "output"; }
const char* busTypeName (Vst::BusType type) { return type == Vst::kMain ? "main" : "aux"; }

void writeJson (const InfoReport& r, std::ostream& out)
{
    JsonWriter json (out);
    json.beginObject();

    json.key ("module").beginObject()
        .field ("bundle", r.bundle)
        .field ("file", r.module)
        .field ("moduleInfoJson", r.hasModuleInfoJson);
    json.key ("exports").beginObject();
    for (const auto& [symbol, present] : r.exports)
        json.field (symbol, present);
    json.endObject().endObject();

    json.key ("factory").beginObject()
        .field ("vendor", r.factory.vendor)
        .field ("url", r.factory.url)
        .field ("email", r.factory.email)
        .field ("flags", r.factory.flags)
        .stringArray ("flagNames", factoryFlagNames (r.factory.flags))
        .field ("factory2", r.factory.hasFactory2)
        .field ("factory3", r.factory.hasFactory3)
        .endObject();

    json.key ("classes").beginArray();
    for (const auto& c : r.classes)
    {
        json.beginObject()
            .field ("index", c.index)
            .field ("cid", c.cidHex());
        std::vector<std::string> words;
        for (auto word : c.cidWords())
            words.push_back (hexWord (word));
        json.stringArray ("cidWords", words)
            .field ("category", c.category)
            .field ("subCategories", c.subCategories)
            .field ("name", c.name)
            .field ("vendor", c.vendor)
            .field ("version", c.version)
            .field ("sdkVersion", c.sdkVersion)
            .field ("cardinality", c.cardinality)
            .field ("classFlags", c.classFlags);
        if (c.unicode)
            json.key ("unicode").beginObject()
                .field ("name", c.unicode->name)
                .field ("subCategories", c.unicode->subCategories)
                .field ("vendor", c.unicode->vendor)
                .field ("version", c.unicode->version)
                .field ("sdkVersion", c.unicode->sdkVersion)
                .endObject();
        else
            json.field ("unicode", nullptr);
        json.endObject();
    }
    json.endArray();

    json.key ("compatibility").beginObject()
        .field ("classPresent", r.compatibility.classPresent)
        .field ("interfaceAvailable", r.compatibility.interfaceAvailable)
        .field ("result", resultName (r.compatibility.result))
        .field ("json", r.compatibility.json)
        .endObject();

    json.key ("component").beginObject()
        .field ("controllerClass", r.controllerClass)
        .field ("separateController", r.separateController)
        .field ("connected", r.connected)
        .field ("canProcess32", r.canProcess32)
        .field ("canProcess64", r.canProcess64)
        .field ("latencySamples", r.latencySamples)
        .field ("tailSamples", r.tailSamples)
        .endObject();

    json.key ("buses").beginArray();
    for (const auto& b : r.buses)
        json.beginObject()
            .field ("mediaType", mediaTypeName (b.mediaType))
            .field ("direction", directionName (b.direction))
            .field ("index", b.index)
            .field ("name", b.name)
            .field ("channelCount", b.channelCount)
            .field ("busType", busTypeName (b.busType))
            .field ("flags", b.flags)
            .field ("defaultActive", (b.flags & Vst::BusInfo::kDefaultActive) != 0)
            .endObject();
    json.endArray();

    json.key ("busArrangements").beginObject();
    json.key ("trials").beginArray();
    for (const auto& t : r.arrangements)
        json.beginObject()
            .field ("input", t.noInput ? std::string ("none") : arrangementName (t.input))
            .field ("output", arrangementName (t.output))
            .field ("result", resultName (t.result))
            .field ("accepted", t.result == kResultTrue)
            .endObject();
    json.endArray()
        .field ("inputAfter", r.inputArrangementAfter)
        .field ("outputAfter", r.outputArrangementAfter)
        .endObject();

    json.key ("parameters").beginArray();
    for (size_t i = 0; i < r.parameters.size(); ++i)
    {
        const auto& p = r.parameters[i];
        json.beginObject()
            .field ("index", p.index)
            .field ("id", p.id)
            .field ("idHex", hexWord (p.id))
            .field ("title", p.title)
            .field ("shortTitle", p.shortTitle)
            .field ("units", p.units)
            .field ("stepCount", p.stepCount)
            .field ("defaultNormalized", p.defaultNormalized)
            .field ("defaultText", r.defaultTexts[i])
            .field ("flags", p.flags)
            .stringArray ("flagNames", parameterFlagNames (p.flags))
            .field ("unitId", p.unitId)
            .endObject();
    }
    json.endArray();

    json.endObject();
}

void writeText (const InfoReport& r, std::ostream& out)
{
    char line[512];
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
        const auto w = c.cidWords();
        std::snprintf (line, sizeof (line), "  %d  %s  (0x%08X 0x%08X 0x%08X 0x%08X)\n", c.index, c.cidHex().c_str(),
                       w[0], w[1], w[2], w[3]);
        out << line;
        out << "     " << c.category << " | sub-categories \"" << c.subCategories << "\" | \"" << c.name << "\" by \""
            << c.vendor << "\" " << c.version << " (" << c.sdkVersion << ")\n";
        std::snprintf (line, sizeof (line), "     cardinality 0x%08X, class flags %u\n", (unsigned) c.cardinality, c.classFlags);
        out << line;
    }
    out << "  compatibility: "
        << (r.compatibility.interfaceAvailable ? resultName (r.compatibility.result) + ", JSON " + r.compatibility.json
                                              : std::string ("not available"))
        << "\n\nComponent  controller " << r.controllerClass << (r.connected ? ", connected" : ", not connected")
        << ", 32-bit " << (r.canProcess32 ? "yes" : "no") << ", 64-bit " << (r.canProcess64 ? "yes" : "no")
        << ", latency " << r.latencySamples << ", tail " << r.tailSamples << " samples\n\nBuses\n";
    for (const auto& b : r.buses)
    {
        std::snprintf (line, sizeof (line), "  %-5s %-6s %d  %-12s %d ch  %-4s flags %u%s\n", mediaTypeName (b.mediaType),
                       directionName (b.direction), b.index, ("\"" + b.name + "\"").c_str(), b.channelCount,
                       busTypeName (b.busType), b.flags, (b.flags & Vst::BusInfo::kDefaultActive) ? " (default active)" : "");
        out << line;
    }
    out << "\nBus arrangements (setBusArrangements)\n";
    for (const auto& t : r.arrangements)
    {
        const auto input = t.noInput ? std::string ("none") : arrangementName (t.input);
        std::snprintf (line, sizeof (line), "  %-8s -> %-8s %s\n", input.c_str(), arrangementName (t.output).c_str(),
                       resultName (t.result).c_str());
        out << line;
    }
    out << "  afterwards: " << r.inputArrangementAfter << " -> " << r.outputArrangementAfter << "\n";

    out << "\nParameters (" << r.parameters.size() << ")\n";
    std::snprintf (line, sizeof (line), "  %-3s %-10s %10s  %-10s %-9s %-5s %5s %9s  %-18s %s\n", "#", "id", "id (dec)", "title",
                   "short", "units", "steps", "default", "default text", "flags");
    out << line;
    for (size_t i = 0; i < r.parameters.size(); ++i)
    {
        const auto& p = r.parameters[i];
        std::string flags;
        for (const auto& name : parameterFlagNames (p.flags))
            flags += (flags.empty() ? "" : ",") + name;
        std::snprintf (line, sizeof (line), "  %-3d %-10s %10u  %-10s %-9s %-5s %5d %9.6g  %-18s %s\n", p.index,
                       hexWord (p.id).c_str(), p.id, p.title.c_str(), p.shortTitle.c_str(), p.units.c_str(), p.stepCount,
                       p.defaultNormalized, r.defaultTexts[i].c_str(), flags.c_str());
        out << line;
    }
}
} // namespace

int runInfo (const std::vector<std::string>& arguments)
{
    const ParsedArguments parsed (arguments, { { "--json" }, { "--bundle" } }, "info");
    auto words = parsed.positional();
    const auto bundle = pickBundle (words, parsed.all ("--bundle"));
    if (! words.empty())
        throw UsageError ("info takes at most one BUNDLE, got also '" + words.front() + "'");

    auto module = Vst3Module::open (bundle);
    const auto report = gatherInfo (*module);
    if (parsed.has ("--json"))
        writeJson (report, std::cout);
    else
        writeText (report, std::cout);
    return 0;
}
} // namespace vhost
