#include "support/RepaintRecorder.h"

namespace troxa::test
{
// A cached image that only collects what is invalidated: the component hands every repaint
// of itself and of its children to it before looking for a window.
struct RepaintRecorder::Collector : juce::CachedComponentImage
{
    explicit Collector (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        area.add (owner.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& r) override
    {
        area.add (r);
        return true;
    }
    void releaseResources() override {}

    juce::Component& owner;
    juce::RectangleList<int> area;
};

RepaintRecorder::RepaintRecorder (juce::Component& component) : target (component), collector (new Collector (component))
{
    target.setCachedComponentImage (collector); // the component owns it from here
    clear(); // setting it repaints the whole component
}

RepaintRecorder::~RepaintRecorder()
{
    target.setCachedComponentImage (nullptr);
}

const juce::RectangleList<int>& RepaintRecorder::getArea() const noexcept
{
    return collector->area;
}

bool RepaintRecorder::wholeComponentMarked() const
{
    return collector->area.containsRectangle (target.getLocalBounds());
}

void RepaintRecorder::clear()
{
    collector->area.clear();
}

void RepaintRecorder::paintMarked (juce::Image& image)
{
    if (! collector->area.isEmpty())
    {
        juce::Graphics g (image);
        g.reduceClipRegion (collector->area);
        target.paintEntireComponent (g, true);
    }
    clear();
}
} // namespace troxa::test
