/*
 * Tests CabSimulator, the stereo cabinet stage, by feeding generated signals through it in blocks
 * and measuring the output. The run helper copies the input and processes it in place, setting
 * requestedCab before each block when given a request function, so cabinet changes land on block
 * boundaries. Small-signal gains are compared with the product of biquad cookbook magnitudes for
 * the 2x12 and megaphone stage lists. Switching cabinets must produce a linear crossfade over
 * fadeLength samples, and prepare must snap to the request without one. Further tests cover
 * allocation during processing, the can of beans comb, the rowboat tail and finite output on loud
 * noise at three rates.
 */
#include "support/AllocationGuard.h"
#include "support/PluckedString.h"
#include "support/SignalAnalysis.h"
#include "support/TestSignals.h"

#include "engine/cab/CabSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>

namespace
{
using troxa::CabSimulator;
using namespace troxa::test;

constexpr double rate = 48000.0;
constexpr double pi = 3.141592653589793;
constexpr size_t fadeLength = 2880; // 60 ms at 48 kHz

struct Stereo
{
    std::vector<float> left, right;
};

CabSimulator preparedCab (int cab, double sampleRate = rate)
{
    // requestedCab is set before prepare so the cabinet starts already selected, with no fade from
    // a default.
    CabSimulator sim;
    sim.requestedCab = cab;
    sim.prepare (sampleRate);
    return sim;
}

/** Runs the input through in blocks whose sizes cycle through the list; request (blockStart) picks the cabinet. */
Stereo run (CabSimulator& sim, const Stereo& input, const std::vector<int>& blockSizes = { 512 },
            const std::function<int (size_t)>& request = {})
{
    Stereo out = input;
    size_t block = 0;
    for (size_t start = 0; start < out.left.size(); ++block)
    {
        // Block sizes cycle through the list; the final block is cut short to whatever samples
        // remain.
        const size_t n = std::min ((size_t) blockSizes[block % blockSizes.size()], out.left.size() - start);
        if (request)
            sim.requestedCab = request (start);
        sim.process (out.left.data() + start, out.right.data() + start, (int) n);
        start += n;
    }
    return out;
}

Stereo mono (const std::vector<float>& signal)
{
    return { signal, signal };
}

Stereo tail (const Stereo& s, size_t from)
{
    // Drops the first `from` samples of both channels.
    return { { s.left.begin() + (long) from, s.left.end() }, { s.right.begin() + (long) from, s.right.end() } };
}

//==============================================================================
// Small-signal responses, evaluated from the cookbook transfer functions.

enum class Shape
{
    highPass,
    lowPass,
    peak
};

struct Stage
{
    Shape shape;
    double frequency, q, gainDb;
};

double stageMagnitude (const Stage& s, double sampleRate, double hz)
{
    // Frequencies are clamped to 0.49 of the rate, so at 8 kHz both low-passes sit at 3920 Hz.
    const double w0 = 2.0 * pi * std::min (s.frequency, 0.49 * sampleRate) / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * s.q);
    const double c = std::cos (w0);
    // Peaking gain in amplitude, 10 to the power gainDb / 40, as in the cookbook peaking filter.
    const double A = std::pow (10.0, s.gainDb / 40.0);

    double b[3], a[3];
    if (s.shape == Shape::peak)
    {
        b[0] = 1 + alpha * A, b[1] = -2 * c, b[2] = 1 - alpha * A;
        a[0] = 1 + alpha / A, a[1] = -2 * c, a[2] = 1 - alpha / A;
    }
    else
    {
        // High-pass uses b = ((1 + c) / 2, -(1 + c), (1 + c) / 2), and low-pass uses the same with
        // 1 - c and a positive middle term.
        const double k = s.shape == Shape::highPass ? 1 + c : 1 - c;
        b[0] = b[2] = k / 2, b[1] = s.shape == Shape::highPass ? -k : k;
        a[0] = 1 + alpha, a[1] = -2 * c, a[2] = 1 - alpha;
    }

    // Evaluates H at z^-1 = e^(-j w), so numerator and denominator are the biquad polynomials at
    // the test frequency.
    const auto z1 = std::polar (1.0, -2.0 * pi * hz / sampleRate);
    const auto numerator = b[0] + b[1] * z1 + b[2] * z1 * z1;
    const auto denominator = a[0] + a[1] * z1 + a[2] * z1 * z1;
    return std::abs (numerator / denominator);
}

struct ResponseCase
{
    int cab;
    double sampleRate;
    double hz;
};

const std::vector<Stage>& stagesOf (int cab)
{
    using S = Shape;
    static const std::vector<Stage> twoByTwelve { { S::highPass, 70, 0.7, 0 }, { S::peak, 115, 1, 3.5 }, { S::peak, 420, 1, -2.5 },
                                                  { S::peak, 2400, 1.2, 2.5 }, { S::lowPass, 5200, 0.8, 0 }, { S::lowPass, 7500, 0.6, 0 } };
    static const std::vector<Stage> megaphone { { S::highPass, 650, 0.9, 0 }, { S::highPass, 500, 0.7, 0 }, { S::peak, 1600, 2, 8 },
                                                { S::lowPass, 3600, 1, 0 }, { S::lowPass, 4200, 0.7, 0 } };
    // Any index other than the megaphone gets the 2x12 list, and the response test only asks for
    // those two.
    return cab == CabSimulator::megaphone ? megaphone : twoByTwelve;
}

double expectedSmallSignalDb (const ResponseCase& c)
{
    double gain = 1.0; // the 2x12 has unity output gain and no clipper
    if (c.cab == CabSimulator::megaphone)
        gain = 0.6 * 0.5 * 3.0; // output gain 0.6, then 0.5 tanh (3 x) ~ 1.5 x for small x
    for (const auto& stage : stagesOf (c.cab))
        gain *= stageMagnitude (stage, c.sampleRate, c.hz);
    return toDb (gain);
}

TEST (CabSimulator, SmallSignalFrequencyResponses)
{
    const ResponseCase cases[] = {
        { CabSimulator::twoByTwelve, 48000, 40 },   { CabSimulator::twoByTwelve, 48000, 70 },
        { CabSimulator::twoByTwelve, 48000, 115 },  { CabSimulator::twoByTwelve, 48000, 420 },
        { CabSimulator::twoByTwelve, 48000, 1000 }, { CabSimulator::twoByTwelve, 48000, 2400 },
        { CabSimulator::twoByTwelve, 48000, 5200 }, { CabSimulator::twoByTwelve, 48000, 7500 },
        { CabSimulator::twoByTwelve, 48000, 12000 },
        // At 8 kHz both low-passes are pulled down to 3920 Hz.
        { CabSimulator::twoByTwelve, 8000, 1000 },  { CabSimulator::twoByTwelve, 8000, 3000 },
        { CabSimulator::twoByTwelve, 8000, 3700 },
        { CabSimulator::megaphone, 48000, 200 },    { CabSimulator::megaphone, 48000, 500 },
        { CabSimulator::megaphone, 48000, 650 },    { CabSimulator::megaphone, 48000, 1000 },
        { CabSimulator::megaphone, 48000, 1600 },   { CabSimulator::megaphone, 48000, 2500 },
        { CabSimulator::megaphone, 48000, 3600 },   { CabSimulator::megaphone, 48000, 4200 },
        { CabSimulator::megaphone, 48000, 8000 },
    };

    // Small enough that the megaphone's 0.5 tanh (3 x) stays in its linear region.
    constexpr float amplitude = 0.005f;
    for (const auto& c : cases)
    {
        auto sim = preparedCab (c.cab, c.sampleRate);
        const auto input = sineWave (c.sampleRate, c.hz, 0.5, amplitude);
        const auto out = run (sim, mono (input));

        // Measured after the filters have settled, against the input seen through the same window.
        const auto settled = (size_t) (0.25 * c.sampleRate);
        // Measuring the input through the same window cancels the window's own gain out of the
        // ratio.
        const double in = magnitudeAt (spanOf (input, settled), c.sampleRate, c.hz);
        const double expected = expectedSmallSignalDb (c);
        for (const auto* channel : { &out.left, &out.right })
            EXPECT_NEAR (toDb (magnitudeAt (spanOf (*channel, settled), c.sampleRate, c.hz) / in), expected, 0.2)
                << "cab " << c.cab << " at " << c.hz << " Hz, rate " << c.sampleRate;
    }
}

//==============================================================================
// Crossfades

std::vector<float> fadeWeights (size_t length, size_t start)
{
    std::vector<float> weights (length, 0.0f);
    for (size_t i = start; i < length; ++i)
        weights[i] = (float) std::min (1.0, (double) (i - start + 1) / (double) fadeLength);
    return weights;
}

/** Largest distance of the signal from (1 - w) a + w b, over [from, to). */
float distanceFromMix (const std::vector<float>& x, const std::vector<float>& a, const std::vector<float>& b,
                       const std::vector<float>& weights, size_t from, size_t to)
{
    float worst = 0.0f;
    for (size_t i = from; i < to; ++i)
        worst = std::max (worst, std::abs (x[i] - ((1.0f - weights[i]) * a[i] + weights[i] * b[i])));
    return worst;
}

float distanceBetween (const std::vector<float>& x, const std::vector<float>& y, size_t from, size_t to)
{
    float worst = 0.0f;
    for (size_t i = from; i < to; ++i)
        worst = std::max (worst, std::abs (x[i] - y[i]));
    return worst;
}

// Both cabinets of a fade see a mono input, so their shared delay writes agree.
Stereo fadeInput (double seconds)
{
    // A four-note strum with seeded noise added, copied to both channels.
    auto input = renderPlucks (rate, seconds, strum (0.0, { 40, 47, 52, 56 }, 0.01, seconds, 0.6f));
    const auto noise = whiteNoise (input.size(), 0.2f, 7);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] += noise[i];
    return mono (input);
}

TEST (CabSimulator, CrossfadeIsTheLinearMixOfBothCabinets)
{
    const std::pair<int, int> pairs[] = { { 0, 5 }, { 5, 0 }, { 1, 4 }, { 4, 3 }, { 3, 2 }, { 2, 1 } };
    const auto input = fadeInput (0.15);
    const std::vector<int> blocks { 300, 1500, 64, 1111 }; // across chunk and block boundaries
    const size_t length = input.left.size();
    // The request is already set for the first block, so the fade begins at sample 0.
    const auto weights = fadeWeights (length, 0);

    for (const auto& [from, to] : pairs)
    {
        auto fixedFrom = preparedCab (from);
        auto fixedTo = preparedCab (to);
        auto switching = preparedCab (from);
        const auto a = run (fixedFrom, input, blocks);
        const auto b = run (fixedTo, input, blocks);
        const auto x = run (switching, input, blocks, [to = to] (size_t) { return to; });

        // This check makes sure the mix test is meaningful, since near-identical cabinets would
        // pass it trivially.
        EXPECT_GT (distanceBetween (a.left, b.left, 0, fadeLength), 0.05f) << "the two cabinets must differ";
        EXPECT_LT (distanceFromMix (x.left, a.left, b.left, weights, 0, fadeLength), 1.0e-3f) << from << " -> " << to;
        EXPECT_LT (distanceFromMix (x.right, a.right, b.right, weights, 0, fadeLength), 1.0e-3f) << from << " -> " << to;
        // After the fade the switching output must equal the fixed target exactly, so the target
        // cabinet ran from the start with the same state.
        EXPECT_EQ (distanceBetween (x.left, b.left, fadeLength + 1, length), 0.0f) << from << " -> " << to;
        EXPECT_EQ (distanceBetween (x.right, b.right, fadeLength + 1, length), 0.0f) << from << " -> " << to;
    }
}

TEST (CabSimulator, RequestDuringFadeWaitsForItsEnd)
{
    const auto input = fadeInput (0.25);
    const size_t length = input.left.size();
    constexpr int block = 256;

    // Megaphone at once; the Troxa Car and then the Goat are asked for during that fade.
    auto switching = preparedCab (CabSimulator::twoByTwelve);
    const auto x = run (switching, input, { block }, [] (size_t start) {
        // Both later requests come before the first fade ends at 2880, so the Troxa Car is never
        // heard and the Goat wins.
        return start < 1024 ? CabSimulator::megaphone : start < 2048 ? CabSimulator::troxaCar : CabSimulator::goat;
    });

    // The second fade starts with the first block after the first fade has ended.
    const size_t secondStart = (fadeLength + block - 1) / block * block;
    auto twoByTwelve = preparedCab (CabSimulator::twoByTwelve);
    auto megaphone = preparedCab (CabSimulator::megaphone);
    auto goat = preparedCab (CabSimulator::goat);
    const auto a = run (twoByTwelve, input, { block });
    const auto b = run (megaphone, input, { block });
    // The Goat runs only on input from secondStart onward, starting from prepared state there,
    // like the switching cabinet's second fade target.
    auto c = tail (input, secondStart);
    c = run (goat, c, { block });
    // Zeros are put in front so the left channel's indices line up with x; only the left channel
    // is checked.
    c.left.insert (c.left.begin(), secondStart, 0.0f);

    EXPECT_LT (distanceFromMix (x.left, a.left, b.left, fadeWeights (length, 0), 0, fadeLength), 1.0e-3f);
    EXPECT_EQ (distanceBetween (x.left, b.left, fadeLength + 1, secondStart), 0.0f);
    EXPECT_LT (distanceFromMix (x.left, b.left, c.left, fadeWeights (length, secondStart), secondStart, secondStart + fadeLength), 1.0e-3f);
    EXPECT_EQ (distanceBetween (x.left, c.left, secondStart + fadeLength + 1, length), 0.0f);
}

TEST (CabSimulator, PrepareSnapsToTheRequestWithoutFade)
{
    const auto input = fadeInput (0.1);
    auto sim = preparedCab (CabSimulator::twoByTwelve);
    run (sim, input);

    // The parameter changed while the device was stopped.
    sim.requestedCab = CabSimulator::megaphone;
    // prepare is called again on a used simulator with a new request, as a host would after a
    // stop.
    sim.prepare (rate);
    auto fresh = preparedCab (CabSimulator::megaphone);
    const auto x = run (sim, input);
    const auto y = run (fresh, input);
    // Exact equality with a fresh instance means prepare cleared every filter, delay and fade.
    EXPECT_EQ (distanceBetween (x.left, y.left, 0, x.left.size()), 0.0f);
    EXPECT_EQ (distanceBetween (x.right, y.right, 0, x.right.size()), 0.0f);
}

TEST (CabSimulator, ProcessingAllocatesNothing)
{
    auto sim = preparedCab (CabSimulator::twoByTwelve);
    const auto input = fadeInput (0.2);
    Stereo out = input;
    // The guard counts allocations from here on; each loop pass requests a new cabinet, so fades
    // start during processing.
    AllocationGuard guard;
    for (int cab = 0; cab < CabSimulator::numCabs; ++cab)
    {
        sim.requestedCab = cab;
        sim.process (out.left.data(), out.right.data(), (int) out.left.size());
    }
    EXPECT_EQ (guard.allocations(), 0);
}

//==============================================================================
// The cabinets' own effects

/** The comb's memory behind the clipper: 0.8 tanh (1.6 y) undone. */
std::vector<double> unclipped (const std::vector<float>& out)
{
    std::vector<double> y (out.size());
    for (size_t i = 0; i < out.size(); ++i)
        y[i] = std::atanh ((double) out[i] / 0.8) / 1.6;
    return y;
}

double correlationAtLag (const std::vector<double>& y, size_t lag, size_t from, size_t to)
{
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        xy += y[i] * y[i - lag];
        xx += y[i - lag] * y[i - lag];
        yy += y[i] * y[i];
    }
    // Normalised correlation; the 1e-300 term keeps silent windows from dividing by zero.
    return xy / std::sqrt (xx * yy + 1.0e-300);
}

TEST (CabSimulator, CanOfBeansCombEchoesSixtyOneLeftAndSixtySevenRight)
{
    // A short burst, then silence: once the filters have rung out only the comb keeps sounding.
    auto burst = whiteNoise (64, 0.3f, 3);
    // 64 noise samples followed by zeros, for 4800 samples in all.
    burst.resize ((size_t) (0.1 * rate), 0.0f);
    Stereo input { burst, burst };
    auto sim = preparedCab (CabSimulator::canOfBeans);
    const auto out = run (sim, input, { 100 });

    const std::pair<const std::vector<float>*, size_t> sides[] = { { &out.left, 61 }, { &out.right, 67 } };
    for (const auto& [channel, delay] : sides)
    {
        const auto y = unclipped (*channel);
        constexpr size_t from = 1200, to = 4200; // many turns of the comb's 256-sample ring

        // The echo spacing is the shortest lag at which the tail repeats itself.
        size_t echoLag = 0;
        // Searches lags 20 to 200 for the first whose correlation tops 0.99, which should be 61 on
        // the left and 67 on the right.
        for (size_t lag = 20; lag <= 200 && echoLag == 0; ++lag)
            if (correlationAtLag (y, lag, from, to) > 0.99)
                echoLag = lag;
        EXPECT_EQ (echoLag, delay);

        // Each echo is 0.55 of the last, window by window: a seam in the ring would break it.
        for (size_t start = from; start + 256 <= to; start += 256)
        {
            double xy = 0.0, xx = 0.0, residual = 0.0, energy = 0.0;
            for (size_t i = start; i < start + 256; ++i)
            {
                xy += y[i] * y[i - delay];
                xx += y[i - delay] * y[i - delay];
                residual += std::pow (y[i] - 0.55 * y[i - delay], 2.0);
                energy += y[i] * y[i];
            }
            // xy / xx is the least-squares gain from y[i - delay] to y[i], which should be the
            // comb's 0.55 feedback.
            EXPECT_NEAR (xy / xx, 0.55, 1.0e-3) << "window at " << start;
            // The residual after removing 0.55 times the delayed sample must hold under a
            // millionth of the window's energy.
            EXPECT_LT (residual / energy, 1.0e-6) << "window at " << start;
        }
    }
}

TEST (CabSimulator, RowboatTailDiesAwayWithinThreeSeconds)
{
    auto played = renderPlucks (rate, 1.0, strum (0.0, { 45, 52, 57 }, 0.02, 1.0, 0.8f));
    // One second of playing followed by three seconds of silence.
    played.resize ((size_t) (4.0 * rate), 0.0f);
    auto sim = preparedCab (CabSimulator::rowboat);
    const auto out = run (sim, mono (played));

    const float playing = std::max (peakOf (secondsOf (out.left, rate, 0.0, 1.0)), peakOf (secondsOf (out.right, rate, 0.0, 1.0)));
    // The loudest sample across both channels in the first second sets the reference for the tail.
    ASSERT_GT (playing, 0.1f);
    // The water noise follows the input's 300 ms envelope, so nothing is left three seconds on.
    for (const auto* channel : { &out.left, &out.right })
        EXPECT_LT (toDb (peakOf (secondsOf (*channel, rate, 3.9, 0.1)) / playing), -80.0);
}

TEST (CabSimulator, EveryCabinetStaysFiniteOnNoise)
{
    for (const double sampleRate : { 8000.0, 48000.0, 192000.0 })
    {
        const auto length = (size_t) (0.25 * sampleRate);
        // Full-scale noise with a different seed per channel, at each rate from 8 kHz to 192 kHz.
        const Stereo input { whiteNoise (length, 1.0f, 11), whiteNoise (length, 1.0f, 12) };
        for (int cab = 0; cab < CabSimulator::numCabs; ++cab)
        {
            auto sim = preparedCab (cab, sampleRate);
            const auto out = run (sim, input, { 4096 });
            for (const auto* channel : { &out.left, &out.right })
            {
                EXPECT_TRUE (allFiniteAndNormal (spanOf (*channel))) << "cab " << cab << " at " << sampleRate;
                // Besides being finite and normal, no sample may reach 8.
                EXPECT_LT (peakOf (spanOf (*channel)), 8.0f) << "cab " << cab << " at " << sampleRate;
            }
        }
    }
}
} // namespace
