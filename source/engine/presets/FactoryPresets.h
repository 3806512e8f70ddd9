#pragma once

#include <utility>
#include <vector>

namespace troxa
{
/** One compiled-in preset: its name and the real values of 25 parameters. */
struct FactoryPreset
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

/** The six factory presets; index = host program number. */
const std::vector<FactoryPreset>& getFactoryPresets();
} // namespace troxa
