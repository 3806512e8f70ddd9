#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace troxa::ui
{
/** A typeface that draws each character its own typeface has with that typeface, and each
    other character with the first of the system's typefaces that has it, so that text in any
    script reads as letters rather than as empty boxes. A character no typeface has is drawn
    by the own typeface, as it would be without this one.

    There is one such typeface per own typeface (by name and style), shared by every font
    made with withFallback; it keeps its choice of face for each character under a lock.
*/
class FallbackTypeface : public juce::Typeface
{
public:
    /** The font with the same height, style, scale and kerning whose typeface falls back
        for the characters the font's own typeface lacks. */
    static juce::Font withFallback (const juce::Font& font);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override;
    bool isHinted() const override;

private:
    explicit FallbackTypeface (juce::Typeface::Ptr ownTypeface);

    static juce::Typeface::Ptr over (juce::Typeface::Ptr ownTypeface);

    // True when the typeface has a glyph of its own for the character, rather than the
    // shape it draws for any character it lacks.
    static bool hasGlyph (juce::Typeface& typeface, juce::juce_wchar character);

    // Member 0 is the own typeface, member i > 0 the system family i - 1 of the search order.
    int memberFor (juce::juce_wchar character);
    juce::Typeface::Ptr member (int index);

    // Calls back with each stretch of text that one member draws.
    template <typename Function>
    void forEachRun (const juce::String& text, Function&& function);

    const juce::Typeface::Ptr own;
    std::vector<juce::Typeface::Ptr> systemTypefaces; // made on first use, by family index
    std::map<juce::juce_wchar, int> memberOfCharacter;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (FallbackTypeface)
};
} // namespace troxa::ui
