// Conversions between the VST3 SDK's string, result and ID types and plain text.
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <array>
#include <cstdint>
#include <string>

namespace vhost
{
std::string toUtf8 (const Steinberg::Vst::TChar* text);
std::u16string toUtf16 (const std::string& text);

// "kResultTrue", "kResultFalse", … or the number for anything else.
std::string resultName (Steinberg::tresult result);

// The four 32-bit words of a class ID in the VST3 notation (FUID::getLong1..4).
std::array<std::uint32_t, 4> classIdWords (const Steinberg::TUID cid);
// 32 upper-case hex digits, the words in order.
std::string classIdHex (const Steinberg::TUID cid);
// "0xABCDEF01"
std::string hexWord (std::uint32_t word);
} // namespace vhost
