#pragma once

#include <cmath>
#include <cstdint>

namespace troxa
{
/** A per-sample linear ramp from its current value to a target over a fixed length. */
struct LinearRamp
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int32_t remaining = 0;
    int32_t length = 1;

    void setTarget (float x) noexcept
    {
        if (std::abs (x - target) < 1.0e-9f)
            return;

        target = x;
        remaining = length;
        step = (x - current) / (float) length;
    }

    /** One sample's advance; lands exactly on the target in the last step. */
    float advance() noexcept
    {
        if (remaining > 0)
        {
            current += step;
            if (--remaining == 0)
                current = target;
        }
        return current;
    }

    void snap() noexcept
    {
        current = target;
        step = 0.0f;
        remaining = 0;
    }

    bool isRamping() const noexcept { return remaining > 0; }
};
} // namespace troxa
