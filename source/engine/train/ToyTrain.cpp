#include "engine/train/ToyTrain.h"

#include "engine/BlockMath.h"
#include "engine/Lanes.h"
#include "engine/cab/CookbookBiquad.h"

#include <algorithm>
#include <cmath>

namespace troxa
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float twoPiF = 6.2831853f;

constexpr double delayMemorySeconds = 0.6;
constexpr double mixFadeSeconds = 0.05;
constexpr double speedGlideSeconds = 0.6;

constexpr float speedPerVolt = 0.08f;
constexpr float speedExponent = 1.3f;
constexpr float maxPitch = 10.0f;
constexpr float dopplerPerPitch = 0.3f;
constexpr float dopplerSmoothing = 0.0005f;
constexpr float minDopplerDepth = 0.02f;

// The track is the unit circle; the microphone stands inside it near the edge.
constexpr float micX = -0.774f;
constexpr float micY = 0.383f;
constexpr double trackMetres = 5.0;
constexpr double speedOfSound = 343.0;
constexpr double delayGuardSamples = 2.0;
constexpr int delayEndMargin = 4;

// A chunk is written to the line before it is read: the farthest read back, plus a chunk at
// the lowest rate a device runs at, must stay well inside the line.
constexpr double farthestMicDistance = 1.0 - micX + micY; // more than the true farthest
constexpr double longestDopplerSeconds = farthestMicDistance * trackMetres * maxPitch * dopplerPerPitch / speedOfSound;
constexpr double lowestSampleRate = 8000.0;

constexpr double highPassHz = 260.0;
constexpr double highPassQ = 0.7;
constexpr double presenceHz = 1500.0;
constexpr double presenceQ = 1.2;
constexpr double presenceDb = 5.0;
constexpr double lowPassHz = 5200.0;
constexpr double lowPassNyquistFraction = 0.45;
constexpr double lowPassQ = 0.8;

constexpr float panSpread = 0.48f;
constexpr float nearestPanDistance = 0.25f;
constexpr float panLimit = 0.03f;
constexpr float distanceScale = 1.25f;
constexpr float distanceOffset = 0.3f;
constexpr float maxDistanceGain = 2.2f;
constexpr float positionSmoothing = 0.002f;
constexpr float trainLevel = 1.2f;
constexpr float quarterTurn = 1.5707963f;

constexpr float jointsPerRevolution = 12.0f;
constexpr float movingSpeed = 0.01f;
constexpr double maxSecondClackSeconds = 0.25;
constexpr double wheelbaseSeconds = 0.035;
constexpr float slowestWheelbaseSpeed = 0.05f;

constexpr float clackSeconds = 0.05f;
constexpr uint32_t lcgMultiplier = 1664525u;
constexpr uint32_t lcgIncrement = 1013904223u;
constexpr float signedDrawScale = 1.0f / 2147483648.0f;
constexpr float clackNoiseSmoothing = 0.35f;
constexpr double clackPingHz = 1350.0;
constexpr float clackLevel = 0.07f;
constexpr float pingLevel = 0.6f;
constexpr float pingDecaySeconds = 0.012f;
constexpr float burstLevel = 0.8f;
constexpr float burstDecaySeconds = 0.004f;

constexpr double motorHzPerSpeed = 260.0;
constexpr double motorRestHz = 70.0;
constexpr float motorPulseWidth = 0.3f;
constexpr float motorPulseLow = -0.43f;
constexpr float motorSmoothing = 0.08f;
constexpr float motorFullSpeed = 3.0f;
constexpr float motorLevel = 0.012f;

int delayLengthFor (double sampleRate)
{
    const int wanted = (int) (delayMemorySeconds * sampleRate);
    int length = 1;
    while (length < wanted)
        length <<= 1;
    return length;
}

CookbookShape shapeOf (int type) noexcept
{
    return type == 0 ? CookbookShape::highPass : type == 1 ? CookbookShape::lowPass : CookbookShape::peak;
}

void designInto (TrainBiquad& f, int type, double sampleRate, double frequency, double q, double gainDb)
{
    designBiquad (&f.b0, &f.b1, &f.b2, &f.a1, &f.a2, type, sampleRate, frequency, q, gainDb);
}

constexpr int highPassType = 0;
constexpr int lowPassType = 1;
constexpr int peakType = 2;
} // namespace

void designBiquad (float* b0, float* b1, float* b2, float* a1, float* a2,
                   int type, double sampleRate, double frequency, double q, double gainDb)
{
    const auto c = designCookbook (shapeOf (type), sampleRate, frequency, q, gainDb);
    *b0 = (float) c.b0;
    *b1 = (float) c.b1;
    *b2 = (float) c.b2;
    *a1 = (float) c.a1;
    *a2 = (float) c.a2;
}

//==============================================================================
void ToyTrain::setParameters (bool shouldBeOn, float voltage, float pitch)
{
    on = shouldBeOn;
    targetSpeed = voltage > 0.0f ? speedPerVolt * std::pow (voltage, speedExponent) : 0.0f;
    dopplerTarget = std::clamp (pitch, 0.0f, maxPitch) * dopplerPerPitch;
}

void ToyTrain::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const int length = delayLengthFor (sampleRate);
    delayLine.assign ((size_t) length, 0.0f);
    delayMask = length - 1;

    mixStep = (float) (1.0 / (mixFadeSeconds * sampleRate));
    speedCoefficient = (float) std::exp (-1.0 / (speedGlideSeconds * sampleRate));

    designInto (highPass, highPassType, sampleRate, highPassHz, highPassQ, 0.0);
    designInto (lowPass, lowPassType, sampleRate, std::min (lowPassNyquistFraction * sampleRate, lowPassHz), lowPassQ, 0.0);
    designInto (presence, peakType, sampleRate, presenceHz, presenceQ, presenceDb);

    clackPhaseStep = (float) (clackPingHz / sampleRate);
    clackTimeStep = (float) (1.0 / sampleRate);
    buildClackTables();
    clackOnTable = false;
    angleStepSpeed = motorStepSpeed = -1.0f;

    reset();
}

void ToyTrain::reset()
{
    std::fill (delayLine.begin(), delayLine.end(), 0.0f);
    writeIndex = 0;
    speed = targetSpeed;
    dopplerDepth = dopplerTarget;
    mix = on ? 1.0f : 0.0f;
    for (auto* f : { &highPass, &presence, &lowPass })
        f->z1 = f->z2 = 0.0f;
}

//==============================================================================
void ToyTrain::process (float* left, float* right, int numSamples)
{
    // Nothing to write into before prepare.
    if (delayLine.empty())
        return;

    if (! on && mix <= 0.0f)
    {
        processIdle (left, right, numSamples);
        return;
    }

    for (int done = 0; done < numSamples; done += chunkLength)
        processChunk (left + done, right + done, std::min (chunkLength, numSamples - done));

    displayAngle.store ((float) angle, std::memory_order_relaxed);
    displaySpeed.store (speed, std::memory_order_relaxed);
}

void ToyTrain::processIdle (const float* left, const float* right, int n)
{
    // Keeps the recent sound at hand for a later switch-on.
    for (int i = 0; i < n; ++i)
    {
        delayLine[(size_t) writeIndex] = (left[i] + right[i]) * 0.5f;
        writeIndex = (writeIndex + 1) & delayMask;
    }
}

/*
 * A chunk is processed in passes, each over all its samples, so that the library calls of one
 * pass overlap and each recurrence runs alone in a tight loop; the arithmetic is the same as
 * taking every sample through all the steps in turn.
 */
void ToyTrain::processChunk (float* left, float* right, int length)
{
    float trackAngle[chunkLength], depth[chunkLength], wheels[chunkLength];
    for (int i = 0; i < length; ++i)
    {
        speed = (speed - targetSpeed) * speedCoefficient + targetSpeed;
        dopplerDepth += (dopplerTarget - dopplerDepth) * dopplerSmoothing;

        if (speed != angleStepSpeed)
        {
            angleStepSpeed = speed;
            angleStep = speed * twoPi / sampleRate;
        }
        angle += angleStep;
        if (angle > twoPi)
            angle -= twoPi;

        trackAngle[i] = (float) angle;
        depth[i] = dopplerDepth;
        wheels[i] = on ? wheelSound() : 0.0f;
    }

    // Where the train stands: its distance to the microphone and the delay that makes. The
    // library's sines come first, on their own, so that the arithmetic after them vectorises.
    float trackCos[chunkLength], trackSin[chunkLength];
    for (int i = 0; i < length; ++i)
    {
        trackCos[i] = std::cos (trackAngle[i]);
        trackSin[i] = std::sin (trackAngle[i]);
    }

    // Sound takes longer from the far side: the changing delay is the Doppler shift.
    double unitSeconds[chunkLength];
    for (int i = 0; i < length; ++i)
    {
        if (depth[i] != secondsPerUnitDepth)
        {
            secondsPerUnitDepth = depth[i];
            secondsPerUnit = trackMetres / (speedOfSound / std::max (depth[i], minDopplerDepth));
        }
        unitSeconds[i] = secondsPerUnit;
    }

    float dx[chunkLength], distance[chunkLength];
    double delay[chunkLength];
    const auto longestDelay = (double) (delayMask + 1 - delayEndMargin);
    for (int i = 0; i < length; ++i)
    {
        dx[i] = trackCos[i] - micX;
        const float dy = trackSin[i] - micY;
        distance[i] = std::sqrt (dx[i] * dx[i] + dy * dy);
        delay[i] = std::min ((double) distance[i] * unitSeconds[i] * sampleRate + delayGuardSamples, longestDelay);
    }

    // The whole chunk goes in before any of it is read: the reads reach back far less than the
    // line holds, so none of them meets a sample written after its own.
    static_assert (longestDopplerSeconds + chunkLength / lowestSampleRate < 0.5 * delayMemorySeconds);
    const int chunkStart = writeIndex;
    for (int i = 0; i < length; ++i)
    {
        delayLine[(size_t) writeIndex] = (left[i] + right[i]) * 0.5f + wheels[i];
        writeIndex = (writeIndex + 1) & delayMask;
    }

    // The reads go four at a time: the spare lanes of a short last group read near the write
    // position, and are dropped.
    static_assert (chunkLength % 4 == 0);
    std::fill (delay + length, delay + ((length + 3) & ~3), delayGuardSamples);
    float y[chunkLength];
    readDelays (y, chunkStart, delay, length);

    for (int i = 0; i < length; ++i)
        y[i] = lowPass.process (presence.process (highPass.process (y[i])));

    float panTargets[chunkLength], gainTargets[chunkLength];
    for (int i = 0; i < length; ++i)
    {
        panTargets[i] = std::clamp (0.5f + panSpread * dx[i] / std::max (distance[i], nearestPanDistance), panLimit,
                                    1.0f - panLimit);
        gainTargets[i] = std::min (distanceScale / (distance[i] + distanceOffset), maxDistanceGain);
    }

    float panAngle[chunkLength], level[chunkLength];
    for (int i = 0; i < length; ++i)
    {
        const float panTarget = panTargets[i];
        const float gainTarget = gainTargets[i];
        distanceGain += (gainTarget - distanceGain) * positionSmoothing;
        pan += (panTarget - pan) * positionSmoothing;
        level[i] = trainLevel * distanceGain * y[i];
        panAngle[i] = pan * quarterTurn;
    }

    // Equal-power pan, its sines vectorised.
    float panLeft[chunkLength], panRight[chunkLength];
    for (int i = 0; i < length; ++i)
    {
        panLeft[i] = (float) blockmath::cos ((double) panAngle[i]);
        panRight[i] = (float) blockmath::sin ((double) panAngle[i]);
    }

    for (int i = 0; i < length; ++i)
    {
        const float trainLeft = level[i] * panLeft[i];
        const float trainRight = level[i] * panRight[i];

        mix = on ? std::min (mix + mixStep, 1.0f) : std::max (mix - mixStep, 0.0f);
        left[i] = (1.0f - mix) * left[i] + mix * trainLeft;
        right[i] = (1.0f - mix) * right[i] + mix * trainRight;
    }
}

void ToyTrain::readDelays (float* out, int chunkStart, const double* delays, int length) const
{
    // Four reads at a time: positions, floors and fractions in pairs of doubles, the neighbours
    // fetched one by one, the Catmull-Rom curves through them in four lanes.
    for (int i = 0; i < length; i += 4)
    {
        Float4 fractions[2];
        int starts[4];
        for (int half = 0; half < 2; ++half)
        {
            const int first = chunkStart + i + 2 * half;
            const Double2 written ((double) (first & delayMask), (double) ((first + 1) & delayMask));
            const Double2 p = written - Double2::load (delays + i + 2 * half);
            // floor p for |p| well below 2^31: truncate, and step down where that went up.
            const Double2 truncated = p.truncated();
            const Double2 floored = truncated - keepWhere (p < truncated, 1.0);
            fractions[half] = (p - floored).toFloats();
            const Int4 index = floored.truncateToInt();
            starts[2 * half] = index.lane (0);
            starts[2 * half + 1] = index.lane (1);
        }
        const Float4 t = Float4::lowHalves (fractions[0], fractions[1]);

        const auto neighbour = [this, &starts] (int offset)
        {
            const auto at = [this, &starts, offset] (int lane) { return delayLine[(size_t) ((starts[lane] + offset) & delayMask)]; };
            return Float4 (at (0), at (1), at (2), at (3));
        };
        const Float4 ym1 = neighbour (-1), y0 = neighbour (0), y1 = neighbour (1), y2 = neighbour (2);

        const Float4 c1 = 0.5f * (y1 - ym1);
        const Float4 c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const Float4 c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
        (((c3 * t + c2) * t + c1) * t + y0).store (out + i);
    }
}

//==============================================================================
inline float ToyTrain::wheelSound()
{
    const float s = speed;
    const int joint = currentJoint();
    if (s > movingSpeed && joint != lastJoint)
    {
        startClack();
        // The second axle crosses the joint a wheelbase later.
        secondClackCountdown = std::min ((int) (maxSecondClackSeconds * sampleRate),
                                         (int) (wheelbaseSeconds / std::max (s, slowestWheelbaseSpeed) * sampleRate));
    }
    lastJoint = joint;

    if (secondClackCountdown >= 0)
    {
        if (secondClackCountdown == 0)
            startClack();
        --secondClackCountdown;
    }

    return clackSample() + motorSample (s);
}

inline int ToyTrain::currentJoint() noexcept
{
    // Well inside the span of the last joint worked out, the answer is known without the
    // division; near an edge it is worked out again.
    if (angle > jointSpanStart && angle < jointSpanEnd)
        return spanJoint;

    const int joint = (int) std::floor (angle / twoPi * jointsPerRevolution);
    spanJoint = joint;
    constexpr double jointAngle = twoPi / jointsPerRevolution;
    constexpr double edgeMargin = 1.0e-9; // radians; the rounding of the division is near 1e-15
    jointSpanStart = joint * jointAngle + edgeMargin;
    jointSpanEnd = (joint + 1) * jointAngle - edgeMargin;
    return joint;
}

inline void ToyTrain::startClack() noexcept
{
    clackTime = 0.0f;
    clackPhase = 0.0f;
    clackStep = 0;
    clackOnTable = true;
}

void ToyTrain::buildClackTables()
{
    // The clock and phase run exactly as clackSample moves them.
    clackPings.clear();
    clackBurstDecays.clear();
    float time = 0.0f, phase = 0.0f;
    while (time < clackSeconds)
    {
        phase += clackPhaseStep;
        if (phase > 1.0f)
            phase -= 1.0f;
        clackPings.push_back (pingLevel * std::sin (twoPiF * phase) * std::exp (-time / pingDecaySeconds));
        clackBurstDecays.push_back (std::exp (-time / burstDecaySeconds));
        time += clackTimeStep;
    }
}

inline float ToyTrain::clackSample()
{
    if (clackTime >= clackSeconds)
        return 0.0f;

    noiseSeed = noiseSeed * lcgMultiplier + lcgIncrement;
    const float n = (float) (int32_t) noiseSeed * signedDrawScale;
    clackNoise += (n - clackNoise) * clackNoiseSmoothing;
    clackPhase += clackPhaseStep;
    if (clackPhase > 1.0f)
        clackPhase -= 1.0f;

    float ping, burstDecay;
    if (clackOnTable && clackStep < (int) clackPings.size())
    {
        ping = clackPings[(size_t) clackStep];
        burstDecay = clackBurstDecays[(size_t) clackStep];
        ++clackStep;
    }
    else
    {
        ping = pingLevel * std::sin (twoPiF * clackPhase) * std::exp (-clackTime / pingDecaySeconds);
        burstDecay = std::exp (-clackTime / burstDecaySeconds);
    }

    const float burst = burstLevel * (n - clackNoise) * burstDecay;
    clackTime += clackTimeStep;
    return clackLevel * (ping + burst);
}

inline float ToyTrain::motorSample (float s)
{
    if (s <= movingSpeed)
        return 0.0f;

    if (s != motorStepSpeed)
    {
        motorStepSpeed = s;
        motorPhaseStep = (float) ((motorHzPerSpeed * s + motorRestHz) / sampleRate);
    }
    motorPhase += motorPhaseStep;
    if (motorPhase > 1.0f)
        motorPhase -= 1.0f;
    const float pulse = motorPhase < motorPulseWidth ? 1.0f : motorPulseLow;
    motorHum += (pulse - motorHum) * motorSmoothing;
    return std::min (motorFullSpeed * s, 1.0f) * motorLevel * motorHum;
}
} // namespace troxa
