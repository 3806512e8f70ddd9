/*
 * Fixed opaque colours, each written as 0xAARRGGBB with alpha ff, that the cabinet drawings share;
 * being inline const, each is one object in every file that includes this header.
 */
#pragma once

#include "ui/Palette.h"

namespace troxa::ui::cabinetColours
{
// The cabinet pictures' own colours beside cabInk and cabCream.
inline const juce::Colour red { 0xffe0322b };
inline const juce::Colour gold { 0xffffc93c };
inline const juce::Colour blue { 0xff2f6fd6 };
inline const juce::Colour cone { 0xff3a2a33 };
inline const juce::Colour pink { 0xffff5fa2 };
inline const juce::Colour bean { 0xffd8762f };
inline const juce::Colour tin { 0xffb9b3ad };
inline const juce::Colour baffle { 0xff3b2633 };
inline const juce::Colour darkWood { 0xff7a3d1c };
inline const juce::Colour wood { 0xffb4652e };
} // namespace troxa::ui::cabinetColours
