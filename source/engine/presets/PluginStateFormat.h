#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace troxa
{
/** The plug-in state's root tag (the parameter tree's type, matched without
    regard to case) and its property that carries the current preset name. */
inline constexpr const char* stateType = "TROXA";
inline constexpr const char* statePresetNameProperty = "presetName";

/** The document of a plug-in state block (binary XML: magic, length, text,
    terminator), or nothing when the block is not one: too short, another magic
    number, a text longer than the block holds (a cut-off block, which the
    lenient XML parser would otherwise read as a partial state), a text that is
    not UTF-8, a parse error or a root tag other than the state's.
*/
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);
} // namespace troxa
