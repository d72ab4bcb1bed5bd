// libFuzzer target: arbitrary bytes as the component state stream a host stores in its
// project (or XML text wrapped as the processor writes it, see state_input.h), handed to
// the real module through IComponent::setState and the controller's setComponentState.
// The module must survive it, keep every parameter on the 0..1 host scale, and still
// save and process afterwards.
#include "host_error.h"
#include "module_checks.h"
#include "state_input.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return -1;

    auto& plugin = fuzz::moduleInstance();
    try
    {
        plugin.loadState (stateBytesFromFuzzInput (data, size));
    }
    catch (const vhost::HostError&)
    {
        // Refusing a damaged state is the right answer.
    }
    fuzz::checkModuleIsSound (plugin, "module state");
    return 0;
}
