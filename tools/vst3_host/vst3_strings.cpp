// Conversions between the VST3 SDK's string, result and ID types and plain text.
#include "vst3_strings.h"

#include "public.sdk/source/vst/utility/stringconvert.h"

#include <cstdio>

namespace vhost
{
// Stateless conversions for messages and reports. Text goes through the SDK's StringConvert, with
// a null pointer giving an empty string; result codes are matched by constant; class IDs pass
// through FUID into four words, which classIdHex prints in order.
std::string toUtf8 (const Steinberg::Vst::TChar* text)
{
    return text == nullptr ? std::string() : Steinberg::Vst::StringConvert::convert (text);
}

std::u16string toUtf16 (const std::string& text)
{
    return Steinberg::Vst::StringConvert::convert (text);
}

std::string resultName (Steinberg::tresult result)
{
    using namespace Steinberg;
    // kResultOk has the same value as kResultTrue, so it prints under that name and cannot have
    // its own case.
    switch (result)
    {
        case kResultTrue:       return "kResultTrue";
        case kResultFalse:      return "kResultFalse";
        case kNoInterface:      return "kNoInterface";
        case kInvalidArgument:  return "kInvalidArgument";
        case kNotImplemented:   return "kNotImplemented";
        case kInternalError:    return "kInternalError";
        case kNotInitialized:   return "kNotInitialized";
        case kOutOfMemory:      return "kOutOfMemory";
        default:                return std::to_string (result);
    }
}

std::array<std::uint32_t, 4> classIdWords (const Steinberg::TUID cid)
{
    // FUID puts the words together, as the byte order inside a TUID differs between platforms.
    const auto fuid = Steinberg::FUID::fromTUID (cid);
    return { fuid.getLong1(), fuid.getLong2(), fuid.getLong3(), fuid.getLong4() };
}

std::string classIdHex (const Steinberg::TUID cid)
{
    std::string text;
    for (auto word : classIdWords (cid))
    {
        // Eight digits and a NUL. The zero padding keeps the total at 32 digits: 0x1A gives
        // 0000001A.
        char buffer[9];
        std::snprintf (buffer, sizeof (buffer), "%08X", word);
        text += buffer;
    }
    return text;
}

std::string hexWord (std::uint32_t word)
{
    char buffer[11];
    std::snprintf (buffer, sizeof (buffer), "0x%08X", word);
    return buffer;
}
} // namespace vhost
