#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::ui
{

/** The red DONATE pill at the foot of the tab rail: a release inside opens the donation page. */
class DonateButton : public juce::Component
{
public:
    /** The web page that the button opens. */
    static constexpr const char* donationAddress = "https://ko-fi.com/tavix2";

    DonateButton();
    ~DonateButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Opens a page; the default hands it to the default web browser. Tests replace it. */
    std::function<void (const juce::URL&)> openPage;

private:
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DonateButton)
};

} // namespace troxa::ui
