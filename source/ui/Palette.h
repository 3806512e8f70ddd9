/*
 * Defines the colour constants as inline variables, so each has one definition across every file
 * that includes this header. Palette groups the interface colours and the free constants serve the
 * controls and cabinet art. Values are ARGB with alpha in the top byte: bubble is the only one
 * below full alpha, so it is translucent.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace troxa::ui
{

// The interface's twelve colours; every page and control paints with these.
struct Palette
{
    static inline const juce::Colour backdrop { 0xff1a0d10 };
    static inline const juce::Colour bubble { 0xe0170b0e };
    static inline const juce::Colour cyan { 0xff2ec7d6 };
    static inline const juce::Colour orange { 0xffff8a3d };
    static inline const juce::Colour blue { 0xff2f6fd6 };
    static inline const juce::Colour gold { 0xffffc93c };
    static inline const juce::Colour darkTeal { 0xff1d3f52 };
    static inline const juce::Colour cream { 0xfffff3dc };
    static inline const juce::Colour purple { 0xff8b4dff };
    static inline const juce::Colour pink { 0xffff4f9a };
    static inline const juce::Colour red { 0xffe8322b };
    static inline const juce::Colour green { 0xff3fbf5a };
};

// Further colours of the controls and the cabinet art.
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour black { 0xff000000 };
inline const juce::Colour cabInk { 0xff22131a };
inline const juce::Colour cabCream { 0xfff6e7c8 };
inline const juce::Colour yellow { 0xffffff00 };
inline const juce::Colour waterBlue { 0xff4fb7e0 };

} // namespace troxa::ui
