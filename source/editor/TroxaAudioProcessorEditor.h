#pragma once

#include "engine/TroxaAudioProcessor.h"

// The window content: the rail of page tabs, the four pages, the preset bar, the bottom bar
// and the help overlay, animated by one timer.
class TroxaAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    class AmpPage;
    class PrePage;
    class PostPage;
    class CabPage;
    class PresetBar;
    class Footer;
    class HelpOverlay;
    class HelpButton;

    explicit TroxaAudioProcessorEditor (TroxaAudioProcessor&);
    ~TroxaAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void setPage (int index);
    int getCurrentPage() const noexcept { return currentPage; }

private:
    void timerCallback() override;

    TroxaAudioProcessor& audioProcessor;
    std::unique_ptr<AmpPage> ampPage;
    std::unique_ptr<PrePage> prePage;
    std::unique_ptr<PostPage> postPage;
    std::unique_ptr<CabPage> cabPage;
    int currentPage = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TroxaAudioProcessorEditor)
};
