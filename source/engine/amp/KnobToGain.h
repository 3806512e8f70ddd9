#pragma once

namespace troxa
{
/** The volume law of every 0..10 volume knob: off at 0, (x/5)^2.2 up to 5, then 0..+10 dB. */
float knobToGain (float x) noexcept;
} // namespace troxa
