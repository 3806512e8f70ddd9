#pragma once

#include "engine/TroxaAudioProcessor.h"
#include "ui/DonateButton.h"
#include "ui/RailButton.h"

#include <array>

// The window's fixed numbers. They live outside the editor's class so that they never hide
// a nested page's own constants of the same name.
namespace troxa::editor
{
constexpr int designWidth = 1350, designHeight = 800;
constexpr int pageCount = 4;
// One animation step; the timer never looks at the clock.
constexpr float tickSeconds = 1.0f / 30.0f;
} // namespace troxa::editor

// The window content: the rail of page tabs, the four pages, the preset bar, the bottom bar
// and the help overlay, animated by one timer.
class TroxaAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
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

    // The page indices (also of their tabs and help sections) and the pages' animation step.
    enum PageIndex
    {
        prePageIndex = 0,
        ampPageIndex = 1,
        cabPageIndex = 2,
        postPageIndex = 3
    };
    static constexpr float tickSeconds = troxa::editor::tickSeconds;

    explicit TroxaAudioProcessorEditor (TroxaAudioProcessor&);
    ~TroxaAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void setPage (int index);
    int getCurrentPage() const noexcept { return currentPage; }

    // One tick of the window's animation (the 33 ms timer).
    void timerCallback() override;

    float getScale() const noexcept { return (float) getWidth() / (float) troxa::editor::designWidth; }
    float getAnimationTime() const noexcept { return animationTime; }

    juce::Component& getPage (int index) const;
    AmpPage& getAmpPage() const noexcept { return *ampPage; }
    PrePage& getPrePage() const noexcept { return *prePage; }
    PostPage& getPostPage() const noexcept { return *postPage; }
    CabPage& getCabPage() const noexcept { return *cabPage; }
    PresetBar& getPresetBar() const noexcept { return *presetBar; }
    HelpOverlay& getHelpOverlay() const noexcept { return *helpOverlay; }
    HelpButton& getHelpButton() const noexcept { return *helpButton; }
    Footer& getFooter() const noexcept { return *footer; }
    troxa::ui::RailButton& getTab (int index) const;
    troxa::ui::DonateButton& getDonateButton() noexcept { return donateButton; }

private:
    void createTabs();
    void onTabClick (int index);
    void onHelpClick();

    juce::Image renderRailPicture() const;
    void paintCurtain (juce::Image& image) const;
    void paintValance (juce::Image& image) const;
    void paintTitle (juce::Graphics& g) const;
    void paintCaptions (juce::Graphics& g) const;

    void stepTabFlashes();
    void stepTuner();
    void stepAutoGain();

    TroxaAudioProcessor& audioProcessor;
    std::array<std::unique_ptr<troxa::ui::RailButton>, troxa::editor::pageCount> tabButtons;
    std::array<float, troxa::editor::pageCount> tabFlash {};
    float animationTime = 0.0f;
    std::unique_ptr<AmpPage> ampPage;
    std::unique_ptr<PrePage> prePage;
    std::unique_ptr<PostPage> postPage;
    std::unique_ptr<CabPage> cabPage;
    std::unique_ptr<PresetBar> presetBar;
    std::unique_ptr<HelpOverlay> helpOverlay;
    std::unique_ptr<HelpButton> helpButton;
    juce::Image railBackground;
    std::unique_ptr<Footer> footer;
    troxa::ui::DonateButton donateButton;
    int currentPage = ampPageIndex;
    int lastTimerPage = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TroxaAudioProcessorEditor)
};
