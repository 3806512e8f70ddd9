#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace troxa
{
/** The 27 sound settings, in host parameter order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** "Circus Organ", "Calliope", "Accordion", "Theatre Organ", "Chiptune". */
const juce::StringArray& getInstrumentNames();

/** "2x12 Cabinet", "Can of Beans", "Troxa Car", "Goat", "Rowboat", "Megaphone". */
const juce::StringArray& getCabNames();

/** A 0..10 knob shown with one decimal; the host's length limit is ignored. */
juce::String knobValueText (float value, int maximumLength);

/** The onset threshold in dB that the "sense" knob sets: -30 - 4 x value. */
juce::String senseValueText (float value, int maximumLength);
} // namespace troxa
