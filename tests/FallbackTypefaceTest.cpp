/*
 * Checks that FallbackTypeface::withFallback leaves text the face can already draw unchanged, and
 * draws letters from other scripts as real glyphs. It does this by rendering text onto images and
 * comparing pixels. drawn makes each picture, and inkWidth and the ImageProbe helpers measure
 * them. The first two tests loop over fontsThatShowNames and tag each failure with the font's
 * label. The last test checks that FallbackLookAndFeel::shared hands out fonts matching the
 * standard V4 look's height and boldness.
 */
#include "support/ImageProbe.h"
#include "ui/FallbackLookAndFeel.h"
#include "ui/FallbackTypeface.h"
#include "ui/Look.h"

#include <gtest/gtest.h>

namespace
{
using troxa::ui::FallbackTypeface;

// Reads the bytes as UTF-8, so each multi-byte letter in the u8 literals becomes one character
// rather than several.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Black text on white, on one line.
juce::Image drawn (const juce::Font& font, const juce::String& text)
{
    // A 480 by 64 image holds one line of 24 px text; the baseline at y 44 and the start at x 8
    // leave room above and to the left.
    juce::Image image (juce::Image::RGB, 480, 64, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawSingleLineText (text, 8, 44);
    return image;
}

// Two letters differ where one has ink and the other has none, not in the smoothing of edges.
constexpr int letterTolerance = 60;

int inkWidth (const juce::Image& image)
{
    // Ink is any pixel with perceived brightness under 0.5. left starts past the right edge and
    // right at -1, so an image with no ink gives a negative span, which is clamped to 0. Ink from
    // x 10 to x 29 gives 20.
    int left = image.getWidth(), right = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() < 0.5f)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    return juce::jmax (0, right - left + 1);
}

// what is only a label for failure messages.
struct NamedFont
{
    const char* what;
    juce::Font font;
};

// The fonts that show a preset's name: the bar's title face, the body face, and the menu's
// and alert windows' fonts of the standard look.
std::vector<NamedFont> fontsThatShowNames()
{
    // A default V4 look supplies the standard fonts; they are resized to 24 so all five fonts are
    // compared at the same height as the title and body faces.
    juce::LookAndFeel_V4 standard;
    return { { "title", troxa::ui::titleFont (24.0f) },
             { "body", troxa::ui::bodyFont (24.0f) },
             { "menu", standard.getPopupMenuFont().withHeight (24.0f) },
             { "alert title", standard.getAlertWindowTitleFont().withHeight (24.0f) },
             { "alert message", standard.getAlertWindowMessageFont().withHeight (24.0f) } };
}

// Latin letters, digits, punctuation and accented capitals must come from the wrapped face itself,
// so neither the measured width nor any pixel may change.
TEST (FallbackTypeface, LettersTheOwnFaceHasLookExactlyAsBefore)
{
    const auto text = utf8 (u8"Wemo Frask: Glorpin' 123 ÄÖ é");
    for (const auto& [what, font] : fontsThatShowNames())
    {
        const auto withFallback = FallbackTypeface::withFallback (font);
        EXPECT_FLOAT_EQ (withFallback.getStringWidthFloat (text), font.getStringWidthFloat (text)) << what;
        const auto before = drawn (font, text), after = drawn (withFallback, text);
        EXPECT_EQ (troxa::test::largestDifference (before, after, before.getBounds()), 0) << what;
    }
}

TEST (FallbackTypeface, LettersInOtherScriptsAreDrawnAsThemselvesNotAsBoxes)
{
    // U+0378 is no character at all: every face draws its empty box for it.
    const auto noCharacter = utf8 (u8"\u0378");
    const juce::StringArray letters { utf8 (u8"日"), utf8 (u8"本"), utf8 (u8"★"), utf8 (u8"Ω"), utf8 (u8"ж") };

    for (const auto& [what, font] : fontsThatShowNames())
    {
        const auto withFallback = FallbackTypeface::withFallback (font);
        // The wrapped font's own empty box is the reference: a letter drawn as a box would still
        // leave ink, so it must also differ from this picture.
        const auto box = drawn (withFallback, noCharacter);
        std::vector<juce::Image> images;
        for (const auto& letter : letters)
        {
            images.push_back (drawn (withFallback, letter));
            EXPECT_GT (troxa::test::countDark (images.back()), 30) << what << ": " << letter << " leaves no ink";
            EXPECT_GT (troxa::test::countDiffering (images.back(), box, letterTolerance), 30)
                << what << ": " << letter << " is the empty box";
        }
        // Comparing every pair catches a fallback that draws all the letters with one shared
        // glyph.
        for (size_t i = 0; i < images.size(); ++i)
            for (size_t j = i + 1; j < images.size(); ++j)
                EXPECT_GT (troxa::test::countDiffering (images[i], images[j], letterTolerance), 30)
                    << what << ": " << letters[(int) i] << " looks like " << letters[(int) j];
    }
}

TEST (FallbackTypeface, LettersFromDifferentFacesStandSideBySide)
{
    const auto font = FallbackTypeface::withFallback (troxa::ui::titleFont (24.0f));
    const auto a = utf8 (u8"a"), sun = utf8 (u8"日"), star = utf8 (u8"★");

    // Overlapping letters would share ink; letters run together would not widen the line.
    const struct
    {
        juce::String text;
        juce::StringArray parts;
    } cases[] = { { sun + sun + sun, { sun, sun, sun } },
                  { a + sun + a, { a, sun, a } },
                  { star + a + sun + star, { star, a, sun, star } } };

    for (const auto& c : cases)
    {
        int partsInk = 0;
        int widestPart = 0;
        for (const auto& part : c.parts)
        {
            const auto image = drawn (font, part);
            partsInk += troxa::test::countDark (image);
            widestPart = juce::jmax (widestPart, inkWidth (image));
        }
        const auto whole = drawn (font, c.text);
        // The whole line's ink must be within a tenth of the parts' sum; overlapping glyphs would
        // share pixels and come in low. Parts of 400, 900 and 400 dark pixels allow 1530 to 1870.
        EXPECT_NEAR (troxa::test::countDark (whole), partsInk, partsInk / 10) << c.text;
        // More than twice the widest single part means the glyphs are laid out one after another
        // rather than stacked.
        EXPECT_GT (inkWidth (whole), widestPart * 2) << c.text;
        // The drawn ink width must match the measured string width within half the font height (12
        // px here), so measurement and drawing agree across faces.
        EXPECT_NEAR (inkWidth (whole), font.getStringWidthFloat (c.text), font.getHeight() / 2) << c.text;
    }
}

TEST (FallbackTypeface, TheFallbackLookDrawsMenusAndAlertsInAnyScript)
{
    auto& look = troxa::ui::FallbackLookAndFeel::shared();
    juce::LookAndFeel_V4 standard;
    const auto sun = utf8 (u8"日"), box = utf8 (u8"\u0378");

    const std::pair<juce::Font, juce::Font> fonts[] = {
        { look.getPopupMenuFont(), standard.getPopupMenuFont() },
        { look.getAlertWindowTitleFont(), standard.getAlertWindowTitleFont() },
        { look.getAlertWindowMessageFont(), standard.getAlertWindowMessageFont() },
        { look.getAlertWindowFont(), standard.getAlertWindowFont() },
    };
    for (const auto& [fallback, plain] : fonts)
    {
        // No height is forced here, unlike fontsThatShowNames: the fallback look must keep the
        // standard look's own height and boldness.
        EXPECT_FLOAT_EQ (fallback.getHeight(), plain.getHeight());
        EXPECT_EQ (fallback.isBold(), plain.isBold());
        // Plain ASCII text must render identically in both fonts.
        EXPECT_EQ (troxa::test::largestDifference (drawn (fallback, "Save as..."), drawn (plain, "Save as..."), { 480, 64 }), 0);
        EXPECT_GT (troxa::test::countDiffering (drawn (fallback, sun), drawn (fallback, box), letterTolerance), 20);
    }
}
} // namespace
