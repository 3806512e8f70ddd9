#pragma once

namespace troxa
{
/** One balloon pop or TNT explosion in flight. */
struct PopVoice
{
    bool active = false;
    int kind = 0;
    float age = 0.0f;
    float pan = 0.5f;
    float noiseLow1 = 0.0f;
    float noiseLow2 = 0.0f;
    double phase = 0.0; // in cycles, never wrapped
};
} // namespace troxa
