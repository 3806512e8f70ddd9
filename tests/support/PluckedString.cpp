/*
 * Synthesises test guitar audio with Karplus-Strong strings. renderPlucks builds one KarplusString
 * per Pluck, all sharing one generator, so each pluck's noise depends on the seed and on the
 * plucks before it. Each string is added into the output from its start until it has been muted. A
 * string first feeds one excitation period into its delay line. It then reads the line at the
 * delay of the current, possibly bent, pitch, averages two reads, scales them by the loop gain and
 * writes the result back. strum, asGuitar and openStrings build pluck lists, and mixInto joins
 * renders.
 */
#include "support/PluckedString.h"

#include <algorithm>
#include <cmath>

namespace troxa::test
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double muteSeconds = 0.008;
constexpr double loopFilterDelay = 0.5; // the two-point average delays by half a sample

double noteToHz (double note)
{
    // Note 69 is 440 Hz, and each 12 notes double it, so note 81 gives 880 Hz.
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

class Lcg
{
public:
    explicit Lcg (uint32_t seed) : state (seed) {}

    float next()
    {
        // The state wraps modulo 2^32 through unsigned overflow.
        state = state * 1664525u + 1013904223u;
        // Read as signed, the state spans -2^31..2^31-1, so the output lies in [-1, 1).
        return (float) ((double) (int32_t) state / 2147483648.0);
    }

private:
    uint32_t state;
};

/** One string from its pluck to its mute. */
class KarplusString
{
public:
    KarplusString (const Pluck& p, double sr, Lcg& random) : pluck (p), sampleRate (sr)
    {
        // Only a downward bend lowers the pitch, and the lowest pitch sets the longest delay. For
        // example, note 40 (82.4 Hz) at 48 kHz needs 582 samples, and 8 more are kept for the
        // interpolation taps.
        const double lowestHz = noteToHz (pluck.midiNote + std::min (0.0, pluck.bendSemitones));
        line.assign ((size_t) (sampleRate / lowestHz) + 8, 0.0f);
        writeExcitation (random);
    }

    float next (double timeSinceStart)
    {
        // The pitch is read again on every sample, so a bend changes the loop length smoothly.
        const double hz = noteToHz (pluckNoteAt (pluck, pluck.start + timeSinceStart));
        // Subtracting the averaging filter's half-sample delay keeps the whole loop period at
        // sampleRate / hz.
        const double delay = sampleRate / hz - loopFilterDelay;
        // The gain per trip round the loop makes decaySeconds * hz trips fall to 0.001 (-60 dB).
        // For example, 3 s at 100 Hz is 300 trips, giving a gain of about 0.977.
        const double loopGain = std::pow (0.001, 1.0 / (pluck.decaySeconds * hz));

        const float delayed = readCubic (delay);
        const float averaged = 0.5f * (delayed + lastDelayed);
        lastDelayed = delayed;

        float y = (float) loopGain * averaged;
        // The excitation is fed in one sample per call during the first period.
        if (pendingExcitation < excitation.size())
            y += excitation[pendingExcitation++];

        // The value is written back before the mute is applied, so the mute shapes only the output
        // and not the loop.
        line[writeIndex] = y;
        writeIndex = (writeIndex + 1) % line.size();

        const double muteStart = pluck.duration;
        // A linear fade to zero over muteSeconds after duration; max keeps the gain at zero after
        // that.
        if (timeSinceStart > muteStart)
            y *= (float) std::max (0.0, 1.0 - (timeSinceStart - muteStart) / muteSeconds);
        return y;
    }

    // Once this is true, renderPlucks stops calling next for this string.
    bool finished (double timeSinceStart) const { return timeSinceStart > pluck.duration + muteSeconds; }

private:
    void writeExcitation (Lcg& random)
    {
        // The period comes from the unbent note and is at least 2 samples.
        const auto period = (size_t) std::max (2.0, std::round (sampleRate / noteToHz (pluck.midiNote)));
        std::vector<float> burst (period);
        for (auto& s : burst)
            s = random.next();

        // Picking at a point along the string cancels the harmonics with a node there.
        const auto pickDelay = (size_t) std::round (pluck.pickPosition * (float) period);
        excitation.assign (period, 0.0f);
        for (size_t i = 0; i < period; ++i)
            excitation[i] = burst[i] - (i >= pickDelay && pickDelay > 0 ? burst[i - pickDelay] : 0.0f);

        // At the default pickNoise of 1, the excitation is the notched burst alone. Below 1, the
        // burst is scaled to a peak of pickNoise and the pick shape to 1 - pickNoise before they
        // are summed.
        if (pluck.pickNoise < 1.0f)
        {
            // A pickup passes no DC: the notched burst alone would leave an offset that thumps.
            removeMean (excitation);
            normalise (excitation, pluck.pickNoise);
            addPickShape (period);
        }
        // Whatever the mix, the final peak equals amplitude.
        normalise (excitation, pluck.amplitude);
    }

    /** A string released from the pick, seen by a pickup: harmonics sin(n pi beta) / n, rolled off. */
    void addPickShape (size_t period)
    {
        // This is one sine cycle at period points. Harmonic n reads it with a phase that steps by
        // n modulo period, which avoids a sin call per sample.
        std::vector<double> sineTable (period);
        for (size_t m = 0; m < period; ++m)
            sineTable[m] = std::sin (2.0 * pi * (double) m / (double) period);

        std::vector<float> shape (period, 0.0f);
        const double fundamental = sampleRate / (double) period;
        // Harmonics run up to period / 2, whose frequency is sampleRate / 2.
        for (size_t n = 1; n <= period / 2; ++n)
        {
            // The gain falls as 1/n and is multiplied by sin(n pi beta), which is zero for
            // harmonics with a node at the pick. It is then multiplied by a second-order roll-off;
            // at ratio 1, where the harmonic sits at pickupRolloffHz, that factor is 1/sqrt(2).
            const double ratio = (double) n * fundamental / pluck.pickupRolloffHz;
            const double gain = std::sin ((double) n * pi * pluck.pickPosition) / (double) n
                                / std::sqrt (1.0 + ratio * ratio * ratio * ratio);
            for (size_t i = 0, phase = 0; i < period; ++i, phase = (phase + n) % period)
                shape[i] += (float) (gain * sineTable[phase]);
        }
        normalise (shape, 1.0f - pluck.pickNoise);
        for (size_t i = 0; i < period; ++i)
            excitation[i] += shape[i];
    }

    static void removeMean (std::vector<float>& signal)
    {
        double sum = 0.0;
        for (auto s : signal)
            sum += s;
        const auto mean = (float) (sum / (double) signal.size());
        for (auto& s : signal)
            s -= mean;
    }

    static void normalise (std::vector<float>& signal, float peakLevel)
    {
        float peak = 0.0f;
        for (auto s : signal)
            peak = std::max (peak, std::abs (s));
        for (auto& s : signal)
            s *= peakLevel / std::max (peak, 1.0e-6f);
    }

    float readCubic (double delay) const
    {
        // The position can be negative. at() wraps any index into the line with a double modulo,
        // so k = -1 on a 590-sample line reads index 589.
        const double position = (double) writeIndex - delay;
        const double floorPosition = std::floor (position);
        const auto frac = (float) (position - floorPosition);
        const auto size = (long) line.size();
        auto at = [&] (long k) { return line[(size_t) (((k % size) + size) % size)]; };

        // The taps lie at floor-1 to floor+2, and frac in [0, 1) places the read point between x0
        // and x1.
        const long i = (long) floorPosition;
        const float xm1 = at (i - 1), x0 = at (i), x1 = at (i + 1), x2 = at (i + 2);
        // Lagrange third-order interpolation.
        const float c0 = x0;
        const float c1 = x1 - x0 / 2.0f - xm1 / 3.0f - x2 / 6.0f;
        const float c2 = (xm1 + x1) / 2.0f - x0;
        const float c3 = (x2 - xm1) / 6.0f + (x0 - x1) / 2.0f;
        return ((c3 * frac + c2) * frac + c1) * frac + c0;
    }

    Pluck pluck;
    double sampleRate;
    std::vector<float> line;
    std::vector<float> excitation;
    size_t pendingExcitation = 0;
    size_t writeIndex = 0;
    float lastDelayed = 0.0f;
};
} // namespace

double pluckNoteAt (const Pluck& pluck, double t)
{
    const double local = t - pluck.start;
    // With no bend, or before bendStart, the pitch is the plucked note.
    if (pluck.bendSemitones == 0.0 || local <= pluck.bendStart)
        return pluck.midiNote;
    // A release counts only when it starts at or after bendEnd and has a positive length. From
    // releaseStart the bend falls linearly to zero at releaseEnd and stays there. For example,
    // with a bend of 2 and a release from 1 to 1.5 s, the note is 1 semitone up at 1.25 s.
    if (pluck.releaseStart >= pluck.bendEnd && pluck.releaseEnd > pluck.releaseStart && local >= pluck.releaseStart)
        return pluck.midiNote + pluck.bendSemitones * std::max (0.0, (pluck.releaseEnd - local) / (pluck.releaseEnd - pluck.releaseStart));
    // After bendEnd the full bend is held, and a zero or reversed bend span jumps straight to the
    // full bend.
    if (local >= pluck.bendEnd || pluck.bendEnd <= pluck.bendStart)
        return pluck.midiNote + pluck.bendSemitones;
    // This is a linear rise: halfway through the span gives half the bend.
    return pluck.midiNote + pluck.bendSemitones * (local - pluck.bendStart) / (pluck.bendEnd - pluck.bendStart);
}

std::vector<float> renderPlucks (double sampleRate, double totalSeconds, const std::vector<Pluck>& plucks,
                                 uint32_t seed)
{
    // The length rounds up so that a partial final sample still has room.
    std::vector<float> out ((size_t) std::ceil (totalSeconds * sampleRate), 0.0f);
    Lcg random (seed);

    for (const auto& pluck : plucks)
    {
        // Strings are built in list order, each drawing its burst from the shared generator, so
        // reordering the plucks changes their noise.
        KarplusString string (pluck, sampleRate, random);
        // This is the rounded start sample; a pluck starting at or past the end adds nothing.
        const auto first = (size_t) std::llround (pluck.start * sampleRate);
        for (size_t i = first; i < out.size(); ++i)
        {
            const double t = (double) (i - first) / sampleRate;
            if (string.finished (t))
                break;
            // Samples are added rather than assigned, so overlapping plucks mix.
            out[i] += string.next (t);
        }
    }
    return out;
}

std::vector<Pluck> asGuitar (std::vector<Pluck> plucks, float pickNoise)
{
    for (auto& p : plucks)
        p.pickNoise = pickNoise;
    return plucks;
}

std::vector<Pluck> strum (double start, const std::vector<double>& notes, double strumDelay, double duration,
                          float amplitude)
{
    std::vector<Pluck> plucks;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        Pluck p;
        p.start = start + strumDelay * (double) i;
        p.midiNote = notes[i];
        // Each later string is shorter by the strum offset, so all are muted at start + duration.
        // With a delay of 0.02 and a duration of 1, the third string starts 0.04 s in and lasts
        // 0.96 s.
        p.duration = duration - strumDelay * (double) i;
        p.amplitude = amplitude;
        plucks.push_back (p);
    }
    return plucks;
}

std::vector<double> openStrings()
{
    return { 40.0, 45.0, 50.0, 55.0, 59.0, 64.0 };
}

void mixInto (std::vector<float>& dst, const std::vector<float>& src, size_t offset)
{
    // dst grows with zeros only when src runs past its end.
    if (dst.size() < offset + src.size())
        dst.resize (offset + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i)
        dst[offset + i] += src[i];
}
} // namespace troxa::test
