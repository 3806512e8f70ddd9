/*
 * The counter registers on the watched parameter for its whole lifetime and unregisters in its
 * destructor, so the parameter must outlive it.
 */
#include "support/GestureCounter.h"

namespace troxa::test
{
GestureCounter::GestureCounter (juce::AudioProcessorParameter& parameterToWatch) : parameter (parameterToWatch)
{
    parameter.addListener (this);
}

GestureCounter::~GestureCounter()
{
    parameter.removeListener (this);
}
} // namespace troxa::test
