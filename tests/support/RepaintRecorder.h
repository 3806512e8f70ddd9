#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::test
{
/** Records the areas that repaint() marks on a component and its children, as a window
    would collect them, without a window. The component must be visible. */
class RepaintRecorder
{
public:
    explicit RepaintRecorder (juce::Component& component);
    ~RepaintRecorder();

    const juce::RectangleList<int>& getArea() const noexcept;
    bool wholeComponentMarked() const;
    void clear();

    /** Paints only the marked area of the component into the image (its own size), then clears the record. */
    void paintMarked (juce::Image& image);

private:
    struct Collector;
    juce::Component& target;
    Collector* collector;
};
} // namespace troxa::test
