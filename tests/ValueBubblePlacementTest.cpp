#include "editor/Footer.h"
#include "editor/HelpButton.h"
#include "editor/PresetBar.h"
#include "editor/TroxaAudioProcessorEditor.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "ui/TroxaDial.h"

#include <gtest/gtest.h>

namespace
{
using Editor = TroxaAudioProcessorEditor;
using troxa::ui::TroxaDial;

void collectDials (juce::Component& component, std::vector<TroxaDial*>& dials)
{
    for (auto* child : component.getChildren())
    {
        if (auto* dial = dynamic_cast<TroxaDial*> (child); dial != nullptr && dial->isVisible())
            dials.push_back (dial);
        collectDials (*child, dials);
    }
}

// The editor as the window shows it, painted only within an area around a dial.
juce::Image renderAround (Editor& editor, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    editor.paintEntireComponent (g, true);
    return image;
}

// The pixels that changed outside the dial itself, where its bubble appears.
juce::Rectangle<int> changedOutside (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area,
                                     juce::Rectangle<int> dial)
{
    juce::Rectangle<int> changed;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! dial.contains (x, y) && before.getPixelAt (x, y) != after.getPixelAt (x, y))
                changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({ x, y, 1, 1 });
    return changed;
}

// Every knob of every page and of the bottom bar, hovered in the window at the design size and at
// the smallest: its whole value bubble shows, inside the window and clear of the preset bar.
TEST (ValueBubblePlacement, EveryKnobsBubbleShowsWholeOnEveryPage)
{
    TroxaAudioProcessor processor;
    Editor editor (processor);
    editor.setVisible (true);
    troxa::test::MouseDriver mouse (editor);
    const juce::Point<float> restingPlace { 40.0f, 20.0f }; // over the rail's title, where nothing reacts

    for (const auto& [width, height] : { std::pair { 1350, 800 }, { 1013, 600 } })
    {
        editor.setSize (width, height);
        const auto window = editor.getLocalBounds();
        // What lies in front of the pages: the preset bar, the help button and the bottom bar.
        const auto presetBar = editor.getPresetBar().getBounds();
        const auto helpButton = editor.getHelpButton().getBounds();
        const auto bottomBar = editor.getFooter().getBounds();
        for (int page = 0; page < troxa::editor::pageCount; ++page)
        {
            editor.setPage (page);
            std::vector<TroxaDial*> dials;
            collectDials (editor.getPage (page), dials);
            const auto pageDials = dials.size();
            collectDials (editor.getFooter(), dials);
            for (size_t i = 0; i < dials.size(); ++i)
            {
                auto* dial = dials[i];
                const auto bounds = editor.getLocalArea (dial->getParentComponent(), dial->getBounds());
                const auto area = bounds.expanded (bounds.getWidth() * 2, bounds.getHeight() * 2).getIntersection (window);
                const auto context = juce::String (width) + " page " + juce::String (page) + " " + dial->getLabel()
                                     + " at " + bounds.toString();

                mouse.move (restingPlace);
                const auto before = renderAround (editor, area);
                mouse.move (bounds.getCentre().toFloat());
                ASSERT_TRUE (dial->hovered) << context;
                const auto bubble = changedOutside (before, renderAround (editor, area), area, bounds);

                // A bubble is at least 22 pixels or 0.42 of the dial high and 1.45 of the dial wide.
                const auto fullHeight = juce::jmax (0.42f * (float) bounds.getHeight(), 22.0f);
                EXPECT_GE ((float) bubble.getHeight(), fullHeight - 1.0f) << context << ", bubble " << bubble.toString();
                EXPECT_GE ((float) bubble.getWidth(), 1.45f * (float) bounds.getWidth() - 2.0f) << context;
                EXPECT_TRUE (window.contains (bubble)) << context;
                EXPECT_FALSE (bubble.intersects (presetBar)) << context << ", bubble " << bubble.toString();
                EXPECT_FALSE (bubble.intersects (helpButton)) << context;
                if (i < pageDials)
                    EXPECT_FALSE (bubble.intersects (bottomBar)) << context;
            }
            mouse.move (restingPlace);
        }
    }
}
} // namespace
