#include "editor/TroxaAudioProcessorEditor.h"

#include "editor/AmpPage.h"
#include "editor/CabPage.h"
#include "editor/PostPage.h"
#include "editor/PrePage.h"

namespace
{
constexpr int designWidth = 1350, designHeight = 800, railWidth = 150;
constexpr int tickMilliseconds = 33;
}

TroxaAudioProcessorEditor::TroxaAudioProcessorEditor (TroxaAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), audioProcessor (processor)
{
    ampPage = std::make_unique<AmpPage> (processor);
    prePage = std::make_unique<PrePage> (processor);
    cabPage = std::make_unique<CabPage> (processor);
    postPage = std::make_unique<PostPage> (processor);
    for (juce::Component* page : { (juce::Component*) ampPage.get(), (juce::Component*) prePage.get(),
                                   (juce::Component*) cabPage.get(), (juce::Component*) postPage.get() })
        addChildComponent (page);

    setSize (designWidth, designHeight);
    setPage (1);
    startTimer (tickMilliseconds);
}

TroxaAudioProcessorEditor::~TroxaAudioProcessorEditor()
{
    stopTimer();
    audioProcessor.tunerEnabled.exchange (false);
}

void TroxaAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a0d10));
}

void TroxaAudioProcessorEditor::resized()
{
    const auto scale = (float) getWidth() / (float) designWidth;
    const auto rail = juce::jmin (getWidth(), juce::roundToInt ((float) railWidth * scale));
    for (juce::Component* page : { (juce::Component*) ampPage.get(), (juce::Component*) prePage.get(),
                                   (juce::Component*) cabPage.get(), (juce::Component*) postPage.get() })
        page->setBounds (rail, 0, juce::jmax (0, getWidth() - rail), juce::roundToInt ((float) designHeight * scale));
}

void TroxaAudioProcessorEditor::setPage (int index)
{
    currentPage = juce::jlimit (0, 3, index);
    prePage->setVisible (currentPage == 0);
    ampPage->setVisible (currentPage == 1);
    cabPage->setVisible (currentPage == 2);
    postPage->setVisible (currentPage == 3);
    repaint();
}

void TroxaAudioProcessorEditor::timerCallback()
{
    constexpr float dt = 1.0f / 30.0f;
    ampPage->timerStep (audioProcessor.outputLevel.load(), audioProcessor.activeNotesPacked.load(), currentPage == 1);
    prePage->timerStep (audioProcessor.pedalActivity[0].load(), audioProcessor.pedalActivity[1].load());
    cabPage->timerStep (audioProcessor.cabLevel.load(), currentPage == 2);
    if (currentPage == 3)
        postPage->tick (dt);
}
