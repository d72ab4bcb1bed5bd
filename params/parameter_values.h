// What every client of the controls computes from the table: the host's 0..1 position of
// a value and back, the value a host's parameter keeps (snapped to its step), the text a
// host shows, and a value typed by a person. In single precision and in the plug-in's
// parameters' own order of operations, so the web page and the tools arrive at the very
// values the plug-in holds.
#pragma once

#include "parameter_table.h"

#include <optional>
#include <string>

namespace vornelle::parameters
{
// The control with this ID, or null.
const FloatParameter* findFloat (const std::string& id) noexcept;
const ChoiceParameter* findChoice (const std::string& id) noexcept;

// The value a host's parameter keeps for `value`: on the step grid and within the range.
float snapped (const FloatParameter&, float value) noexcept;
// The host's 0..1 position of a value (snapped first).
float normalized (const FloatParameter&, float value) noexcept;
// The value at a 0..1 position (held to 0..1), snapped.
float denormalized (const FloatParameter&, float position) noexcept;

// The same for a choice, whose value is its index.
int snappedIndex (const ChoiceParameter&, float value) noexcept;
float normalized (const ChoiceParameter&, float index) noexcept;
int denormalizedIndex (const ChoiceParameter&, float position) noexcept;

// The text a host shows for a value: as many decimals as the step has, the unit apart
// (hosts show the label beside it). A choice shows its name.
std::string valueText (const FloatParameter&, float value);
std::string valueText (const ChoiceParameter&, int index);

// A value as a person types it: a number in the control's units (spaces around it
// allowed, nothing else); for a choice its name in any case, or its index. Nothing when
// the text is neither; the value is not yet held to the range.
std::optional<float> valueFromText (const FloatParameter&, const std::string& text);
std::optional<int> indexFromText (const ChoiceParameter&, const std::string& text);
} // namespace vornelle::parameters
