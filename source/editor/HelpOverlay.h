#pragma once

#include "editor/TroxaAudioProcessorEditor.h"

// The help panel over the whole window: six section tabs, the section's text, a close box and a
// painted cabinet bobbing in the corner.
class TroxaAudioProcessorEditor::HelpOverlay : public juce::Component
{
public:
    static constexpr int closeBox = 99;
    static constexpr int noTarget = -1;

    // One paragraph of a help text: a heading paragraph starts with an upper-case name and " - ".
    struct Paragraph
    {
        juce::String text;
        bool heading = false;
    };

    HelpOverlay();

    static const juce::StringArray& sectionNames();
    static const juce::String& helpText (int section);
    static int cabinetFor (int section);

    static bool isHeadingLine (const juce::String& line);
    static std::vector<Paragraph> paragraphsOf (const juce::String& text);
    static juce::AttributedString styledText (const juce::String& text, float unit);

    // The tab (0..5), the close box or nothing under a point of the overlay.
    int targetAt (juce::Point<float> position) const;
    juce::Rectangle<float> panelBounds() const;

    // One tick of the editor's timer while the overlay shows.
    void timerStep();

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    int section = 1;
    int hoveredTab = noTarget;
    float fade = 1.0f;
    float time = 0.0f;

private:
    float unit() const noexcept;
    juce::Rectangle<float> panelPart (float x, float y, float w, float h) const;
    juce::Rectangle<float> tabBounds (int index) const;
    void paintTabs (juce::Graphics&) const;
    void paintCabinetCard (juce::Graphics&) const;
    void paintCloseBox (juce::Graphics&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpOverlay)
};
