/*
 * Draws and runs the cabinet picking page: a grid of cards on a striped backdrop, with the chosen
 * card swaying under turning spotlight rays, confetti on a pick, and the chosen cabinet moving
 * with the output level. The "cab" parameter and clicks both lead to selectedCab. timerStep
 * advances time, level, highlights and confetti, then repaintMotion repaints only what moved,
 * comparing against the snapshot that rememberShown keeps after every repaint request. On an
 * unscaled target, paint copies kept pictures (backdrop, stage, resting cards and the chosen card
 * per sway step); on a scaled target it draws everything.
 */
#include "editor/CabPage.h"

#include "engine/parameters/ParameterLayout.h"
#include "ui/Cabinets.h"
#include "ui/Look.h"

#include <algorithm>
#include <cmath>

namespace
{
using troxa::ui::Palette;

constexpr float pageDesignWidth = 1200.0f;

// Card grid, design units.
constexpr float cardLeft = 60.0f, cardTop = 150.0f;
constexpr float cardColumnStep = 366.0f, cardRowStep = 262.0f;
constexpr float cardWidth = 342.0f, cardHeight = 244.0f;
constexpr int cardsPerRow = 3;

// Every card leans a little anticlockwise: (r - 0.5) x 0.05 for a fixed set of draws r.
constexpr float tiltDraws[] = { 0.00062707f, 0.00340409f, 0.00618111f, 0.00895813f, 0.01173515f, 0.01451218f };
constexpr float tiltRange = 0.05f;

// These are indexed by cab index in paintCardTexts, alongside the cab names.
const char* const cardDescriptions[] = {
    "Warm, round, proper.",      "Tiny. Tinny. Beany.",       "Six speakers, one tiny car.",
    "It bleats. Meh-eh-eh!",     "Hollow wood, gentle waves.", "The ringmaster's voice.",
};

// The pick.
constexpr int boingTrigger = 16;
constexpr int confettiPerPick = 40;
const juce::Colour confettiColours[] = { Palette::gold, Palette::pink, Palette::cyan,
                                         Palette::red,  Palette::blue, Palette::green };

// Timer step.
constexpr float cabLevelGain = 3.0f;
// These are the fractions of the gap to the target closed on each tick, so the level rises faster
// than it falls. From 0 toward 1 it reaches 0.7 in one tick; from 1 toward 0 it only drops to
// 0.75.
constexpr float levelRise = 0.7f, levelFall = 0.25f;
// A pick's highlight of 1 fades out over ten ticks.
constexpr float highlightFallPerTick = 0.1f;
// Confetti gravity is in design units per second squared and is applied scaled by dt.
constexpr float gravity = 500.0f;

// Backdrop rays.
const juce::Colour rayRed { 0xffb3202a };
const juce::Colour rayCream { 0xfff1dcb6 };
constexpr float rayEyeAbove = 120.0f;
// This is used as an angular frequency: 22 stripes around the full turn from the rays' eye.
constexpr float rayCount = 22.0f;
constexpr float vignetteCentreY = 300.0f;

// Card motion.
constexpr float highlightLift = 6.0f, chosenLift = 6.0f, hoverLift = 4.0f;
constexpr float highlightZoom = 0.05f, chosenZoom = 0.03f;
constexpr float hoverWiggle = 0.02f, hoverWiggleRate = 9.0f;
constexpr float chosenSway = 0.012f, chosenSwayRate = 3.0f;
constexpr float spotlightTurnRate = 0.4f;
constexpr int spotlightRays = 16;
constexpr float spotlightRayHalfWidth = 0.07f;
constexpr float badgeTilt = 0.32f;
// The chosen card's sway is drawn in steps that move no corner by more than this many pixels,
// and in no more steps than this over its whole swing.
constexpr float swayStepPixels = 0.4f;
constexpr float maxSwaySteps = 12.0f;
// Page pictures are copied in square tiles of this many pixels a side.
constexpr int copyTileSize = 96;
// Above this many pixels a card (a very large window) is not kept as pictures.
constexpr int maxKeptCardPixels = 220000;

using troxa::ui::alphaByte;

juce::Rectangle<float> badgeBox (juce::Rectangle<float> card, float s)
{
    // The badge spans from 127 design units left of the card's right edge to 23 past it, 150 wide
    // and 30 high, just below the card's top.
    return { card.getRight() - 52.0f * s - 75.0f * s, card.getY() + 5.0f * s, 150.0f * s, 30.0f * s };
}

bool unscaledTarget (juce::Graphics& g)
{
    // A physical scale of 1 means one page pixel per device pixel, the only case in which kept
    // pictures are copied rather than drawn.
    return g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
}

juce::Rectangle<float> reducedNotBelowZero (juce::Rectangle<float> area, float inset)
{
    // Width and height stop at zero when the inset is more than half a side, so a tiny card still
    // gives a usable rectangle.
    return { area.getX() + inset, area.getY() + inset, juce::jmax (0.0f, area.getWidth() - 2.0f * inset),
             juce::jmax (0.0f, area.getHeight() - 2.0f * inset) };
}
} // namespace

TroxaAudioProcessorEditor::CabPage::CabPage (TroxaAudioProcessor& processor)
    : audioProcessor (processor),
      cabAttachment (*processor.apvts.getParameter ("cab"), [this] (float value) { onCabParameterChange (value); },
                     nullptr)
{
    // The backdrop covers every pixel, so nothing behind the page needs painting.
    setOpaque (true);
    // This reports the parameter's current value straight away through onCabParameterChange, so
    // selectedCab starts in step with it.
    cabAttachment.sendInitialUpdate();
    for (size_t i = 0; i < cardTilt.size(); ++i)
        cardTilt[i] = (tiltDraws[i] - 0.5f) * tiltRange;
}

TroxaAudioProcessorEditor::CabPage::~CabPage() = default;

float TroxaAudioProcessorEditor::CabPage::designScale() const noexcept
{
    // Everything is laid out in 1200-wide design units: a 600-pixel-wide page gives s = 0.5.
    return (float) getWidth() / pageDesignWidth;
}

juce::Rectangle<float> TroxaAudioProcessorEditor::CabPage::cardBounds (int index) const
{
    const auto s = designScale();
    const auto column = (float) (index % cardsPerRow), row = (float) (index / cardsPerRow);
    // Card 4, for example, is column 1, row 1: it sits at (426 s, 412 s) and is 342 s by 244 s.
    return { (column * cardColumnStep + cardLeft) * s, (row * cardRowStep + cardTop) * s, cardWidth * s,
             cardHeight * s };
}

int TroxaAudioProcessorEditor::CabPage::cardAt (juce::Point<float> position) const
{
    // This tests the upright grid slots, not the tilted or lifted drawings. Slots in a row never
    // overlap, since the 366 step is wider than the 342 card.
    for (int i = 0; i < numCards; ++i)
        if (cardBounds (i).contains (position))
            return i;
    return -1;
}

void TroxaAudioProcessorEditor::CabPage::onCabParameterChange (float value)
{
    // The value is rounded and clamped: 2.6 picks card 3, and anything out of range picks the
    // nearest end.
    const auto index = (int) juce::jlimit (0L, (long) numCards - 1, std::lround (value));
    if (index != selectedCab)
    {
        selectedCab = index;
        repaintWhole();
    }
}

void TroxaAudioProcessorEditor::CabPage::selectCab (int index, bool fromUser)
{
    index = juce::jlimit (0, numCards - 1, index);
    // A repeat of the current card from the parameter does nothing; a user's pick of it carries
    // on.
    if (index == selectedCab && ! fromUser)
        return;
    selectedCab = index;

    if (fromUser)
    {
        // A pick of the card already on stage still boings.
        audioProcessor.soundboard.triggers[boingTrigger].fetch_add (1);
        // A highlight of 1 lifts and zooms the card, then fades in timerStep.
        cardHighlight[(size_t) index] = 1.0f;
        throwConfetti (index);
    }
    repaintWhole();
}

void TroxaAudioProcessorEditor::CabPage::throwConfetti (int cardIndex)
{
    // Confetti lives in design units so it keeps its place when the page resizes. The 0.01 floor
    // avoids dividing by zero on a zero-width page.
    const auto centre = cardBounds (cardIndex).getCentre() / juce::jmax (designScale(), 0.01f);
    for (int i = 0; i < confettiPerPick; ++i)
    {
        // Directions are uniform around the circle, with speeds from 150 to 470 design units a
        // second.
        const auto direction = juce::MathConstants<float>::twoPi * random.nextFloat();
        const auto speed = 150.0f + 320.0f * random.nextFloat();
        Confetti piece;
        piece.x = centre.x;
        piece.y = centre.y;
        // Pieces live 0.9 to 1.5 s and spin up to 10 rad/s either way.
        piece.lifetime = 0.9f + 0.6f * random.nextFloat();
        piece.spin = (random.nextFloat() - 0.5f) * 20.0f;
        piece.vx = speed * std::cos (direction);
        piece.vy = speed * std::sin (direction) - 220.0f; // a kick upwards
        // Colours cycle through the list, so each pick spreads them evenly.
        piece.colour = confettiColours[i % (int) std::size (confettiColours)].getARGB();
        confetti.push_back (piece);
    }
}

void TroxaAudioProcessorEditor::CabPage::mouseMove (const juce::MouseEvent& e)
{
    const auto card = cardAt (e.position);
    if (card != hoveredCard)
    {
        hoveredCard = card;
        repaintWhole();
    }
    // The hand cursor shows only over a card slot.
    setMouseCursor (card >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void TroxaAudioProcessorEditor::CabPage::mouseExit (const juce::MouseEvent&)
{
    if (hoveredCard >= 0)
    {
        hoveredCard = -1;
        repaintWhole();
    }
}

void TroxaAudioProcessorEditor::CabPage::mouseDown (const juce::MouseEvent& e)
{
    const auto card = cardAt (e.position);
    if (card < 0)
        return;
    // The attachment reports the new value synchronously, inside the gesture.
    cabAttachment.setValueAsCompleteGesture ((float) card);
    // The attachment has already set selectedCab through onCabParameterChange. fromUser is what
    // gets past the repeat check, so the boing, highlight and confetti still happen.
    selectCab (card, true);
}

void TroxaAudioProcessorEditor::CabPage::timerStep (float cabLevel, bool pageShown)
{
    pageTime += tickSeconds;

    // The level is boosted threefold and capped at 1: a cab level of 0.2 targets 0.6.
    const auto target = juce::jmin (1.0f, cabLevelGain * cabLevel);
    // previousLevel keeps the last tick's value so the painting code can tell whether the level
    // held still.
    previousLevel = smoothedLevel;
    smoothedLevel += (target - smoothedLevel) * (target > smoothedLevel ? levelRise : levelFall);

    for (auto& highlight : cardHighlight)
        highlight = juce::jmax (0.0f, highlight - highlightFallPerTick);

    advanceConfetti (tickSeconds);

    // A hidden page still advances its state, so it resumes in step when shown, but it asks for no
    // repaint.
    if (pageShown)
        repaintMotion();
}

void TroxaAudioProcessorEditor::CabPage::repaintWhole()
{
    repaint();
    // rememberShown follows every whole repaint, so repaintMotion always compares against what was
    // last asked for.
    rememberShown();
}

void TroxaAudioProcessorEditor::CabPage::rememberShown()
{
    const auto s = designScale();
    shown.areas = motionAreas();
    for (int i = 0; i < numCards; ++i)
        shown.placements[(size_t) i] = cardTransform (i, s);
    shown.bounds = getLocalBounds();
    // This records whether the chosen card can be shown as a kept picture, and which one, so
    // repaintMotion can tell when the same picture stays in place.
    shown.stillChosen = stillChosenPicture();
    shown.valid = true;
}

std::optional<TroxaAudioProcessorEditor::CabPage::StillChosen> TroxaAudioProcessorEditor::CabPage::stillChosenPicture() const
{
    // Kept pictures are drawn only where the display maps the page's pixels one to one.
    auto scale = juce::Component::getApproximateScaleFactorForComponent (this) * juce::Desktop::getInstance().getGlobalScaleFactor();
    if (auto* peer = getPeer())
        scale *= (float) peer->getPlatformScaleFactor();
    const auto index = selectedCab;
    // There is no still picture while the display scale is not 1, the chosen card is hovered or
    // highlighted, the level moved this tick, or the cabinet animates at this level.
    if (std::abs (scale - 1.0f) > 1.0e-4f || index == hoveredCard || cardHighlight[(size_t) index] > 0.0f
        || smoothedLevel != previousLevel || ! troxa::ui::cabinetIgnoresTime (index, smoothedLevel))
        return std::nullopt;

    const auto s = designScale();
    const auto stepIndex = chosenSwayStepIndex (s);
    const auto reach = cardReach (index, chosenCardTransform ((float) stepIndex * swayStep (s), s), s);
    // Past this pixel count, keeping the picture costs more memory than drawing it.
    if (reach.getWidth() * reach.getHeight() > maxKeptCardPixels)
        return std::nullopt;
    return StillChosen { stepIndex, index, smoothedLevel };
}

int TroxaAudioProcessorEditor::CabPage::chosenSwayStepIndex (float s) const
{
    // The sway angle is rounded to whole steps. Because a step is at least 0.002 rad and the sway
    // at most 0.012, the index runs from -6 to 6.
    return (int) std::lround (chosenSway * std::sin (chosenSwayRate * pageTime) / swayStep (s));
}

void TroxaAudioProcessorEditor::CabPage::repaintMotion()
{
    // Until the page has been marked whole at its size, what it shows is unknown.
    if (! shown.valid || shown.bounds != getLocalBounds())
    {
        repaintWhole();
        return;
    }

    const auto s = designScale();
    // This copy is taken before rememberShown overwrites the snapshot. Each area is repainted
    // where it was and where it is, so vacated pixels are cleared.
    const auto before = shown;
    rememberShown();
    const auto& now = shown.areas;

    // The chosen card shown as the same kept picture as before covers the spotlight's middle
    // with what it showed: the rays turn only around it.
    juce::RectangleList<int> spotlight (before.areas.spotlight.getUnion (now.spotlight));
    if (shown.stillChosen.has_value() && shown.stillChosen == before.stillChosen)
        spotlight.subtract (chosenSolidArea (s));
    for (const auto& area : spotlight)
        repaint (area);
    for (int i = 0; i < numCards; ++i)
    {
        // The union of old and new areas covers both where the card was and where it is.
        auto area = before.areas.cards[(size_t) i].getUnion (now.cards[(size_t) i]);
        const auto& placedBefore = before.placements[(size_t) i];
        const auto& placedNow = shown.placements[(size_t) i];
        // The chosen card lies within the spotlight's area as it was and as it is.
        if (i != selectedCab && placedNow != placedBefore)
            area = area.getUnion (cardReach (i, placedBefore, s)).getUnion (cardReach (i, placedNow, s));
        if (! area.isEmpty())
            repaint (area);
    }
    // Each piece is repainted both where it was and where it is now.
    for (const auto* pieces : { &before.areas.confetti, &now.confetti })
        for (const auto& piece : *pieces)
            repaint (piece);
}

TroxaAudioProcessorEditor::CabPage::MotionAreas TroxaAudioProcessorEditor::CabPage::motionAreas() const
{
    const auto s = designScale();
    MotionAreas areas;
    for (int i = 0; i < numCards; ++i)
    {
        const auto placement = cardTransform (i, s);
        // A resting card repaints only the part of its cabinet that moves; any other card repaints
        // its whole reach.
        if (isResting (i))
            areas.cards[(size_t) i] = quietMotionArea (i, placement, s);
        else
            areas.cards[(size_t) i] = cardReach (i, placement, s);
    }
    // The spotlight's rays turn, and the chosen card sways over them.
    areas.spotlight = rayArea().getUnion (areas.cards[(size_t) selectedCab]);
    // The chosen card's area is counted in the spotlight instead, so repaintMotion can cut the
    // ticket's solid middle out of both at once.
    areas.cards[(size_t) selectedCab] = {};

    areas.confetti.reserve (confetti.size());
    for (const auto& piece : confetti)
    {
        // The strip turned any way, with its anti-aliased edge.
        const auto reach = std::hypot (4.0f, 2.0f) * s + 2.0f;
        areas.confetti.push_back (juce::Rectangle<float> (piece.x * s - reach, piece.y * s - reach, 2.0f * reach, 2.0f * reach)
                                      .getSmallestIntegerContainer());
    }
    return areas;
}

juce::Rectangle<int> TroxaAudioProcessorEditor::CabPage::quietMotionArea (int index, const juce::AffineTransform& transform,
                                                                         float s) const
{
    const auto bounds = troxa::ui::quietMotionBounds (index);
    // Empty bounds mean nothing of this cabinet moves at rest, so there is nothing to repaint.
    if (bounds.isEmpty())
        return {};
    const auto onPage = troxa::ui::cabinetCanvasTransform (cabinetArea (index, s)).followedBy (transform);
    // The bounds are mapped from the cabinet's canvas to the page through the card's placement,
    // grown by 2 pixels for anti-aliasing, and kept within the card's reach.
    return bounds.transformedBy (onPage).getSmallestIntegerContainer().expanded (2).getIntersection (
        cardReach (index, transform, s));
}

void TroxaAudioProcessorEditor::CabPage::advanceConfetti (float dt)
{
    for (auto& piece : confetti)
    {
        piece.age += dt;
        piece.x += piece.vx * dt;
        piece.y += piece.vy * dt;
        // Each piece moves with the velocity from before the step, then gravity adds to it.
        piece.vy += gravity * dt;
    }
    // One erase-remove pass drops every expired piece.
    confetti.erase (std::remove_if (confetti.begin(), confetti.end(),
                                    [] (const Confetti& piece) { return piece.age >= piece.lifetime; }),
                    confetti.end());
}

//==============================================================================
void TroxaAudioProcessorEditor::CabPage::paint (juce::Graphics& g)
{
    const auto s = designScale();
    // The one-pixel floor keeps the images valid on an empty page, and matches the backdrop's own
    // size so it is not re-rendered on every paint.
    const auto wanted = juce::Rectangle<int> (juce::jmax (getWidth(), 1), juce::jmax (getHeight(), 1));
    // The backdrop is computed pixel by pixel, so it is re-rendered only when the size changes.
    if (! backdrop.isValid() || backdrop.getBounds() != wanted)
        renderBackdrop();

    // The kept pictures are copied pixel for pixel; a scaled target (a high-density display)
    // would resample them, so there everything is drawn.
    if (unscaledTarget (g))
    {
        paintKeptPictures (g, wanted, s);
    }
    else
    {
        g.drawImageAt (backdrop, 0, 0);
        paintTitles (g, s);
        paintGlow (g);
        paintRays (g);
    }

    for (int i = 0; i < numCards; ++i)
        if (i != selectedCab)
            paintCard (g, i, s);
    // The chosen card is painted last so it lies over its neighbours.
    paintCard (g, selectedCab, s);

    paintConfetti (g, s);
}

void TroxaAudioProcessorEditor::CabPage::paintKeptPictures (juce::Graphics& g, juce::Rectangle<int> wanted, float s)
{
    // The stage is the backdrop plus the titles and the chosen card's glow, so it depends on the
    // size and the chosen card. Setting restingCards to -1 forces the resting copy to be rebuilt.
    if (! stage.isValid() || stage.getBounds() != wanted || stageCab != selectedCab)
    {
        renderStage();
        restingCards = -1;
    }

    int resting = 0;
    for (int i = 0; i < numCards; ++i)
    {
        if (! isResting (i))
            continue;
        // resting holds one bit per card.
        resting |= 1 << i;
        auto& picture = cardPictures[(size_t) i];
        const auto transform = cardTransform (i, s);
        // A card's picture is re-rendered when its placement or the page width changed since it
        // was made.
        if (! picture.image.isValid() || picture.transform != transform || picture.pageWidth != getWidth())
        {
            renderCardPicture (picture, i, transform, s);
            restingCards = -1;
        }
    }

    // Outside the turning rays the resting cards lie on the stage: one copy of the whole.
    if (restingCards != resting)
    {
        restingStage = stage.createCopy();
        juce::Graphics layer (restingStage);
        for (int i = 0; i < numCards; ++i)
            if ((resting & (1 << i)) != 0)
                layer.drawImageAt (cardPictures[(size_t) i].image, cardPictures[(size_t) i].origin.x,
                                   cardPictures[(size_t) i].origin.y);
        restingCards = resting;
    }

    const auto rays = rayArea();
    // Nothing under the chosen card's ticket shows: it is drawn over all of it.
    const auto covered = chosenSolidArea (s);
    juce::Graphics::ScopedSaveState outside (g);
    // Both copies below skip the chosen ticket's solid middle, which paintCard covers anyway.
    g.excludeClipRegion (covered);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (rays);
        copyInTiles (g, restingStage);
    }
    // Within them the cards lie over the rays.
    juce::Graphics::ScopedSaveState state (g);
    // Inside the ray area the rays turn on every paint. They are drawn over the plain stage, and
    // the resting cards' pictures are drawn over the rays.
    g.reduceClipRegion (rays);
    copyInTiles (g, stage);
    paintRays (g);
    for (int i = 0; i < numCards; ++i)
        if ((resting & (1 << i)) != 0)
            g.drawImageAt (cardPictures[(size_t) i].image, cardPictures[(size_t) i].origin.x, cardPictures[(size_t) i].origin.y);
}

void TroxaAudioProcessorEditor::CabPage::copyInTiles (juce::Graphics& g, const juce::Image& image)
{
    // The renderer fits an image to the clip over the image's whole area, which for a page-sized
    // picture under a few scattered repainted areas costs more than the copy: copy it tile by
    // tile, only the tiles that are repainted.
    const auto wanted = g.getClipBounds().getIntersection (image.getBounds());
    // A clip 200 pixels wide, for example, is copied in columns of 96, 96 and 8.
    for (int y = wanted.getY(); y < wanted.getBottom(); y += copyTileSize)
        for (int x = wanted.getX(); x < wanted.getRight(); x += copyTileSize)
        {
            const auto tile = juce::Rectangle<int> (x, y, copyTileSize, copyTileSize).getIntersection (wanted);
            // The clip can be a scattered region, so tiles that touch none of it are skipped.
            if (! g.clipRegionIntersects (tile))
                continue;
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (tile);
            g.drawImageAt (image.getClippedImage (tile), tile.getX(), tile.getY());
        }
}

bool TroxaAudioProcessorEditor::CabPage::isResting (int index) const
{
    // A card rests when it is not chosen, not hovered and its highlight has faded.
    return index != selectedCab && index != hoveredCard && cardHighlight[(size_t) index] <= 0.0f;
}

float TroxaAudioProcessorEditor::CabPage::ticketScale (juce::Rectangle<float> card, float s) const
{
    // The ticket's own scale goes with the card's pixel height times s, as the cards were tuned.
    return 0.3f * card.getHeight() * s / 76.0f;
}

juce::Rectangle<int> TroxaAudioProcessorEditor::CabPage::chosenSolidArea (float s) const
{
    const auto card = cardBounds (selectedCab);
    // The drawn sway may be a step of well under a pixel away from the exact one.
    constexpr float margin = 2.0f;
    const auto solid = troxa::ui::ticketSolidArea (card, ticketScale (card, s)).reduced (margin);
    if (solid.isEmpty())
        return {};

    // The largest upright rectangle within the turned one.
    const auto placement = cardTransform (selectedCab, s);
    const auto topLeft = solid.getTopLeft().transformedBy (placement), topRight = solid.getTopRight().transformedBy (placement);
    const auto bottomLeft = solid.getBottomLeft().transformedBy (placement);
    const auto bottomRight = solid.getBottomRight().transformedBy (placement);
    // The inner coordinate of each pair of turned corners bounds a rectangle inside the turned
    // one, for tilts as small as these.
    const auto left = juce::jmax (topLeft.x, bottomLeft.x), right = juce::jmin (topRight.x, bottomRight.x);
    const auto top = juce::jmax (topLeft.y, topRight.y), bottom = juce::jmin (bottomLeft.y, bottomRight.y);
    if (right <= left || bottom <= top)
        return {};
    // The edges are rounded inward, so the rectangle never reaches past the solid area.
    const auto inside = [] (float edge, bool up) { return (int) (up ? std::ceil (edge) : std::floor (edge)); };
    return juce::Rectangle<int>::leftTopRightBottom (inside (left, true), inside (top, true), inside (right, false),
                                                     inside (bottom, false));
}

juce::Rectangle<int> TroxaAudioProcessorEditor::CabPage::rayArea() const
{
    const auto card = cardBounds (selectedCab);
    const auto w = card.getWidth(), h = card.getHeight();
    // The ray area reaches 0.18 of the card's width past each side and 0.2 of its height above and
    // below.
    return { (int) std::lround (card.getX() - 0.18f * w), (int) std::lround (card.getY() - 0.2f * h),
             (int) std::lround (1.36f * w), (int) std::lround (1.4f * h) };
}

void TroxaAudioProcessorEditor::CabPage::renderStage()
{
    stage = backdrop.createCopy();
    stageCab = selectedCab;
    juce::Graphics g (stage);
    paintTitles (g, designScale());
    paintGlow (g);
}

void TroxaAudioProcessorEditor::CabPage::renderBackdrop()
{
    const auto width = (float) getWidth();
    const auto s = designScale();
    // The image is not cleared, because every pixel is written below.
    backdrop = juce::Image (juce::Image::RGB, juce::jmax (getWidth(), 1), juce::jmax (getHeight(), 1), false);

    const juce::Image::BitmapData pixels (backdrop, juce::Image::BitmapData::writeOnly);
    const auto centreX = width / 2.0f;
    const auto eyeDrop = rayEyeAbove * s;
    const auto vignetteY = vignetteCentreY * s;
    const auto vignetteReach = 0.62f * width;
    for (int r = 0; r < pixels.height; ++r)
        for (int c = 0; c < pixels.width; ++c)
        {
            const auto dx = (float) c - centreX;
            // The angle is measured from vertical around an eye 120 design units above the page's
            // top centre, so the stripes fan out from there.
            const auto angle = std::atan2 (dx, (float) r + eyeDrop);
            // The cosine is mapped to 0..1 and the band from 0.35 to 0.65 is stretched to 0..1,
            // which gives stripes with soft but narrow edges. The stripe is capped at 0.85 of the
            // cream.
            const auto stripe = juce::jlimit (0.0f, 1.0f, (0.5f + 0.5f * std::cos (rayCount * angle) - 0.35f) / 0.3f) * 0.85f;
            const auto colour = rayRed.interpolatedWith (rayCream, stripe);
            const auto shimmer = 0.9f + 0.1f * std::cos (2.0f * rayCount * angle + 1.0f);
            const auto distance = std::hypot (dx, (float) r - vignetteY);
            // The vignette is 1.08 at its centre (capped at 1 below) and falls to 0.33 at 0.62 of
            // the width away, never below 0.22.
            const auto vignette = juce::jlimit (0.22f, 1.0f, 1.08f - 0.75f * distance / vignetteReach);

            float hue, saturation, brightness;
            colour.getHSB (hue, saturation, brightness);
            // Only brightness is scaled, which keeps each stripe's hue and saturation.
            brightness = juce::jmin (1.0f, vignette * shimmer * brightness);
            pixels.setPixelColour (c, r, juce::Colour::fromHSV (hue, saturation, brightness, colour.getFloatAlpha()));
        }
}

void TroxaAudioProcessorEditor::CabPage::paintTitles (juce::Graphics& g, float s) const
{
    const auto width = (float) getWidth();
    troxa::ui::drawOutlinedText (g, "PICK A CAB!", { 0.0f, 62.0f * s, width, 66.0f * s },
                                 troxa::ui::titleFont (54.0f * s, 0.04f), Palette::gold, juce::Justification::centred,
                                 7.0f * s);
    troxa::ui::drawOutlinedText (g, "what the amp and the pedals play through", { 0.0f, 118.0f * s, width, 24.0f * s },
                                 troxa::ui::titleFont (16.0f * s, 0.06f), Palette::cream, juce::Justification::centred,
                                 3.0f * s);
}

void TroxaAudioProcessorEditor::CabPage::paintGlow (juce::Graphics& g) const
{
    const auto card = cardBounds (selectedCab);
    const auto centre = card.getCentre();
    const auto w = card.getWidth(), h = card.getHeight();

    // The glow fades from gold at the card's centre to transparent 0.75 of the card's width away.
    g.setGradientFill (juce::ColourGradient (Palette::gold.withAlpha ((juce::uint8) 0xcc), centre,
                                             Palette::gold.withAlpha ((juce::uint8) 0), { centre.x + 0.75f * w, centre.y },
                                             true));
    g.fillRect (juce::Rectangle<float> (card.getX() - 0.2f * w, card.getY() - 0.25f * h, 1.4f * w, 1.5f * h));
}

void TroxaAudioProcessorEditor::CabPage::paintRays (juce::Graphics& g) const
{
    const auto card = cardBounds (selectedCab);
    const auto centre = card.getCentre();
    const auto w = card.getWidth();

    juce::Path rays;
    for (int k = 0; k < spotlightRays; ++k)
    {
        // The 16 rays turn together at 0.4 rad a second, and each is a triangle 0.14 rad wide
        // reaching one card width.
        const auto t = (float) k / (float) spotlightRays * juce::MathConstants<float>::twoPi + spotlightTurnRate * pageTime;
        const auto a = t - spotlightRayHalfWidth, b = t + spotlightRayHalfWidth;
        rays.addTriangle (centre, { centre.x + w * std::cos (a), centre.y + w * std::sin (a) },
                          { centre.x + w * std::cos (b), centre.y + w * std::sin (b) });
    }
    juce::Graphics::ScopedSaveState state (g);
    // Clipping to rayArea keeps the drawing inside the area that repaintMotion repaints for it.
    g.reduceClipRegion (rayArea());
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0x2e));
    g.fillPath (rays);
}

juce::AffineTransform TroxaAudioProcessorEditor::CabPage::cardTransform (int index, float s, bool swaying) const
{
    const auto chosen = index == selectedCab, hovered = index == hoveredCard;
    const auto highlight = cardHighlight[(size_t) index];

    // A chosen, hovered card at full highlight, for example, lifts 6 + 6 + 4 = 16 design units.
    const auto lift = highlightLift * highlight + (chosen ? chosenLift : 0.0f) + (hovered ? hoverLift : 0.0f);
    const auto wiggle = hovered ? hoverWiggle * std::sin (hoverWiggleRate * pageTime) : 0.0f;
    // With swaying false, the chosen card keeps its tilt but drops its sway. rigidPartsFor uses
    // that to keep pictures where the card would lie at rest.
    const auto angle = cardTilt[(size_t) index] + wiggle + (chosen && swaying ? chosenSway * std::sin (chosenSwayRate * pageTime) : 0.0f);
    const auto zoom = 1.0f + highlightZoom * highlight + (chosen ? chosenZoom : 0.0f);

    const auto centre = cardBounds (index).getCentre();
    // Rotation and zoom act about the card's centre in page pixels; the lift is then applied in
    // design units times s.
    return juce::AffineTransform::rotation (angle, centre.x, centre.y)
        .scaled (zoom, zoom, centre.x, centre.y)
        .translated (0.0f, -lift * s);
}

void TroxaAudioProcessorEditor::CabPage::paintCard (juce::Graphics& g, int index, float s)
{
    const auto transform = cardTransform (index, s);
    const auto resting = isResting (index);

    // Nothing of a card reaches past its shadows and badge. The clip keeps every path's
    // rasterising to the card's rows instead of the whole repainted area, and a card outside
    // the repainted area is not drawn at all.
    juce::Graphics::ScopedSaveState clip (g);
    // The clip is saved first, so whatever clip the chosen card's pictures set is undone
    // afterwards.
    if (index == selectedCab && paintChosenFromPictures (g, s))
        return;
    // An empty clip means the card is outside the repainted area and nothing is drawn.
    if (! g.reduceClipRegion (cardReach (index, transform, s)))
        return;

    if (resting && unscaledTarget (g))
    {
        // Its kept picture is already on the page: only what moves on it is drawn.
        if (! troxa::ui::cabinetIgnoresTime (index, 0.0f))
        {
            auto* parts = rigidPartsFor (index, s, g);
            g.addTransform (transform);
            paintCabinet (g, index, s, troxa::ui::CabinetLayer::moving, parts);
        }
        return;
    }

    paintCardLayers (g, index, s, transform, troxa::ui::CabinetLayer::whole, rigidPartsFor (index, s, g));
}

troxa::ui::RigidPartPictures* TroxaAudioProcessorEditor::CabPage::rigidPartsFor (int index, float s, juce::Graphics& g)
{
    // Kept pictures are copied pixel for pixel, which a scaled target would resample. A card at
    // rest keeps them where it lies; the chosen card where it would lie without its sway, which
    // then moves them, while its level holds. A hovered or settling card changes its size and
    // place, and a level that moves on every tick would render them on every tick: strokes there.
    const auto chosen = index == selectedCab;
    // Pictures are kept only for a card that is not hovered, not settling, and, when chosen, whose
    // level held this tick.
    const auto steady = index != hoveredCard && cardHighlight[(size_t) index] <= 0.0f
                     && (! chosen || smoothedLevel == previousLevel);
    if (! unscaledTarget (g) || ! steady)
        return nullptr;
    auto& parts = rigidParts[(size_t) index];
    // This passes where the pictures lie without sway and where the card is now. For any card but
    // the chosen one, the two are the same.
    parts.setPlacement (cardTransform (index, s, ! chosen), cardTransform (index, s));
    return &parts;
}

void TroxaAudioProcessorEditor::CabPage::paintCardLayers (juce::Graphics& g, int index, float s,
                                                          const juce::AffineTransform& transform,
                                                          troxa::ui::CabinetLayer layer,
                                                          troxa::ui::RigidPartPictures* parts) const
{
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (transform);
    paintCardBack (g, index, s);
    paintCabinet (g, index, s, layer, parts);
    paintCardFront (g, index, s);
}

juce::AffineTransform TroxaAudioProcessorEditor::CabPage::chosenCardTransform (float sway, float s) const
{
    const auto centre = cardBounds (selectedCab).getCentre();
    const auto zoom = 1.0f + chosenZoom;
    return juce::AffineTransform::rotation (cardTilt[(size_t) selectedCab] + sway, centre.x, centre.y)
        .scaled (zoom, zoom, centre.x, centre.y)
        .translated (0.0f, -chosenLift * s);
}

float TroxaAudioProcessorEditor::CabPage::swayStep (float s) const
{
    // radius is the farthest corner of the chosen card's reach from its centre, and 0.4 / radius
    // is the turn that moves that corner 0.4 pixel. With a radius of 250, that is 0.0016 rad,
    // which the floor of 2 × 0.012 / 12 = 0.002 overrides.
    const auto reach = cardReach (selectedCab, chosenCardTransform (0.0f, s), s).toFloat();
    const auto centre = cardBounds (selectedCab).getCentre();
    auto radius = 1.0f;
    for (auto corner : { reach.getTopLeft(), reach.getTopRight(), reach.getBottomLeft(), reach.getBottomRight() })
        radius = juce::jmax (radius, corner.getDistanceFrom (centre));
    return juce::jmax (swayStepPixels / radius, 2.0f * chosenSway / maxSwaySteps);
}

bool TroxaAudioProcessorEditor::CabPage::paintChosenFromPictures (juce::Graphics& g, float s)
{
    // Kept pictures are copied pixel for pixel, which a scaled target would resample. A hovered
    // or settling card changes its size and place on every tick.
    const auto index = selectedCab;
    if (! unscaledTarget (g) || index == hoveredCard || cardHighlight[(size_t) index] > 0.0f)
        return false;

    const auto step = swayStep (s);
    const auto stepIndex = chosenSwayStepIndex (s);
    const auto placement = chosenCardTransform ((float) stepIndex * step, s);
    const auto reach = cardReach (index, placement, s);
    // Above the pixel limit, paintCard draws the card directly.
    if (reach.getWidth() * reach.getHeight() > maxKeptCardPixels)
        return false;
    if (! g.reduceClipRegion (reach))
        return true;

    // The per-step pictures belong to one card at one page width, and are dropped when either
    // changes.
    if (swayPicturesCab != index || swayPicturesWidth != getWidth())
    {
        swayPictures.clear();
        swayPicturesCab = index;
        swayPicturesWidth = getWidth();
    }
    // Each sway step keeps its own set of pictures.
    auto& pictures = swayPictures[stepIndex];
    const auto drawPlaced = [&g] (const PlacedPicture& picture)
    {
        if (picture.image.isValid())
            g.drawImageAt (picture.image, picture.origin.x, picture.origin.y);
    };

    // A level that moves on every tick would render the pictures of the cabinet on every tick.
    const auto levelHeld = smoothedLevel == previousLevel;
    if (levelHeld && troxa::ui::cabinetIgnoresTime (index, smoothedLevel))
    {
        // The whole picture is re-rendered only when the level differs from the one it was made
        // at.
        if (pictures.whole.level != smoothedLevel)
        {
            pictures.whole = renderPlaced (index, s, placement, [this, index, s] (juce::Graphics& card)
            {
                paintCardBack (card, index, s);
                paintCabinet (card, index, s, troxa::ui::CabinetLayer::whole);
                paintCardFront (card, index, s);
            });
            pictures.whole.level = smoothedLevel;
        }
        drawPlaced (pictures.whole);
        return true;
    }

    // The back holds what of the cabinet no level moves (the 2x12's box): a playing cabinet draws
    // only the rest on every tick.
    if (! pictures.back.image.isValid())
        pictures.back = renderPlaced (index, s, placement, [this, index, s] (juce::Graphics& card)
        {
            paintCardBack (card, index, s);
            paintCabinet (card, index, s, troxa::ui::CabinetLayer::levelSteady);
        });
    if (! pictures.front.image.isValid())
    {
        pictures.front = renderPlaced (index, s, placement, [this, index, s] (juce::Graphics& card) { paintCardTexts (card, index, s); });
        pictures.badge = renderPlaced (index, s, placement,
                                       [this, index, s] (juce::Graphics& card) { paintBadge (card, cardBounds (index), s); });
    }

    drawPlaced (pictures.back);
    {
        juce::Graphics::ScopedSaveState state (g);
        // Rigid-part pictures are used only while the level holds; a moving level would re-render
        // them on every tick.
        auto* parts = levelHeld ? &rigidParts[(size_t) index] : nullptr;
        if (parts != nullptr)
            parts->setPlacement (placement, placement);
        g.addTransform (placement);
        paintCabinet (g, index, s, troxa::ui::CabinetLayer::levelFollowing, parts);
    }
    drawPlaced (pictures.front);
    drawPlaced (pictures.badge);
    return true;
}

TroxaAudioProcessorEditor::CabPage::PlacedPicture
    TroxaAudioProcessorEditor::CabPage::renderPlaced (int index, float s, const juce::AffineTransform& transform,
                                                      const std::function<void (juce::Graphics&)>& draw) const
{
    const auto area = cardReach (index, transform, s);
    // A transparent image the size of the card's reach, drawn with the page's origin shifted to
    // the reach's corner.
    juce::Image image (juce::Image::ARGB, juce::jmax (area.getWidth(), 1), juce::jmax (area.getHeight(), 1), true);
    {
        juce::Graphics g (image);
        g.setOrigin (-area.getPosition());
        g.addTransform (transform);
        draw (g);
    }
    // Copying a picture costs by its size: keep only what it covers.
    const auto used = troxa::ui::RigidPartPictures::opaqueBounds (image);
    PlacedPicture picture;
    if (! used.isEmpty())
    {
        picture.image = image.getClippedImage (used).createCopy();
        // The origin adds the trimmed offset, so the picture still lands on the same page pixels.
        picture.origin = area.getPosition() + used.getPosition();
    }
    return picture;
}

juce::Rectangle<int> TroxaAudioProcessorEditor::CabPage::cardReach (int index, const juce::AffineTransform& transform,
                                                                   float s) const
{
    // The card with its shadows, its badge when chosen, and a margin for the anti-aliased edges.
    const auto card = cardBounds (index);
    // The shadow's 5 by 7 offset here matches the one in paintCardBack.
    auto reach = card.getUnion (card.translated (5.0f * s, 7.0f * s));
    if (index == selectedCab)
    {
        const auto box = badgeBox (card, s);
        reach = reach.getUnion (box.transformedBy (juce::AffineTransform::rotation (badgeTilt, box.getCentreX(), box.getCentreY())));
    }
    // Grown by a design-scaled margin before the transform and by 2 more pixels after it, so
    // rounding and anti-aliased edges stay inside.
    return reach.expanded (4.0f + 4.0f * s).transformedBy (transform).getSmallestIntegerContainer().expanded (2);
}

void TroxaAudioProcessorEditor::CabPage::renderCardPicture (CardPicture& picture, int index,
                                                            const juce::AffineTransform& transform, float s) const
{
    const auto area = cardReach (index, transform, s);

    picture.origin = area.getPosition();
    picture.transform = transform;
    picture.pageWidth = getWidth();
    // The picture starts transparent, so only the card's own pixels cover the stage when it is
    // copied.
    picture.image = juce::Image (juce::Image::ARGB, juce::jmax (area.getWidth(), 1), juce::jmax (area.getHeight(), 1), true);

    juce::Graphics g (picture.image);
    g.setOrigin (-area.getPosition());
    // What moves of the cabinet is drawn over the copy on every paint; it never reaches the name
    // and the description below it, so the order of the layers does not show.
    paintCardLayers (g, index, s, transform, troxa::ui::CabinetLayer::still);
}

juce::Rectangle<float> TroxaAudioProcessorEditor::CabPage::cabinetArea (int index, float s) const
{
    const auto card = cardBounds (index);
    // The cabinet is inset 16 design units on the sides and top, and leaves 86 at the bottom for
    // the name and description. At s = 1 it is 310 by 158.
    return { card.getX() + 16.0f * s, card.getY() + 16.0f * s, juce::jmax (0.0f, card.getWidth() - 32.0f * s),
             juce::jmax (0.0f, card.getHeight() - 86.0f * s) };
}

void TroxaAudioProcessorEditor::CabPage::paintCabinet (juce::Graphics& g, int index, float s,
                                                       troxa::ui::CabinetLayer layer,
                                                       troxa::ui::RigidPartPictures* parts) const
{
    const auto chosen = index == selectedCab;
    // Each card's animation runs a second apart; only the chosen cabinet hears the sound.
    troxa::ui::drawCabinet (g, index, cabinetArea (index, s), chosen ? smoothedLevel : 0.0f, (float) index + pageTime,
                            layer, parts);
}

void TroxaAudioProcessorEditor::CabPage::paintCardBack (juce::Graphics& g, int index, float s) const
{
    const auto card = cardBounds (index);

    g.setColour (troxa::ui::black.withAlpha ((juce::uint8) 0x59));
    // This is the drop shadow, offset 5 by 7 like the reach in cardReach.
    g.fillRoundedRectangle (card.translated (5.0f * s, 7.0f * s), 18.0f * s);

    troxa::ui::drawTicketPanel (g, card, ticketScale (card, s));

    if (index == selectedCab)
    {
        g.setColour (Palette::gold);
        // The chosen card gets a gold border just inside its edge.
        g.drawRoundedRectangle (reducedNotBelowZero (card, 2.0f * s), 16.0f * s, 5.0f * s);
    }
}

void TroxaAudioProcessorEditor::CabPage::paintCardFront (juce::Graphics& g, int index, float s) const
{
    paintCardTexts (g, index, s);
    if (index == selectedCab)
        paintBadge (g, cardBounds (index), s);
}

void TroxaAudioProcessorEditor::CabPage::paintCardTexts (juce::Graphics& g, int index, float s) const
{
    const auto card = cardBounds (index);
    const auto chosen = index == selectedCab;

    const auto bottom = card.getBottom();
    // Names are indexed by card index, in the same order as cardDescriptions.
    troxa::ui::drawOutlinedText (g, troxa::getCabNames()[index], { card.getX(), bottom - 58.0f * s, card.getWidth(), 30.0f * s },
                                 troxa::ui::titleFont (23.0f * s, 0.04f), chosen ? Palette::red : Palette::darkTeal,
                                 juce::Justification::centred, 0.0f);

    g.setColour (Palette::darkTeal.withAlpha ((juce::uint8) 0xbf));
    g.setFont (troxa::ui::bodyFont (13.0f * s, 0.02f));
    g.drawText (cardDescriptions[index], juce::Rectangle<float> (card.getX(), bottom - 30.0f * s, card.getWidth(), 20.0f * s),
                juce::Justification::centred, true);
}

void TroxaAudioProcessorEditor::CabPage::paintBadge (juce::Graphics& g, juce::Rectangle<float> card, float s) const
{
    // It sticks out past the card's right edge.
    const auto box = badgeBox (card, s);
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (badgeTilt, box.getCentreX(), box.getCentreY()));
    g.setColour (Palette::red);
    g.fillRoundedRectangle (box, 6.0f * s);
    g.setColour (Palette::backdrop);
    g.drawRoundedRectangle (box, 6.0f * s, 2.0f * s);
    g.setColour (Palette::gold);
    g.setFont (troxa::ui::titleFont (15.0f * s, 0.08f));
    g.drawText ("ON STAGE!", box, juce::Justification::centred, true);
}

void TroxaAudioProcessorEditor::CabPage::paintConfetti (juce::Graphics& g, float s) const
{
    juce::Path strip;
    // The strip is 8 by 4 design units times s, the size motionAreas assumes for each piece's
    // repaint square.
    strip.addRectangle (-4.0f * s, -2.0f * s, 8.0f * s, 4.0f * s);
    for (const auto& piece : confetti)
    {
        const auto opacity = juce::jlimit (0.0f, 1.0f, 1.0f - piece.age / piece.lifetime);
        g.setColour (juce::Colour (piece.colour).withAlpha (alphaByte (opacity)));
        // Each piece turns by spin × age about its own centre and is placed at its design position
        // times s.
        g.fillPath (strip, juce::AffineTransform::rotation (piece.spin * piece.age).translated (piece.x * s, piece.y * s));
    }
}
