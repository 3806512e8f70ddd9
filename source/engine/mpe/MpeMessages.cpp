/*
 * Writes raw three-byte channel messages (pitch bend, note on, note off) into a juce::MidiBuffer
 * at a sample offset. It also converts semitone bends and float velocities into the MIDI value
 * ranges those messages carry.
 */
#include "engine/mpe/MpeMessages.h"

#include <algorithm>
#include <cmath>

namespace troxa::mpe
{
namespace
{
constexpr int bendCentre = 8192;
constexpr int bendMaximum = 16383;
constexpr float minimumVelocity = 0.01f;

constexpr uint8_t statusNoteOff = 0x80;
constexpr uint8_t statusNoteOn = 0x90;
constexpr uint8_t statusPitchBend = 0xE0;

// The bytes that juce::MPEMessages::setLowerZone (15, 48, 2) produces, kept as a
// table so the audio thread never builds them.
constexpr uint8_t lowerZoneSetUp[9][3] = {
    { 0xB0, 0x64, 0x06 }, { 0xB0, 0x65, 0x00 }, { 0xB0, 0x06, 0x0F },
    { 0xB1, 0x64, 0x00 }, { 0xB1, 0x65, 0x00 }, { 0xB1, 0x06, 0x30 },
    { 0xB0, 0x64, 0x00 }, { 0xB0, 0x65, 0x00 }, { 0xB0, 0x06, 0x02 },
};

uint8_t statusFor (uint8_t kind, int channel) noexcept
{
    // Channels 1..16 become the low nibble 0..15, with out-of-range channels clamped. For example,
    // a note on for channel 2 has status 0x91.
    return (uint8_t) (kind | std::clamp (channel - 1, 0, 15));
}

void addMessage (juce::MidiBuffer& out, uint8_t status, int data1, int data2, int offset)
{
    // Data bytes keep only their low 7 bits, as MIDI data bytes require.
    const uint8_t bytes[3] { status, (uint8_t) (data1 & 0x7F), (uint8_t) (data2 & 0x7F) };
    out.addEvent (bytes, 3, offset);
}
} // namespace

int semitonesToMpeBend (float semitones) noexcept
{
    // Bends beyond twice the range saturate anyway; clamping first keeps lround defined.
    const float limited = std::clamp (semitones, -2.0f * perNoteBendRange, 2.0f * perNoteBendRange);
    // 12 semitones give 12/48 * 8192 = 2048, so 10240. -48 gives 0. +48 gives 16384, which the
    // next line clamps to 16383.
    const long value = std::lround (limited / (float) perNoteBendRange * (float) bendCentre) + bendCentre;
    return (int) std::clamp (value, 0L, (long) bendMaximum);
}

int velocityToByte (float velocity) noexcept
{
    const float v = std::clamp (velocity, minimumVelocity, 1.0f);
    // The 0.01 floor rounds to 1, so the byte is never 0.
    return std::clamp (juce::roundToInt (v * 127.0f), 0, 127);
}

void addPitchBend (juce::MidiBuffer& out, int channel, int value, int offset)
{
    // Low 7 bits are sent first, then value >> 7, which addMessage masks. For example, 10240 is
    // sent as 0 then 80.
    addMessage (out, statusFor (statusPitchBend, channel), value, value >> 7, offset);
}

void addNoteOn (juce::MidiBuffer& out, int channel, int note, int velocityByte, int offset)
{
    addMessage (out, statusFor (statusNoteOn, channel), note, velocityByte, offset);
}

void addNoteOff (juce::MidiBuffer& out, int channel, int note, int offset)
{
    // A note off always carries release velocity 0.
    addMessage (out, statusFor (statusNoteOff, channel), note, 0, offset);
}

void addLowerZoneSetUp (juce::MidiBuffer& out, int offset)
{
    // All nine messages are added at the same offset in table order.
    for (const auto& message : lowerZoneSetUp)
        out.addEvent (message, 3, offset);
}
} // namespace troxa::mpe
