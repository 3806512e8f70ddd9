#include "editor/TroxaAudioProcessorEditor.h"
#include "support/BusyPassage.h"
#include "support/OfflineDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace troxa::test;

// Plays a passage in a loop on a thread of its own, as the audio device would, until stopped.
class AudioThread
{
public:
    AudioThread (TroxaAudioProcessor& processor, std::vector<float> passage, int block,
                 std::function<void (int blocksDone)> afterBlock)
        : thread ([this, &processor, passage = std::move (passage), block, afterBlock]
                  {
                      juce::AudioBuffer<float> buffer (2, block);
                      juce::MidiBuffer midi;
                      midi.ensureSize (8192);
                      size_t position = 0;
                      while (running.load())
                      {
                          if (position + (size_t) block > passage.size())
                              position = 0;
                          buffer.copyFrom (0, 0, passage.data() + position, block);
                          buffer.copyFrom (1, 0, passage.data() + position, block);
                          midi.clear();
                          processor.processBlock (buffer, midi);
                          position += (size_t) block;
                          afterBlock (blocksDone.fetch_add (1));
                      }
                  })
    {
    }

    ~AudioThread() { stop(); }

    // Stops the thread and returns how many blocks it played.
    int stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
        return blocksDone.load();
    }

private:
    std::atomic<bool> running { true };
    std::atomic<int> blocksDone { 0 };
    std::thread thread;
};

// The audio thread runs blocks while this thread does what the editor does: clicks,
// tuner, auto gain, presets and every meter. Built with the thread sanitizer, any data
// race between the two shows up here.
TEST (Concurrency, EditorAndAudioThreadShareOnlyWhatIsMeantToBeShared)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    TroxaAudioProcessor processor;
    OfflineDriver::setParameter (processor, "fartOn", 1.0f);
    OfflineDriver::setParameter (processor, "trainOn", 1.0f);
    OfflineDriver::setParameter (processor, "kids", 5.0f);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    // Now and then the device restarts at another rate, as a driver may do mid-show.
    AudioThread audio (processor, busyGuitar (rate, 2.0), block, [&] (int blocksDone) {
        if (blocksDone % 150 == 149)
            processor.prepareToPlay (processor.getCurrentSampleRate() == rate ? 44100.0 : rate, block);
    });

    float sink = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        processor.honkRequests.fetch_add (1);
        processor.soundboard.trigger (i % 17);
        processor.queuePopEvent (i % 3, (float) (i % 10) / 9.0f);
        processor.tunerEnabled.store (i % 50 < 10);
        if (processor.tunerEnabled.load())
            sink += processor.tuner.getReading().frequency;
        if (i % 40 == 0)
            processor.startAutoGain();
        if (i % 40 == 30)
            processor.finishAutoGain();
        if (i % 25 == 0)
            processor.presetManager.loadFactoryPreset ((i / 25) % 6);

        sink += processor.inputLevel.load() + processor.outputLevel.load() + processor.cabLevel.load()
                + processor.pedalActivity[0].load() + processor.pedalActivity[1].load()
                + processor.compressor.gainReductionDb.load() + processor.toyTrain.displayAngle.load()
                + processor.toyTrain.displaySpeed.load() + processor.soundboard.level.load()
                + processor.soundboard.meters[i % 17].load() + (float) processor.activeNotesPacked.load()
                + (processor.gate.isOpen.load() ? 1.0f : 0.0f) + (float) processor.autoGainSampleCount.load()
                + (float) processor.getCurrentSampleRate();

        processor.handleUpdateNowIfNeeded();
        static_cast<juce::Timer&> (processor).timerCallback(); // the auto gain's clock
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    EXPECT_GT (audio.stop(), 0);
    EXPECT_TRUE (std::isfinite (sink));
}

// The window opens, animates (tuner on for a while, every page shown) and closes while the
// audio thread plays on, as when a guitarist closes the window mid-song.
TEST (Concurrency, EditorLivesAndDiesWhileTheAudioThreadRuns)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    TroxaAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    AudioThread audio (processor, busyGuitar (rate, 1.0), block, [] (int) {});

    for (int round = 0; round < 3; ++round)
    {
        auto editor = std::make_unique<TroxaAudioProcessorEditor> (processor);
        editor->setVisible (true);
        for (int i = 0; i < 60; ++i)
        {
            if (i % 15 == 0)
                editor->setPage (i / 15);
            processor.tunerEnabled.store (i >= 20 && i < 40);
            editor->timerCallback();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        processor.tunerEnabled.store (true);
        editor.reset();
        EXPECT_FALSE (processor.tunerEnabled.load());
    }

    EXPECT_GT (audio.stop(), 0);
}
} // namespace
