#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The platform's message dispatch; its declaration is internal to the events module.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace troxa::test
{
void deliverPendingMessages()
{
    constexpr int mostMessages = 10000;
    for (int i = 0; i < mostMessages && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace troxa::test
