/*
 * A typeface that wraps an own typeface and chooses, for each character, a member: the own
 * typeface, or the first system family that has a real glyph for it. Text is cut into runs of one
 * member each for measuring and layout. The member's index is packed into the high bits of every
 * glyph number, so outline and edge-table requests go back to the member that made the glyph. One
 * instance exists per name and style, and the choice of member for each character is cached under
 * a lock.
 */
#include "ui/FallbackTypeface.h"

#include <climits>

namespace troxa::ui
{
namespace
{
    // A glyph number carries its member in the bits above any code point.
    constexpr int memberShift = 21;
    // The low 21 bits hold the member's own glyph number, which covers every Unicode code point.
    constexpr int glyphMask = (1 << memberShift) - 1;
    // With 31 value bits, 1023 member indices fit above the glyph bits without making the number
    // negative.
    constexpr int maxMembers = INT_MAX >> memberShift;

    // A code point that no font maps: every typeface draws its "missing" glyph for it.
    constexpr juce::juce_wchar neverMapped = 0xffff;

    // For example, member 2 with glyph 65 gives (2 << 21) | 65 = 4194369.
    int encode (int member, int glyph)
    {
        jassert (glyph >= 0 && glyph <= glyphMask);
        return (member << memberShift) | (glyph & glyphMask);
    }

    // The system's typeface families in the order they are searched: sans-serif families
    // first, like the faces they stand in for, each group in name order.
    const juce::StringArray& systemFamilies()
    {
        // Built once, on the first call; C++ guarantees that a function-local static is
        // initialised only once even when several threads call it. The sort ignores case.
        static const juce::StringArray families = []
        {
            auto all = juce::Font::findAllTypefaceNames();
            all.sort (true);
            juce::StringArray sans, others;
            for (const auto& family : all)
                (family.containsIgnoreCase ("Sans") ? sans : others).add (family);
            sans.addArray (others);
            // Keeps at most 1022 families, so member indices 0 to 1022 always stay within
            // maxMembers.
            sans.removeRange (maxMembers - 1, sans.size());
            return sans;
        }();
        return families;
    }

    // Spaces and control characters never send a search through the system's fonts.
    bool staysWithOwnTypeface (juce::juce_wchar character)
    {
        // Such characters are given member 0 without any search.
        return character < ' ' || juce::CharacterFunctions::isWhitespace (character);
    }
} // namespace

// Takes the own typeface's name and style, so fonts using this typeface compare like the own one.
FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr ownTypeface)
    : juce::Typeface (ownTypeface->getName(), ownTypeface->getStyle()), own (std::move (ownTypeface))
{
}

juce::Font FallbackTypeface::withFallback (const juce::Font& font)
{
    return juce::Font (over (font.getTypefacePtr()))
        .withHeight (font.getHeight())
        .withHorizontalScale (font.getHorizontalScale())
        .withExtraKerningFactor (font.getExtraKerningFactor());
}

juce::Typeface::Ptr FallbackTypeface::over (juce::Typeface::Ptr ownTypeface)
{
    // An instance that already falls back is returned as it is, so no instance wraps another.
    if (dynamic_cast<FallbackTypeface*> (ownTypeface.get()) != nullptr)
        return ownTypeface;

    // One per name and style: fonts compare, and the renderer caches their glyphs, by these
    // alone, so two such typefaces must never number the same glyph differently.
    static juce::CriticalSection registryLock;
    static std::map<juce::String, juce::Typeface::Ptr> registry;
    const juce::ScopedLock scopedLock (registryLock);
    // The newline keeps the name and style from running together in the key.
    auto& typeface = registry[ownTypeface->getName() + "\n" + ownTypeface->getStyle()];
    if (typeface == nullptr)
        typeface = juce::Typeface::Ptr (new FallbackTypeface (ownTypeface));
    return typeface;
}

bool FallbackTypeface::hasGlyph (juce::Typeface& typeface, juce::juce_wchar character)
{
    // Compares a character's outline and advance with those of a code point no font maps. A match
    // is taken to mean the typeface would only draw its missing-glyph shape. A character that lays
    // out as anything other than one glyph gets an empty outline.
    const auto shapeOf = [&typeface] (juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        juce::Path outline;
        if (glyphs.size() == 1)
            typeface.getOutlineForGlyph (glyphs.getFirst(), outline);
        return std::make_pair (outline, offsets.isEmpty() ? 0.0f : offsets.getLast());
    };
    return character != neverMapped && ! (shapeOf (character) == shapeOf (neverMapped));
}

//==============================================================================
float FallbackTypeface::getAscent() const { return own->getAscent(); }
// The metrics come from the own typeface, so line height and ascent stay the same whatever members
// a run uses.
float FallbackTypeface::getDescent() const { return own->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const { return own->getHeightToPointsFactor(); }
bool FallbackTypeface::isHinted() const { return own->isHinted(); }

// Groups consecutive characters by member and calls back once per group. If the own typeface lacks
// only the middle character of "a?b", the calls are (0, "a"), (k, "?") and (0, "b"). Empty text
// gives no calls.
template <typename Function>
void FallbackTypeface::forEachRun (const juce::String& text, Function&& function)
{
    auto runStart = text.getCharPointer();
    int runMember = 0;
    for (auto position = runStart; ! position.isEmpty();)
    {
        const auto here = position;
        const int index = memberFor (position.getAndAdvance());
        if (here == runStart)
            runMember = index;
        else if (index != runMember)
        {
            function (runMember, juce::String (runStart, here));
            runStart = here;
            runMember = index;
        }
    }

    // Reports the last run, which the loop never closes.
    if (! runStart.isEmpty())
        function (runMember, juce::String (runStart, runStart.findTerminatingNull()));
}
float FallbackTypeface::getStringWidth (const juce::String& text)
{
    float width = 0.0f;
    // The width is the sum of each run's width in its own member.
    forEachRun (text, [this, &width] (int index, const juce::String& run) { width += member (index)->getStringWidth (run); });
    return width;
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // The offsets hold one more entry than the glyphs, starting at 0; each glyph adds its right
    // edge shifted by the width of the earlier runs. Runs with offsets [0, 5, 10] and [0, 7] give
    // [0, 5, 10, 17].
    xOffsets.add (0.0f);
    float x = 0.0f;
    forEachRun (text,
                [this, &glyphs, &xOffsets, &x] (int index, const juce::String& run)
                {
                    juce::Array<int> runGlyphs;
                    juce::Array<float> runOffsets;
                    member (index)->getGlyphPositions (run, runGlyphs, runOffsets);
                    for (int i = 0; i < runGlyphs.size(); ++i)
                    {
                        glyphs.add (encode (index, runGlyphs.getUnchecked (i)));
                        xOffsets.add (x + runOffsets[i + 1]);
                    }
                    x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast();
                });
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    // The high bits select the member. A number whose member cannot be made yields no outline and
    // returns false.
    const auto typeface = member (glyphNumber >> memberShift);
    return typeface != nullptr && typeface->getOutlineForGlyph (glyphNumber & glyphMask, path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                         float fontHeight)
{
    const auto typeface = member (glyphNumber >> memberShift);
    return typeface != nullptr ? typeface->getEdgeTableForGlyph (glyphNumber & glyphMask, transform, fontHeight) : nullptr;
}

//==============================================================================
int FallbackTypeface::memberFor (juce::juce_wchar character)
{
    // Cached answers are read under the lock. member locks the same CriticalSection again, which
    // is allowed because it is re-entrant.
    const juce::ScopedLock scopedLock (lock);
    if (const auto known = memberOfCharacter.find (character); known != memberOfCharacter.end())
        return known->second;

    // Member 0 stays the choice when no system family has the character, so the own typeface draws
    // it as it would without fallback; that answer is cached too.
    int chosen = 0;
    if (! staysWithOwnTypeface (character) && ! hasGlyph (*own, character))
    {
        for (int index = 1; index <= systemFamilies().size(); ++index)
        {
            const auto typeface = member (index);
            if (typeface != nullptr && hasGlyph (*typeface, character))
            {
                chosen = index;
                break;
            }
        }
    }

    memberOfCharacter[character] = chosen;
    return chosen;
}

juce::Typeface::Ptr FallbackTypeface::member (int index)
{
    if (index == 0)
        return own;

    const auto& families = systemFamilies();
    const int family = index - 1;
    // Indices outside the families and the family with the own typeface's name give nullptr, so
    // the own face is never searched twice.
    if (! juce::isPositiveAndBelow (family, families.size()) || families[family] == own->getName())
        return nullptr;

    const juce::ScopedLock scopedLock (lock);
    // The family list never changes after it is built, so resizing to the same size keeps the
    // typefaces already made.
    systemTypefaces.resize ((size_t) families.size());
    auto& typeface = systemTypefaces[(size_t) family];
    if (typeface == nullptr)
        typeface = juce::Typeface::createSystemTypefaceFor (juce::Font (families[family], own->getStyle(), 1.0f));
    return typeface;
}

} // namespace troxa::ui
