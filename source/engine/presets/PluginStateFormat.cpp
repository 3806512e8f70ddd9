/*
 * Vets a plug-in state block before and after JUCE's binary XML reader: the stated text length
 * must fit inside the block and the text must be UTF-8, then the parsed root must carry the
 * state's tag.
 */
#include "engine/presets/PluginStateFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace troxa
{
namespace
{
constexpr int headerSize = 8;
constexpr int lengthOffset = 4;

bool holdsWholeUtf8Text (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= headerSize)
        return false;

    const auto statedLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, lengthOffset));
    // A stated length past the block's end marks a cut-off block.
    if (statedLength > (uint32_t) (sizeInBytes - headerSize))
        return false;

    const auto* text = static_cast<const char*> (juce::addBytesToPointer (data, headerSize));
    return juce::CharPointer_UTF8::isValidString (text, (int) statedLength);
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || ! holdsWholeUtf8Text (data, sizeInBytes))
        return {};

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return {};
    return xml;
}
} // namespace troxa
