#pragma once

#include "editor/AmpPage.h"

/** A word rising from where something happened: a pop's "POP!" or "KABOOM!" (with its shock
    ring or fireball), or a word of its own such as the poked eye's. Positions are in units of
    the page's 1200-wide balloon canvas. */
struct TroxaAudioProcessorEditor::AmpPage::FloatingText
{
    float x = 0.0f, y = 0.0f;
    float age = 0.0f, lifetime = 1.0f;
    bool kaboom = false;           // a crate's explosion
    const char* text = nullptr;    // null for a pop word

    bool expired() const { return age >= lifetime; }

    /** The flash and fireball of an explosion or the shock ring of a balloon pop; a word of
        its own draws nothing here. */
    void drawEffect (juce::Graphics& g, float scale, juce::Rectangle<float> page) const;

    /** The word, fading and growing, kept inside the page. */
    void drawWord (juce::Graphics& g, float scale, float pageWidth) const;

    /** True while an explosion's flash fills the whole page. */
    bool flashing() const;

    /** Page pixels that drawEffect and drawWord cover, apart from a flash. */
    juce::Rectangle<float> drawnBounds (float scale, float pageWidth) const;

private:
    struct WordLayout
    {
        juce::Rectangle<float> box;
        float size, stroke;
    };
    WordLayout layOutWord (float scale, float pageWidth) const;
    float effectRadius (float scale) const;
};
