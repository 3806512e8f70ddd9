#pragma once

#include "editor/TroxaAudioProcessorEditor.h"
#include "ui/Cabinets.h"
#include "ui/RigidPartPictures.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

/**
    The CAB page: six tilted ticket cards on a sunburst stage, one per cabinet of the "cab"
    parameter. Clicking a card puts it ON STAGE: the parameter changes in one gesture, the
    boing plays through the soundboard and confetti flies. The page is drawn on a canvas
    1200 units wide; the editor's timer drives its animation through timerStep().
*/
class TroxaAudioProcessorEditor::CabPage : public juce::Component
{
public:
    /** One piece of confetti, in design units. */
    struct Confetti
    {
        float x = 0.0f, y = 0.0f;
        float vx = 0.0f, vy = 0.0f; // units per second, y downwards
        float age = 0.0f;
        float lifetime = 1.0f;
        float spin = 0.0f; // radians per second
        juce::uint32 colour = 0;
    };

    static constexpr int numCards = 6;

    explicit CabPage (TroxaAudioProcessor& processor);
    ~CabPage() override;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** One tick of the editor's timer: clock, speaker level, highlights and confetti advance
        whether or not the page is shown; only a shown page repaints. */
    void timerStep (float cabLevel, bool pageShown);

    /** A card's resting rectangle in pixels. */
    juce::Rectangle<float> cardBounds (int index) const;

    /** The card whose resting rectangle holds a pixel position (left and top edges inside), or -1. */
    int cardAt (juce::Point<float> position) const;

    /** Chooses a card; a pick by the user also boings, highlights and throws confetti. */
    void selectCab (int index, bool fromUser);

    /** The "cab" parameter moved (host, preset or a pick): the selection follows silently. */
    void onCabParameterChange (float value);

    int getSelectedCab() const noexcept { return selectedCab; }
    int getHoveredCard() const noexcept { return hoveredCard; }
    float getCardHighlight (int index) const { return cardHighlight[(size_t) index]; }
    float getPageTime() const noexcept { return pageTime; }
    float getSmoothedLevel() const noexcept { return smoothedLevel; }
    const std::vector<Confetti>& getConfetti() const noexcept { return confetti; }
    const juce::Image& getBackdrop() const noexcept { return backdrop; }

    /** The page's random source (confetti); tests seed it. */
    juce::Random& getRandom() noexcept { return random; }

private:
    float designScale() const noexcept;
    void throwConfetti (int cardIndex);
    void advanceConfetti (float dt);

    /** A card's picture, kept while the card rests (not chosen, hovered or highlighted) and
        copied on every paint: its shadow, ticket and texts and the still part of its cabinet. */
    struct CardPicture
    {
        juce::Image image;
        juce::Point<int> origin;
        juce::AffineTransform transform;
        int pageWidth = 0;
    };

    /** Marks the whole page for repainting and remembers what it will show. */
    void repaintWhole();
    /** A shown tick: marks where the picture can have changed since it was last shown. */
    void repaintMotion();
    void rememberShown();
    /** Where the current picture holds something that changes from tick to tick: the spotlight
        with the chosen card, each card's moving part (or all of it while it moves), each piece
        of confetti. Kept as few rectangles, since every one of them costs each drawing. */
    struct MotionAreas
    {
        juce::Rectangle<int> spotlight;
        std::array<juce::Rectangle<int>, numCards> cards;
        std::vector<juce::Rectangle<int>> confetti;
    };
    MotionAreas motionAreas() const;
    juce::Rectangle<int> quietMotionArea (int index, const juce::AffineTransform& transform, float s) const;
    juce::Rectangle<float> cabinetArea (int index, float s) const;

    void renderBackdrop();
    void renderStage();
    void paintKeptPictures (juce::Graphics& g, juce::Rectangle<int> wanted, float s);
    static void copyInTiles (juce::Graphics& g, const juce::Image& image);
    bool isResting (int index) const;
    juce::Rectangle<int> rayArea() const;
    /** Pixels that the chosen card covers with its solid ticket, where nothing under it shows. */
    juce::Rectangle<int> chosenSolidArea (float s) const;
    float ticketScale (juce::Rectangle<float> card, float s) const;
    void paintTitles (juce::Graphics& g, float s) const;
    void paintGlow (juce::Graphics& g) const;
    void paintRays (juce::Graphics& g) const;
    juce::AffineTransform cardTransform (int index, float s, bool swaying = true) const;
    juce::AffineTransform chosenCardTransform (float sway, float s) const;
    float swayStep (float s) const;
    /** Whether the card's cabinet may draw its parts that move as a whole from kept pictures. */
    troxa::ui::RigidPartPictures* rigidPartsFor (int index, float s, juce::Graphics& g);
    void paintCard (juce::Graphics& g, int index, float s);
    juce::Rectangle<int> cardReach (int index, const juce::AffineTransform& transform, float s) const;
    void renderCardPicture (CardPicture& picture, int index, const juce::AffineTransform& transform, float s) const;
    void paintCardLayers (juce::Graphics& g, int index, float s, const juce::AffineTransform& transform,
                          troxa::ui::CabinetLayer layer, troxa::ui::RigidPartPictures* rigidParts = nullptr) const;
    /** A picture of part of a card placed on the page, cropped to what it covers. */
    struct PlacedPicture
    {
        juce::Image image;
        juce::Point<int> origin;
        float level = -1.0f;
    };
    bool paintChosenFromPictures (juce::Graphics& g, float s);
    PlacedPicture renderPlaced (int index, float s, const juce::AffineTransform& transform,
                                const std::function<void (juce::Graphics&)>& draw) const;
    void paintCardBack (juce::Graphics& g, int index, float s) const;
    void paintCardFront (juce::Graphics& g, int index, float s) const;
    void paintCardTexts (juce::Graphics& g, int index, float s) const;
    void paintCabinet (juce::Graphics& g, int index, float s, troxa::ui::CabinetLayer layer,
                       troxa::ui::RigidPartPictures* rigidParts = nullptr) const;
    void paintBadge (juce::Graphics& g, juce::Rectangle<float> card, float s) const;
    void paintConfetti (juce::Graphics& g, float s) const;

    TroxaAudioProcessor& audioProcessor;
    juce::ParameterAttachment cabAttachment;
    juce::Image backdrop;
    // The backdrop with the titles and the chosen card's glow: all that lies under the turning
    // rays and changes only with the size or the choice.
    juce::Image stage;
    int stageCab = -1;
    std::array<CardPicture, numCards> cardPictures;
    std::array<troxa::ui::RigidPartPictures, numCards> rigidParts;
    // The chosen card at rest, for each step of its sway: its back (shadow, ticket, outline), its
    // front (name and description), its badge and, while its cabinet stands still at a level that
    // holds, the whole card. The sway moves it by whole steps of well under a pixel.
    struct SwayStepPictures
    {
        // The front apart from its badge, which lies far above it: each cropped to what it covers.
        PlacedPicture back, front, badge, whole;
    };
    std::map<int, SwayStepPictures> swayPictures;
    int swayPicturesCab = -1, swayPicturesWidth = 0;
    // The stage with the resting cards' pictures on it, and which cards those are (a bit each).
    juce::Image restingStage;
    int restingCards = -1;
    // The page as last marked for repainting: where things moved on it, each card's placement
    // and the page size; a tick repaints these areas and its own.
    /** Which kept whole picture shows the chosen card: its step of sway, the card and its level. */
    struct StillChosen
    {
        int swayStep = 0, card = 0;
        float level = 0.0f;
        bool operator== (const StillChosen& other) const
        {
            return swayStep == other.swayStep && card == other.card && level == other.level;
        }
    };
    struct ShownMotion
    {
        MotionAreas areas;
        std::array<juce::AffineTransform, numCards> placements;
        juce::Rectangle<int> bounds;
        // The chosen card as one kept picture, if so.
        std::optional<StillChosen> stillChosen;
        bool valid = false;
    };
    /** The chosen card's kept whole picture that paint copies; nothing while the card is drawn
        otherwise (it moves, is hovered, or the display scales the page). */
    std::optional<StillChosen> stillChosenPicture() const;
    int chosenSwayStepIndex (float s) const;
    ShownMotion shown;
    std::vector<Confetti> confetti;
    std::array<float, numCards> cardTilt {};
    std::array<float, numCards> cardHighlight {};
    int selectedCab = 0;
    int hoveredCard = -1;
    float pageTime = 0.0f;
    float smoothedLevel = 0.0f;
    // The level before the last tick: a chosen cabinet whose level moved draws stroke by stroke.
    float previousLevel = 0.0f;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabPage)
};
