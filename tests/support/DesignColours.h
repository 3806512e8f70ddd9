#pragma once

#include <juce_graphics/juce_graphics.h>

// The design's colours written out again as the literal values it gives. A test that checks a
// colour compares what is drawn with these, never with the constants the code draws with: a
// wrong constant in the code then fails, where comparing with the constant itself could not.
namespace troxa::test::design
{
// The interface's palette of twelve.
inline const juce::Colour backdrop { 0xff1a0d10 };
inline const juce::Colour bubble { 0xe0170b0e };
inline const juce::Colour cyan { 0xff2ec7d6 };
inline const juce::Colour orange { 0xffff8a3d };
inline const juce::Colour blue { 0xff2f6fd6 };
inline const juce::Colour gold { 0xffffc93c };
inline const juce::Colour darkTeal { 0xff1d3f52 };
inline const juce::Colour cream { 0xfffff3dc };
inline const juce::Colour purple { 0xff8b4dff };
inline const juce::Colour pink { 0xffff4f9a };
inline const juce::Colour red { 0xffe8322b };
inline const juce::Colour green { 0xff3fbf5a };

// The further colours of the controls and the cabinet art.
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour black { 0xff000000 };
inline const juce::Colour cabInk { 0xff22131a };
inline const juce::Colour cabCream { 0xfff6e7c8 };
inline const juce::Colour yellow { 0xffffff00 };
inline const juce::Colour waterBlue { 0xff4fb7e0 };

// A speaker's cone in the cabinet pictures.
inline const juce::Colour cabCone { 0xff3a2a33 };

// The base colour of an unlit lamp's body.
inline const juce::Colour unlitLampBase { 0xff7d746b };
} // namespace troxa::test::design
