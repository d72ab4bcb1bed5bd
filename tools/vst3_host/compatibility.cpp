// Asks the module's compatibility class for its JSON.
#include "compatibility.h"

#include "byte_stream.h"
#include "factory_info.h"

#include "pluginterfaces/base/iplugincompatibility.h"

namespace vhost
{
using namespace Steinberg;

// The report tells three outcomes apart: no such class, a class that could not be created, and one
// that was asked. The search ends at the first class of the category, so a second one is ignored.
CompatibilityReport queryCompatibility (Vst3Module& module)
{
    CompatibilityReport report;
    for (const auto& info : readClassInfos (module.factory()))
    {
        if (info.category != kPluginCompatibilityClass)
            continue;
        report.classPresent = true;

        void* object = nullptr;
        const auto created = module.factory().createInstance (reinterpret_cast<FIDString> (info.cid),
                                                              reinterpret_cast<FIDString> (IPluginCompatibility_iid), &object);
        if (created != kResultOk || object == nullptr)
            return report;

        auto* compatibility = static_cast<IPluginCompatibility*> (object);
        report.interfaceAvailable = true;
        ByteStream stream;
        report.result = compatibility->getCompatibilityJSON (&stream);
        // The bytes are copied whatever the result says, so a failing call may still leave text in
        // json. Readers have to look at result first.
        report.json.assign (stream.data().begin(), stream.data().end());
        compatibility->release();
        return report;
    }
    return report;
}
} // namespace vhost
