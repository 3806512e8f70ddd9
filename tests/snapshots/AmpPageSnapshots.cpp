/*
 * Puts the amp page through a fixed series of states and saves a picture after each one: awake,
 * lit by level and notes, knobs hovered, an eye poked, balloons added, one popped, a crate
 * exploding, and standby. The page's timer step advances animations that carry into the next
 * state, so the order of saves matters. The series runs twice, at the design page size and at the
 * smallest. Each pass builds a fresh page and seeds its random generator, so the pictures repeat
 * from run to run.
 */
#include "editor/AmpPage.h"
#include "editor/AmpPageBalloon.h"
#include "snapshots/Snapshots.h"
#include "support/ImageProbe.h"

namespace
{
using AmpPage = TroxaAudioProcessorEditor::AmpPage;
using Balloon = AmpPage::Balloon;

// Advances the page by a number of timer ticks with a fixed level and notes value. The last
// timerStep argument is false on every call here.
void step (AmpPage& page, int ticks, float level = 0.0f, juce::uint32 notes = 0)
{
    for (int i = 0; i < ticks; ++i)
        page.timerStep (level, notes, false);
}

// Balloons at fixed places: two in the sky, one half behind the face, a crate over the knob strip.
void addBalloons (AmpPage& page)
{
    page.spawnBalloon (Balloon::red, 150.0f, 120.0f, 45.0f);
    page.spawnBalloon (Balloon::green, 1000.0f, 100.0f, -50.0f);
    page.spawnBalloon (Balloon::red, 1130.0f, 330.0f, -40.0f);
    page.spawnBalloon (Balloon::tnt, 1160.0f, 690.0f, -60.0f);
    page.spawnBalloon (Balloon::tnt, 300.0f, 80.0f, 50.0f);
    // One tick runs before the picture, so the balloons are saved after one animation step rather
    // than at the moment they spawn.
    step (page, 1);
}
} // namespace

TROXA_SNAPSHOTS (amppage)
{
    TroxaAudioProcessor processor;
    // The page's size in the 1350 x 800 window and in the smallest, 1013 x 600.
    for (const auto& [suffix, width, height] : { std::tuple { "", 1200, 800 }, std::tuple { "_small", 900, 600 } })
    {
        const juce::String tail (suffix);
        // Standby is cleared before each page is built, because the previous pass ends with it
        // switched on.
        processor.apvts.getParameter ("standby")->setValueNotifyingHost (0.0f);
        auto page = std::make_unique<AmpPage> (processor);
        page->setBounds (0, 0, width, height);
        page->setVisible (true);
        // The seed is set after construction, so every random choice from here on is the same on
        // each run.
        page->random.setSeed (7);
        save ("awake" + tail, troxa::test::renderComponent (*page));

        // Eight ticks at level 0.5. The same notes value is used again after the eye poke.
        step (*page, 8, 0.5f, 0x3d);
        save ("lit_mouth" + tail, troxa::test::renderComponent (*page));

        // The hover flags are set directly and cleared after the save, so no later picture shows
        // the bubbles.
        for (auto* dial : { page->dials[1].get(), page->dials[4].get() })
            dial->hovered = true;
        save ("knob_bubbles" + tail, troxa::test::renderComponent (*page));
        for (auto* dial : { page->dials[1].get(), page->dials[4].get() })
            dial->hovered = false;

        page->pokeEye (1);
        step (*page, 3, 0.5f, 0x3d);
        save ("eye_poke" + tail, troxa::test::renderComponent (*page));
        step (*page, 30);

        addBalloons (*page);
        save ("balloons" + tail, troxa::test::renderComponent (*page));

        page->popBalloon (0);
        step (*page, 3);
        save ("balloon_pop" + tail, troxa::test::renderComponent (*page));

        // Index size() - 1 picks whichever balloon is last in the list at this point.
        page->popBalloon ((int) page->balloons.size() - 1);
        step (*page, 4);
        // The transform is reset to identity before rendering, so the saved picture stays aligned
        // with the others.
        page->setTransform ({});  // the shake would move the whole picture
        save ("tnt_explosion" + tail, troxa::test::renderComponent (*page));
        step (*page, 60);

        // Switching standby on through the parameter is all it takes: three ticks catch the fade
        // partway, and ten more show the settled standby look.
        processor.apvts.getParameter ("standby")->setValueNotifyingHost (1.0f);
        step (*page, 3);
        save ("standby_fading" + tail, troxa::test::renderComponent (*page));
        step (*page, 10);
        save ("standby" + tail, troxa::test::renderComponent (*page));
    }
    processor.apvts.getParameter ("standby")->setValueNotifyingHost (0.0f);
}
