/*
 * Runs TroxaAudioProcessor offline through OfflineDriver with every stage switched on and requires
 * finite output under a peak bound, with no heap allocation after the first block, across sample
 * rates, block sizes, channel layouts, parameter changes during playback and repeated prepares at
 * changing rates. A long session also keeps the level between near silence and runaway for minutes
 * of playing. Two state tests check that saved state reloads byte for byte and that randomly
 * corrupted preset files never leave a parameter non-finite. Most cases build a fresh processor
 * and driver; the random-parameter and preset-mutation tests keep one across all their rounds.
 */
#include "support/BusyPassage.h"
#include "support/OfflineDriver.h"
#include "support/SignalAnalysis.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace troxa::test;

// Peak magnitude no output sample may exceed; it lies far above full scale, so only a runaway
// fails.
constexpr float outputBound = 8.0f;

struct Everything
{
    // Off by default, so {} gives the case labelled organ in failure messages.
    bool horn = false;
};

void switchEverythingOn (TroxaAudioProcessor& processor, const Everything& options)
{
    auto set = [&processor] (const char* id, float value) { OfflineDriver::setParameter (processor, id, value); };
    set ("fartOn", 1.0f);
    set ("hornOn", options.horn ? 1.0f : 0.0f);
    set ("standby", options.horn ? 1.0f : 0.0f);
    set ("trainOn", 1.0f);
    set ("gateOn", 1.0f);
    set ("compOn", 1.0f);
    set ("kids", 6.0f);
    set ("goof", 5.0f);
    set ("master", 10.0f);
}

void expectSaneOutput (const RunResult& result, const std::string& context)
{
    for (const auto& channel : result.output)
    {
        // An ASSERT in a helper returns from the helper only, so the calling test goes on after a
        // failure here.
        ASSERT_TRUE (allFiniteAndNormal (spanOf (channel))) << context;
        ASSERT_LE (peakOf (spanOf (channel)), outputBound) << context;
    }
    // The first block may allocate, as buffers grow to the block size; every later one must not.
    EXPECT_EQ (result.allocationsAfterFirstBlock, 0) << context;
}

RunResult runBusy (TroxaAudioProcessor& processor, OfflineDriver& driver, double seconds, const std::vector<int>& blocks,
                   bool shakeParameters)
{
    const double rate = driver.getSampleRate();
    const auto guitar = busyGuitar (rate, seconds);
    EditorPokes pokes;
    ParameterShaker shaker;
    int64_t lastShake = 0;
    std::vector<std::vector<float>> input ((size_t) driver.getInputChannels(), guitar);
    return driver.run (input, blocks, midiNoteEverySecond (rate, seconds),
                       [&] (int64_t start, int)
                       {
                           pokes.poke (processor, start, rate);
                           // Parameters are shaken at most once per 50 ms of audio, 2400 samples
                           // at 48 kHz, timed from block starts.
                           if (shakeParameters && (double) (start - lastShake) > 0.05 * rate)
                           {
                               shaker.shakeOne (processor);
                               lastShake = start;
                           }
                       });
}

class RatesAndBlockSizes : public ::testing::TestWithParam<double>
{
};

TEST_P (RatesAndBlockSizes, EverythingOnStaysFiniteBoundedAndAllocationFree)
{
    const double rate = GetParam();
    // Seven block sizes, each with horn off and on, make 14 runs per rate and 70 across the five
    // rates.
    for (const int block : { 1, 16, 64, 128, 512, 1024, 4096 })
    {
        for (const bool horn : { false, true })
        {
            TroxaAudioProcessor processor;
            OfflineDriver driver (processor);
            switchEverythingOn (processor, { horn });
            driver.prepare (rate, block, 2, 2);
            const auto result = runBusy (processor, driver, 0.6, { block }, false);
            expectSaneOutput (result, "rate " + std::to_string (rate) + " block " + std::to_string (block)
                                          + (horn ? " horn" : " organ"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Validation, RatesAndBlockSizes, ::testing::Values (22050.0, 44100.0, 48000.0, 96000.0, 192000.0));

TEST (Validation, VaryingAndOversizedBlocksOnEveryLayout)
{
    for (const int inputs : { 1, 2 })
    {
        for (const int outputs : { 1, 2 })
        {
            TroxaAudioProcessor processor;
            OfflineDriver driver (processor);
            switchEverythingOn (processor, {});
            driver.prepare (48000.0, 256, inputs, outputs);
            // The first block is larger than announced: the buffers grow once, then stay.
            const auto result = runBusy (processor, driver, 2.0, { 3000, 1, 255, 256, 17, 1024, 0, 93 }, true);
            expectSaneOutput (result, std::to_string (inputs) + " in " + std::to_string (outputs) + " out");
        }
    }
}

TEST (Validation, RandomParametersAndRepeatedPreparesAtChangingRates)
{
    TroxaAudioProcessor processor;
    OfflineDriver driver (processor);
    ParameterShaker shaker (11);
    const double rates[] = { 44100.0, 96000.0, 22050.0, 48000.0, 192000.0, 32000.0 };

    for (int round = 0; round < 12; ++round)
    {
        shaker.shakeAll (processor);
        // Twelve rounds visit the six rates twice, each after random parameters and a prepare at a
        // different rate from the round before.
        const double rate = rates[round % 6];
        driver.prepare (rate, 512, 2, 2);
        const auto guitar = busyGuitar (rate, 0.5, (uint32_t) round);
        const auto result = driver.run ({ guitar, guitar }, { 512, 100, 7 }, {},
                                        [&] (int64_t, int) { shaker.shakeOne (processor); });
        for (const auto& channel : result.output)
        {
            ASSERT_TRUE (allFiniteAndNormal (spanOf (channel))) << "round " << round;
            ASSERT_LE (peakOf (spanOf (channel)), outputBound) << "round " << round;
        }
    }
}

double longSessionSeconds()
{
    // A value from TROXA_LONG_SESSION_SECONDS overrides the default; std::atof gives 0 for text
    // that is no number, and std::max lifts that, or anything shorter, to 1 s.
    if (const char* text = std::getenv ("TROXA_LONG_SESSION_SECONDS"))
        return std::max (1.0, std::atof (text));
    return 600.0;
}

TEST (Validation, LongBusySessionStaysFiniteAndAtASaneLevel)
{
    constexpr double rate = 48000.0;
    constexpr double chunkSeconds = 30.0;
    TroxaAudioProcessor processor;
    OfflineDriver driver (processor);
    switchEverythingOn (processor, {});
    OfflineDriver::setParameter (processor, "master", 5.0f);
    driver.prepare (rate, 256, 1, 2);

    const auto guitar = busyGuitar (rate, chunkSeconds);
    EditorPokes pokes;
    // std::ceil rounds a partial chunk up: 45 s gives two chunks, 60 s.
    const int chunks = (int) std::ceil (longSessionSeconds() / chunkSeconds);
    for (int chunk = 0; chunk < chunks; ++chunk)
    {
        OfflineDriver::setParameter (processor, "cab", (float) (chunk % 6));
        // Pokes get an offset so their timing runs on across chunks instead of restarting at 0
        // each time.
        const auto chunkStart = (int64_t) chunk * (int64_t) guitar.size();
        const auto result = driver.runMono (guitar, 256, midiNoteEverySecond (rate, chunkSeconds),
                                            [&] (int64_t start, int) { pokes.poke (processor, chunkStart + start, rate); });
        const auto& left = result.output[0];
        ASSERT_TRUE (allFiniteAndNormal (spanOf (left))) << "chunk " << chunk;
        ASSERT_LE (peakOf (spanOf (left)), outputBound) << "chunk " << chunk;
        // Playing never falls silent for good, nor runs away.
        const float level = rmsOf (spanOf (left));
        EXPECT_GT (level, 1.0e-4f) << "chunk " << chunk;
        EXPECT_LT (level, 1.5f) << "chunk " << chunk;
        EXPECT_EQ (result.allocationsAfterFirstBlock, 0) << "chunk " << chunk;
    }
}
} // namespace

namespace
{
// Checks both each parameter's normalised value and the raw values of a listed set of IDs.
bool everyParameterFinite (TroxaAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (! std::isfinite (parameter->getValue()))
            return false;
    for (const char* id : { "gain", "master", "inputGain", "gateThresh", "compAmount", "octave", "cab" })
        if (! std::isfinite (processor.apvts.getRawParameterValue (id)->load()))
            return false;
    return true;
}

TEST (Validation, SavedStateRestoresIntoAFreshProcessorByteForByte)
{
    TroxaAudioProcessor first;
    ParameterShaker (21).shakeAll (first);
    // A name with angle brackets, an ampersand and quotes must also survive the round trip.
    first.presetManager.currentPresetName = "Shaken <&> \"stirred\"";
    juce::MemoryBlock saved;
    first.getStateInformation (saved);

    TroxaAudioProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    second.getStateInformation (again);
    EXPECT_EQ (saved, again);
}

TEST (Validation, MutatedPresetFilesNeverBreakTheParameters)
{
    TemporaryHome home;
    TroxaAudioProcessor processor;
    ASSERT_TRUE (processor.presetManager.savePreset ("Seed"));
    // The seed preset's file is read back to serve as the text to mutate; an empty read fails
    // early.
    const auto seedFile = troxa::PresetManager::getPresetFolder().getChildFile ("Seed.troxapreset");
    const auto original = seedFile.loadFileAsString();
    ASSERT_TRUE (original.isNotEmpty());

    const char* replacements[] = { "nan", "inf", "-inf", "1e39", "-1e39", "", "x", "\"", "<", "&amp;", "0x10" };
    juce::Random random (77);
    const auto target = troxa::PresetManager::getPresetFolder().getChildFile ("Mutant.troxapreset");
    for (int round = 0; round < 400; ++round)
    {
        auto text = original;
        for (int edits = 1 + random.nextInt (4); edits > 0; --edits)
        {
            const int at = random.nextInt (text.length());
            switch (random.nextInt (4))
            {
                // The four edits: replace up to 7 characters with one of the replacements, cut the
                // text off, overwrite one character with printable ASCII, or replace every
                // value="5.0" with nan, an infinity or 1e39, which is beyond float range.
                case 0: text = text.replaceSection (at, random.nextInt (8), replacements[random.nextInt ((int) std::size (replacements))]); break;
                case 1: text = text.substring (0, at); break;
                case 2: text = text.replaceSection (at, 1, juce::String::charToString ((juce::juce_wchar) (32 + random.nextInt (95)))); break;
                default: text = text.replace ("value=\"5.0\"", juce::String ("value=\"") + replacements[random.nextInt (5)] + "\""); break;
            }
        }
        ASSERT_TRUE (target.replaceWithText (text));
        // Whether the load succeeds is not checked, only that every parameter stays finite
        // afterwards.
        processor.presetManager.loadPresetFile (target);
        ASSERT_TRUE (everyParameterFinite (processor)) << "round " << round << "\n" << text;
    }
}
} // namespace
