#pragma once

#include <cstdint>

namespace troxa
{
/** One tracked note sounding on the MPE output. */
struct MpeSlot
{
    static constexpr int32_t firstMemberChannel = 2;

    int32_t voiceId = 0;
    int32_t note = 0;
    int32_t memberChannel = firstMemberChannel;
    float bendSemitones = 0.0f;

    bool isFree() const noexcept { return voiceId == 0; }
    void clear() noexcept { *this = MpeSlot {}; }
};
} // namespace troxa
