#pragma once

namespace troxa
{
/** The three filter shapes of the cookbook (RBJ) biquad. */
enum class CookbookShape
{
    highPass,
    lowPass,
    peak
};

/** Biquad coefficients normalised by a0, in double precision. */
struct CookbookCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Cookbook coefficients at the frequency as given; the caller limits it below Nyquist. */
CookbookCoefficients designCookbook (CookbookShape shape, double sampleRate, double frequency, double q, double gainDb);
} // namespace troxa
