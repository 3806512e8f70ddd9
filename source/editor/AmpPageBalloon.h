#pragma once

#include "editor/AmpPage.h"

/** A red or green balloon or a TNT crate drifting across the face, in units of the page's
    1200-wide balloon canvas (y down). */
struct TroxaAudioProcessorEditor::AmpPage::Balloon
{
    static constexpr int red = 0, green = 1, tnt = 2;

    int kind = red;
    float x = 0.0f, y = 0.0f;
    float baseY = 0.0f;  // start height of the bobbing
    float speed = 0.0f;  // units per second, negative to the left
    float age = 0.0f;
    float phase = 0.0f;
    float angle = 0.0f;  // tilt in radians
    // A crate's fuse spark flickers: drawn at this tick or not, and its radius in canvas units.
    bool sparkShows = false;
    float sparkRadius = 0.0f;

    /** The picture's drawn size in canvas units. */
    static juce::Point<float> drawnSize (int kind);

    /** Advances the drift, bob and sway by one step of dt seconds. */
    void move (float dt);

    /** True once the balloon has drifted out of the canvas. */
    bool hasLeft() const;

    /** True when the canvas point lies in the clickable ellipse: a balloon's body (not its
        string), or the whole crate. The ellipse turns with the tilt about its own centre. */
    bool contains (juce::Point<float> canvasPoint) const;

    /** Places the scaled picture: its centre on the position, turned by the tilt. */
    juce::AffineTransform pictureTransform (const juce::Image& picture, float scale) const;

    /** The burning end of a crate's fuse, in canvas units. */
    juce::Point<float> fuseEnd() const;

    /** Page pixels that the balloon may cover, its picture placed by pictureTransform and, for a
        crate, its fuse spark at the largest size it flickers to. */
    juce::Rectangle<float> drawnBounds (const juce::Image& picture, float scale) const;

private:
    juce::Point<float> hitCentre() const;
    juce::Point<float> hitHalfAxes() const;
};
