#include "engine/presets/PluginStateFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace troxa
{
namespace
{
constexpr int headerSize = 8;
constexpr int lengthOffset = 4;

bool holdsItsWholeText (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= headerSize)
        return false;

    const auto statedLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, lengthOffset));
    return statedLength <= (uint32_t) (sizeInBytes - headerSize);
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || ! holdsItsWholeText (data, sizeInBytes))
        return {};

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return {};
    return xml;
}
} // namespace troxa
