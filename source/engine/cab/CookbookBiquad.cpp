/*
 * Computes normalised biquad coefficients for high-pass, low-pass or peaking stages from frequency
 * and Q, plus gain in dB for peaks only. Each shape fills b0..b2, a0 and a2, while a1 is -2cos(w)
 * for every shape. Everything is divided by a0, so the filter runs with a leading denominator of
 * 1, and any other shape value is treated as a peak.
 */
#include "engine/cab/CookbookBiquad.h"

#include <cmath>

namespace troxa
{
CookbookCoefficients designCookbook (CookbookShape shape, double sampleRate, double frequency, double q, double gainDb)
{
    constexpr double twoPi = 6.283185307179586;
    const double w = twoPi * frequency / sampleRate;
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * q);

    double b0, b1, b2, a0, a2;
    switch (shape)
    {
        case CookbookShape::highPass:
            b0 = b2 = (1.0 + cosW) * 0.5;
            b1 = -(1.0 + cosW);
            a0 = 1.0 + alpha;
            a2 = 1.0 - alpha;
            break;
        case CookbookShape::lowPass:
            b0 = b2 = (1.0 - cosW) * 0.5;
            b1 = 1.0 - cosW;
            a0 = 1.0 + alpha;
            a2 = 1.0 - alpha;
            break;
        case CookbookShape::peak:
        default:
        {
            // The peak's amplitude is 10^(gainDb/40), so +9 dB gives about 1.68, and 0 dB makes
            // numerator and denominator equal, leaving the stage flat.
            const double a = std::pow (10.0, gainDb / 40.0);
            b0 = 1.0 + alpha * a;
            b1 = -2.0 * cosW;
            b2 = 1.0 - alpha * a;
            a0 = 1.0 + alpha / a;
            a2 = 1.0 - alpha / a;
            break;
        }
    }

    CookbookCoefficients c;
    c.b0 = b0 / a0;
    c.b1 = b1 / a0;
    c.b2 = b2 / a0;
    c.a1 = -2.0 * cosW / a0;
    c.a2 = a2 / a0;
    return c;
}
} // namespace troxa
