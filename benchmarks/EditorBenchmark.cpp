#include "support/RepaintRecorder.h"

#include "editor/AmpPage.h"
#include "editor/AmpPageBalloon.h"
#include "editor/TroxaAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

namespace
{
// The whole window at its design size on one page (argument 0..3), as the benchmarks see it:
// shown, laid out, with its rail picture already cached and its first tick done.
struct Window
{
    explicit Window (int page)
    {
        editor.setVisible (true);
        editor.setPage (page);
        editor.timerCallback();
        paintAll();
    }

    void paintAll()
    {
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TroxaAudioProcessor processor;
    TroxaAudioProcessorEditor editor { processor };
    juce::Image frame { juce::Image::ARGB, troxa::editor::designWidth,
                        troxa::editor::designHeight, true };
};

// Counts the pixels of each tick's marked areas, paints only them, and reports their mean share
// of the window.
struct MarkedRepaints
{
    explicit MarkedRepaints (Window& w) : window (w), recorder (w.editor) {}

    void tick()
    {
        window.editor.timerCallback();
        for (const auto& r : recorder.getArea())
            pixels += (double) r.getWidth() * r.getHeight();
        recorder.paintMarked (window.frame);
    }

    void report (benchmark::State& state) const
    {
        state.counters["repainted_share"] =
            benchmark::Counter (pixels / (double) (window.frame.getWidth() * window.frame.getHeight()),
                                benchmark::Counter::kAvgIterations);
    }

    Window& window;
    troxa::test::RepaintRecorder recorder;
    double pixels = 0.0;
};

// A whole frame: what the window paints on a page change or when it is uncovered.
void fullFrame (benchmark::State& state)
{
    Window window ((int) state.range (0));
    for (auto _ : state)
        window.paintAll();
}

// One timer tick and the repaints it asks for, painted as a window would paint them: only
// the marked areas. The target is under 3 ms of the message thread per tick (10 % of a core
// at 30 ticks a second).
void timerTick (benchmark::State& state)
{
    Window window ((int) state.range (0));
    MarkedRepaints repaints (window);
    for (auto _ : state)
        repaints.tick();
    repaints.report (state);
}

// The CAB page shown for ten seconds: every moving part of its cabinets has been through a
// whole turn of its motion, so that each step of it is kept.
constexpr int cabSettlingTicks = 300;

// A quiet tick of the CAB page once it has settled.
void timerTickCabSettled (benchmark::State& state)
{
    Window window (TroxaAudioProcessorEditor::cabPageIndex);
    MarkedRepaints repaints (window);
    for (int tick = 0; tick < cabSettlingTicks; ++tick)
        repaints.tick();
    repaints.pixels = 0.0;
    for (auto _ : state)
        repaints.tick();
    repaints.report (state);
}

// A tick of the AMP page while balloons float over it: three across the face and the sky, sent
// again as they leave, and every two seconds one popped (its confetti, ring and word), with a
// seeded generator so that each run sees the same flight. A crate's explosion shakes the whole
// page for 0.6 s, so none is popped here.
void timerTickBalloons (benchmark::State& state)
{
    using Balloon = TroxaAudioProcessorEditor::AmpPage::Balloon;
    Window window (TroxaAudioProcessorEditor::ampPageIndex);
    auto& page = window.editor.getAmpPage();
    page.random.setSeed (11);
    page.secondsToNextBalloon = 1.0e9f;  // only the balloons sent here
    MarkedRepaints repaints (window);
    const auto send = [&page] {
        page.spawnBalloon (Balloon::red, -80.0f, 130.0f, 52.0f);
        page.spawnBalloon (Balloon::tnt, 1280.0f, 70.0f, -45.0f);
        page.spawnBalloon (Balloon::green, 1280.0f, 350.0f, -60.0f);
    };
    int tick = 0;
    for (auto _ : state)
    {
        if (page.balloons.empty())
            send();
        if (++tick % 60 == 0 && page.balloons.size() > 1)
            page.popBalloon (page.balloons.front().kind == Balloon::tnt ? 1 : 0);
        repaints.tick();
    }
    repaints.report (state);
}

// A tick while the guitar plays: the meters move on every tick, so the bottom bar's gate status,
// gain-reduction meter and input level bar are repainted as well (a quiet tick leaves them alone).
void playingTick (benchmark::State& state)
{
    Window window ((int) state.range (0));
    troxa::test::RepaintRecorder recorder (window.editor);
    auto& processor = window.processor;
    int tick = 0;
    for (auto _ : state)
    {
        ++tick;
        processor.inputLevel.store (0.2f + 0.01f * (float) (tick % 7));
        processor.compressor.gainReductionDb.store ((float) (tick % 5));
        processor.gate.isOpen.store (tick % 2 == 0);
        window.editor.timerCallback();
        recorder.paintMarked (window.frame);
    }
}

// A tick of the CAB page while its cabinet plays: the chosen cabinet's level moves on every
// tick, so its speakers and sound arcs are drawn again each time.
void playLoudCab (benchmark::State& state, bool settled)
{
    Window window (TroxaAudioProcessorEditor::cabPageIndex);
    troxa::test::RepaintRecorder recorder (window.editor);
    int tick = 0;
    const auto playingTick = [&]
    {
        ++tick;
        window.processor.cabLevel.store (0.1f + 0.02f * (float) (tick % 9));
        window.editor.timerCallback();
        recorder.paintMarked (window.frame);
    };
    if (settled)
        while (tick < cabSettlingTicks)
            playingTick();
    for (auto _ : state)
        playingTick();
}

void loudCabTick (benchmark::State& state)
{
    playLoudCab (state, false);
}

// The same once the page has settled.
void loudCabTickSettled (benchmark::State& state)
{
    playLoudCab (state, true);
}

// The shell's own part of every tick: the rail's title strip with its moving letters.
void titleStrip (benchmark::State& state)
{
    Window window (TroxaAudioProcessorEditor::ampPageIndex);
    troxa::test::RepaintRecorder recorder (window.editor);
    const auto s = window.editor.getScale();
    const auto strip = juce::Rectangle<float> (0.0f, 40.0f * s, 150.0f * s, 50.0f * s).getSmallestIntegerContainer();
    for (auto _ : state)
    {
        window.editor.repaint (strip);
        recorder.paintMarked (window.frame);
    }
}

// A page change from the tab: the switch, the next tick and the whole window painted again.
void pageChange (benchmark::State& state)
{
    Window window (TroxaAudioProcessorEditor::ampPageIndex);
    troxa::test::RepaintRecorder recorder (window.editor);
    int page = 0;
    for (auto _ : state)
    {
        window.editor.setPage (page);
        window.editor.timerCallback();
        recorder.paintMarked (window.frame);
        page = (page + 1) % troxa::editor::pageCount;
    }
}

// A new window size: the rail picture is rendered again on the next paint.
void resizedFrame (benchmark::State& state)
{
    Window window (TroxaAudioProcessorEditor::ampPageIndex);
    bool large = false;
    for (auto _ : state)
    {
        large = ! large;
        window.editor.setSize (large ? 1351 : 1350, large ? 801 : 800);
        window.paintAll();
    }
}
} // namespace

BENCHMARK (fullFrame)->ArgName ("page")->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
BENCHMARK (timerTick)->ArgName ("page")->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
BENCHMARK (timerTickCabSettled)->Unit (benchmark::kMillisecond);
BENCHMARK (timerTickBalloons)->Iterations (300)->Unit (benchmark::kMillisecond);
BENCHMARK (playingTick)->ArgName ("page")->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
BENCHMARK (loudCabTick)->Unit (benchmark::kMillisecond);
BENCHMARK (loudCabTickSettled)->Unit (benchmark::kMillisecond);
BENCHMARK (titleStrip)->Unit (benchmark::kMillisecond);
BENCHMARK (pageChange)->Unit (benchmark::kMillisecond);
BENCHMARK (resizedFrame)->Unit (benchmark::kMillisecond);
