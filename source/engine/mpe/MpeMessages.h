#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace troxa::mpe
{
/** Member channels carry per-note bends over +-48 semitones. */
constexpr int perNoteBendRange = 48;
constexpr int lastMemberChannel = 16;

/** 14-bit pitch-bend value of a bend in semitones (8192 = none). */
int semitonesToMpeBend (float semitones) noexcept;

/** Velocity byte of a note-on: never 0, so it never reads as a note-off. */
int velocityToByte (float velocity) noexcept;

void addPitchBend (juce::MidiBuffer& out, int channel, int value, int offset);
void addNoteOn (juce::MidiBuffer& out, int channel, int note, int velocityByte, int offset);
void addNoteOff (juce::MidiBuffer& out, int channel, int note, int offset);

/** The lower-zone set-up: 15 member channels, 48 semitones per note, 2 on the master. */
void addLowerZoneSetUp (juce::MidiBuffer& out, int offset);
} // namespace troxa::mpe
