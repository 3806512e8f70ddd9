#pragma once

#include "editor/TroxaAudioProcessorEditor.h"
#include "ui/AutoGainBox.h"
#include "ui/TunerBox.h"

class TroxaAudioProcessorEditor::Footer : public juce::Component
{
public:
    explicit Footer (TroxaAudioProcessor& processor) : audioProcessor (processor)
    {
        addAndMakeVisible (tunerBox);
        addAndMakeVisible (autoGainBox);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black.withAlpha (0.5f)); }

    void resized() override
    {
        scale = (float) getHeight() / 110.0f;
        const auto scaled = [this] (float x, float y, float w, float h)
        {
            return juce::Rectangle<float> (x, y, w, h).transformedBy (juce::AffineTransform::scale (scale)).toNearestInt();
        };
        tunerBox.setBounds (scaled (370.0f, 28.0f, 400.0f, 80.0f));
        autoGainBox.setBounds (scaled (784.0f, 28.0f, 404.0f, 80.0f));
    }

    // Design units of the bar: its height is 110 of them.
    float getScale() const noexcept { return scale; }

    troxa::ui::TunerBox tunerBox;
    troxa::ui::AutoGainBox autoGainBox;

private:
    TroxaAudioProcessor& audioProcessor;
    float scale = 1.0f;
};
