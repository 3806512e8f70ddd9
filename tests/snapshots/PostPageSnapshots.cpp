/*
 * Drives the post page through a scripted run, saving pictures along the way. It shows the train
 * off and at five angles round its track, a voltage bubble on hover, pads pressed while the
 * soundboard levels are raised, and a rocket from hover through launch to landing. It ends with
 * the page at the smallest window size. Train speed and angle are written into the processor
 * before each tick, and runs of ticks stand in for time passing. Mouse points are written in
 * design coordinates and scaled by the page's scale.
 */
#include "editor/PostPage.h"
#include "snapshots/Snapshots.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"

namespace
{
using PostPage = TroxaAudioProcessorEditor::PostPage;

// The on switch goes through the host parameter, while speed and angle go straight into the toy
// train's display atomics.
void setTrain (TroxaAudioProcessor& processor, bool on, float speed, float angle)
{
    processor.apvts.getParameter ("trainOn")->setValueNotifyingHost (on ? 1.0f : 0.0f);
    processor.toyTrain.displaySpeed.store (speed);
    processor.toyTrain.displayAngle.store (angle);
}

// Runs the page's timer with the train going round from one angle to another.
void runTrain (TroxaAudioProcessor& processor, PostPage& page, float fromAngle, float toAngle, int ticks)
{
    // The loop runs ticks + 1 times so the last step lands exactly on toAngle. With 12 ticks over
    // a 0.6-radian run, each step moves 0.05.
    for (int i = 0; i <= ticks; ++i)
    {
        setTrain (processor, true, 1.0f, fromAngle + (toAngle - fromAngle) * (float) i / (float) ticks);
        // Each tick stands for one thirtieth of a second.
        page.tick (1.0f / 30.0f);
    }
}
} // namespace

TROXA_SNAPSHOTS (postpage)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    TroxaAudioProcessor processor;
    PostPage page (processor);
    page.setSize (1200, 800);
    page.setVisible (true);
    page.getRandom().setSeed (7);
    troxa::test::MouseDriver mouse (page);
    // at() turns a design-coordinate point into page pixels. At a scale of 0.5, (130, 434) would
    // become (65, 217).
    const auto at = [&page] (float x, float y) { return juce::Point<float> (x, y) * page.getScale(); };

    save ("train_off", troxa::test::renderComponent (page));

    const std::pair<const char*, float> angles[] = {
        { "train_right", 0.0f }, { "train_bottom", 0.5f * pi }, { "train_left", pi },
        { "train_top", 1.5f * pi }, { "train_at_mic", 2.2f },
    };
    for (const auto& [name, angle] : angles)
    {
        // Each angle is approached over twelve ticks from 0.6 radians before it, so the train is
        // pictured in motion.
        runTrain (processor, page, angle - 0.6f, angle, 12);
        save (name, troxa::test::renderComponent (page));
    }

    mouse.move (at (130, 434));
    save ("voltage_bubble", troxa::test::renderComponent (page));
    // Moving far off the page clears the hover before the next part starts.
    mouse.move (at (1200, 1200));

    // A picture held down, a bar flashing from a glissando, the gramophone playing.
    mouse.press (at (1705, 780));
    mouse.drag (at (1798, 805));
    mouse.drag (at (1885, 835));
    mouse.release (at (1885, 835));
    processor.soundboard.level.store (0.4f);
    processor.soundboard.meters[8].store (0.6f);
    // Twelve ticks run with the soundboard level and meter 8 raised, so the page can show them.
    for (int i = 0; i < 12; ++i)
        page.tick (1.0f / 30.0f);
    mouse.press (at (1973, 675));
    mouse.move (at (2153, 530));
    save ("pads_pressed_and_notes", troxa::test::renderComponent (page));
    // The release comes after the save, so the picture shows the pad still held.
    mouse.release (at (1973, 675));
    processor.soundboard.level.store (0.0f);
    processor.soundboard.meters[8].store (0.0f);
    // With the levels back at zero, sixty ticks run before the rocket part.
    for (int i = 0; i < 60; ++i)
        page.tick (1.0f / 30.0f);

    mouse.move (at (2140, 215));
    save ("rocket_hover", troxa::test::renderComponent (page));
    mouse.click (at (2140, 215));
    // Tick counts add up from the click: launch after 3, mid-flight after 17 and landing after 29.
    const std::pair<const char*, int> flight[] = { { "rocket_launch", 3 }, { "rocket_mid_flight", 14 },
                                                   { "rocket_landing", 12 } };
    for (const auto& [name, ticks] : flight)
    {
        for (int i = 0; i < ticks; ++i)
            page.tick (1.0f / 30.0f);
        save (name, troxa::test::renderComponent (page));
    }

    // The smallest window's page.
    page.setSize (900, 600);
    // Six ticks at the new size, moving the train from 3.5 to 4.0 radians, come before the
    // smallest-window picture.
    runTrain (processor, page, 3.5f, 4.0f, 6);
    save ("smallest", troxa::test::renderComponent (page));
}
