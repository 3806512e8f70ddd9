/*
 * Runs each signal module, the whole processor included, through a fixed script at three rates
 * with block sizes cycling through awkward lengths, folding every output into a Fingerprint. Every
 * print function builds its objects anew, so two calls must give one hash, and the energy check
 * keeps a silent module from passing. Scripted changes are keyed to absolute sample positions
 * passed into the render callbacks, so they land on the same sample whichever block holds them.
 * The note tracker is fingerprinted on its events rather than on audio.
 */
#include "support/BusyPassage.h"
#include "support/OfflineDriver.h"

#include "engine/TroxaAudioProcessor.h"
#include "engine/cab/CabSimulator.h"
#include "engine/compressor/Compressor.h"
#include "engine/crowd/KidsCrowd.h"
#include "engine/organ/OrganSynth.h"
#include "engine/tracker/NoteTracker.h"
#include "engine/train/ToyTrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

/*
 * Fingerprints of what the vector modules play over rates, block sizes and settings. The
 * vector code must stay bit for bit what it was whatever the lanes are built on: the printed
 * fingerprints are compared by hand between builds (an x86 build and one with the plain-array
 * lanes), and each run checks that a module plays the same twice from a fresh start.
 */
namespace
{
using namespace troxa;

const std::vector<double> rates { 44100.0, 48000.0, 96000.0 };
// Sizes of 1, just under and over 16 and 256, and larger, so blocks seldom line up with any vector
// width.
const std::vector<int> blockCycle { 1, 15, 17, 255, 257, 1000, 128 };

/** FNV-1a over the bits of the samples. */
class Fingerprint
{
public:
    // The raw bits are hashed through memcpy, so outputs that compare equal as floats but differ
    // in bits give different hashes; energy sums the squares.
    void add (const float* samples, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                // Each sample's bytes are hashed lowest first, each followed by a multiply by the
                // 64-bit FNV prime.
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
            energy += (double) samples[i] * samples[i];
        }
    }

    // The 64-bit FNV offset basis.
    uint64_t hash = 14695981039346656037ull;
    double energy = 0.0;
};

/** Calls render (left, right, n) over a run of samples in blocks cycling through the sizes. */
template <typename Render>
void inBlocks (int total, std::vector<float>& left, std::vector<float>& right, Render&& render)
{
    // Buffers are zeroed and sized in full; render gets pointers into them plus the start index.
    // For 20 samples the blocks are 1, 15, then 4, the 17 cut to what remains.
    left.assign ((size_t) total, 0.0f);
    right.assign ((size_t) total, 0.0f);
    size_t cycle = 0;
    for (int done = 0; done < total;)
    {
        const int n = std::min (blockCycle[cycle++ % blockCycle.size()], total - done);
        render (left.data() + done, right.data() + done, done, n);
        done += n;
    }
}

std::vector<float> guitar (double rate, double seconds)
{
    // The same arguments on every call, so both runs get the same input.
    return test::busyGuitar (rate, seconds, 11);
}

Fingerprint organPrint()
{
    Fingerprint print;
    for (const double rate : rates)
    {
        OrganSynth organ;
        organ.prepare (rate);
        for (int instrument = 0; instrument < numOrganInstruments; ++instrument)
            for (const float goof : { 0.0f, 0.6f, 1.0f })
            {
                // Reset between settings so each starts from rest on the one organ made per rate.
                organ.reset();
                organ.instrument = instrument;
                organ.goof = goof;
                organ.pressureTarget = 0.3f + 0.15f * (float) instrument;
                const int total = (int) (0.7 * rate);
                std::vector<float> left, right;
                inBlocks (total, left, right, [&] (float* l, float* r, int start, int n)
                {
                    // At 48 kHz the run is 33600 samples and quarter 8400: note 2 at 2800, the
                    // bend at 8400, note 1 off at 16800, note 3 at 16901 and all off at 25200.
                    const int quarter = total / 4;
                    for (int at = start; at < start + n; ++at)
                    {
                        if (at == 0)
                            organ.noteOn (1, 48, 0.9f, 0.0f);
                        if (at == quarter / 3)
                            organ.noteOn (2, 67 + instrument, 0.5f, 0.3f);
                        if (at == quarter)
                            organ.setBend (1, 1.5f);
                        if (at == 2 * quarter)
                            organ.noteOff (1);
                        if (at == 2 * quarter + 101)
                            organ.noteOn (3, 100, 1.0f, -0.7f);
                        if (at == 3 * quarter)
                            organ.allNotesOff();
                    }
                    organ.render (l, r, n);
                });
                print.add (left.data(), total);
                print.add (right.data(), total);
            }
    }
    return print;
}

Fingerprint crowdPrint()
{
    Fingerprint print;
    for (const double rate : rates)
        for (const float amount : { 0.4f, 1.0f })
        {
            KidsCrowd crowd;
            crowd.prepare (rate);
            crowd.amount = amount;
            const int total = (int) (4.0 * rate);
            std::vector<float> left, right;
            inBlocks (total, left, right, [&] (float* l, float* r, int start, int n)
            {
                // The organ level drops at the halfway block.
                crowd.organLevel = start < total / 2 ? 1.0f : 0.2f;
                crowd.process (l, r, n);
            });
            print.add (left.data(), total);
            print.add (right.data(), total);
        }
    return print;
}

Fingerprint cabPrint()
{
    Fingerprint print;
    for (const double rate : rates)
    {
        CabSimulator cab;
        cab.prepare (rate);
        const auto input = guitar (rate, 3.0);
        const int total = (int) input.size();
        std::vector<float> left, right;
        inBlocks (total, left, right, [&] (float* l, float* r, int start, int n)
        {
            // Every cabinet in turn, each change a crossfade from the one before.
            cab.requestedCab = (int) ((int64_t) start * CabSimulator::numCabs / total);
            for (int i = 0; i < n; ++i)
            {
                l[i] = input[(size_t) (start + i)];
                // The right input is inverted and halved, so the channels differ.
                r[i] = -0.5f * input[(size_t) (start + i)];
            }
            cab.process (l, r, n);
        });
        print.add (left.data(), total);
        print.add (right.data(), total);
    }
    return print;
}

Fingerprint compressorPrint()
{
    Fingerprint print;
    for (const double rate : rates)
    {
        Compressor compressor;
        compressor.prepare (rate);
        const auto input = guitar (rate, 3.0);
        const int total = (int) input.size();
        std::vector<float> left, right;
        inBlocks (total, left, right, [&] (float* l, float*, int start, int n)
        {
            // The amount steps through 0, 0.25, 0.5, 0.75 and 1 over fifths of the run, and the
            // compressor is switched off for the last tenth.
            const float amount = (float) ((start * 5LL / total) % 5) / 4.0f;
            compressor.setAmount (start < total * 9 / 10, amount);
            std::copy (input.begin() + start, input.begin() + start + n, l);
            compressor.process (l, n);
        });
        print.add (left.data(), total);
    }
    return print;
}

Fingerprint trainPrint()
{
    Fingerprint print;
    for (const double rate : rates)
        for (const float pitch : { 0.0f, 5.0f, 10.0f })
        {
            ToyTrain train;
            train.setParameters (true, 8.0f, pitch);
            train.prepare (rate);
            const auto input = guitar (rate, 3.0);
            const int total = (int) input.size();
            std::vector<float> left, right;
            inBlocks (total, left, right, [&] (float* l, float* r, int start, int n)
            {
                // The voltage runs 8, 10, then 3 over thirds, and the train switches off for the
                // last tenth.
                const float voltage = start < total / 3 ? 8.0f : start < 2 * total / 3 ? 10.0f : 3.0f;
                train.setParameters (start < total * 9 / 10, voltage, pitch);
                for (int i = 0; i < n; ++i)
                    l[i] = r[i] = input[(size_t) (start + i)];
                train.process (l, r, n);
            });
            print.add (left.data(), total);
            print.add (right.data(), total);
        }
    return print;
}

Fingerprint trackerPrint()
{
    Fingerprint print;
    for (const double rate : rates)
        for (const float threshold : { -50.0f, -40.0f })
        {
            NoteTracker tracker;
            tracker.prepare (rate);
            tracker.thresholdDb = threshold;
            const auto input = guitar (rate, 6.0);
            // Up to 256 events per block; process returns how many it wrote.
            std::vector<TrackedNoteEvent> events (256);
            std::vector<float> fields;
            size_t cycle = 0;
            for (int done = 0; done < (int) input.size();)
            {
                const int n = std::min (blockCycle[cycle++ % blockCycle.size()], (int) input.size() - done);
                const int count = tracker.process (input.data() + done, n, events.data(), (int) events.size());
                for (int e = 0; e < count; ++e)
                {
                    const auto& event = events[(size_t) e];
                    // Six fields per event, the position made absolute with done, so event timing
                    // enters the hash.
                    fields.insert (fields.end(), { (float) event.type, (float) event.voiceId, (float) event.midiNote,
                                                   event.bendSemitones, event.velocity, (float) (done + event.sampleOffset) });
                }
                done += n;
            }
            print.add (fields.data(), (int) fields.size());
        }
    return print;
}

Fingerprint enginePrint()
{
    Fingerprint print;
    for (const double rate : rates)
        for (const bool horn : { false, true })
        {
            TroxaAudioProcessor processor;
            test::OfflineDriver driver (processor);
            // Many modules are switched on at once; the horn run also sets standby.
            for (auto [id, value] : { std::pair { "trainOn", 1.0f }, { "goof", 4.0f }, { "kids", 6.0f }, { "gateOn", 1.0f },
                                      { "compOn", 1.0f }, { "fartOn", 1.0f }, { "cab", 3.0f } })
                test::OfflineDriver::setParameter (processor, id, value);
            test::OfflineDriver::setParameter (processor, "hornOn", horn ? 1.0f : 0.0f);
            test::OfflineDriver::setParameter (processor, "standby", horn ? 1.0f : 0.0f);
            // 1000 matches the largest entry of blockCycle.
            driver.prepare (rate, 1000);
            const auto input = guitar (rate, 4.0);
            const auto result = driver.run ({ input }, blockCycle, test::midiNoteEverySecond (rate, 4.0));
            for (const auto& channel : result.output)
                print.add (channel.data(), (int) channel.size());
        }
    return print;
}

using PrintFunction = Fingerprint (*)();

struct Module
{
    const char* name;
    PrintFunction print;
};

class EngineEquivalence : public ::testing::TestWithParam<Module>
{
};

TEST_P (EngineEquivalence, PlaysTheSameFromAFreshStartAndPrintsItsFingerprint)
{
    // Two complete runs from fresh objects must hash alike.
    const auto first = GetParam().print();
    const auto second = GetParam().print();
    EXPECT_GT (first.energy, 0.0);
    EXPECT_EQ (first.hash, second.hash);
    // Printed for reading from the log, and recorded as a property in the test's XML report.
    std::printf ("fingerprint %-10s %016llx\n", GetParam().name, (unsigned long long) first.hash);
    RecordProperty ("fingerprint", std::to_string (first.hash));
}

INSTANTIATE_TEST_SUITE_P (Modules, EngineEquivalence,
                          ::testing::Values (Module { "organ", organPrint }, Module { "crowd", crowdPrint },
                                             Module { "cab", cabPrint }, Module { "compressor", compressorPrint },
                                             Module { "train", trainPrint }, Module { "tracker", trackerPrint },
                                             Module { "engine", enginePrint }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
