/*
 * Caches pictures of cabinet parts that move rigidly, so they need not be redrawn every frame.
 * draw renders a part once into an ARGB image at its resting device placement, trimmed to the
 * pixels it covers, then places that picture each frame by the part's current motion: a
 * whole-pixel shift is a plain copy, anything else is resampled bilinearly, and when the target is
 * not swaying the turn is cut into steps whose resampled images are kept and reused. drawStepped
 * keeps whole renderings per step for parts whose drawing changes with phase. Cached images are
 * rebuilt when the resting mapping or the level changes, and the returned seed lets the caller go
 * on as if the part had been drawn.
 */
#include "ui/RigidPartPictures.h"

#include "ui/CabPainter.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 // Defined on SSE2 targets, which every x64 build is; blendPairs then uses vector code.
 #define TROXA_RESAMPLE_SSE2 1
#endif

namespace troxa::ui
{
namespace
{
    // Every part stays within the cabinet canvas and this margin around it.
    const juce::Rectangle<float> partReach { -24.0f, -24.0f, 348.0f, 268.0f };

    // A turn of a part's phase is drawn in steps that move no corner of its picture by more than
    // this many pixels, kept for at most this many steps and pixels in all.
    constexpr float maxStepTravel = 0.4f;
    // With 256 steps, a 100×100 picture keeps 2.56 million pixels, under the 5 million cap; past
    // either cap no steps are kept.
    constexpr int maxSteps = 256;
    constexpr juce::int64 maxKeptStepPixels = 5000000;
    // How finely a turn is followed to find where the part moves fastest.
    constexpr int turnSamples = 192;

    // A draw whose translation lies this close to whole pixels is a copy.
    constexpr float wholePixel = 0.004f;
    // The renderer copies only translations a hair above whole pixels; rounding noise may fall below.
    constexpr float copyNudge = 0.01f;
    // Positions are offset by this many whole pixels before shifting, so any position above −1024
    // stays non-negative and the right shift floors it; the offset is taken off again after the
    // shift.
    constexpr int floorShift = 1024;

    // One premultiplied pixel between four, the weights in 256ths summing to 256.
    juce::uint32 blend (juce::uint32 p00, juce::uint32 p10, juce::uint32 p01, juce::uint32 p11, juce::uint32 fx, juce::uint32 fy)
    {
        // The four weights sum to exactly 256: for fx 64 and fy 128 they are 32, 32, 96 and 96.
        const auto w11 = (fx * fy) >> 8;
        const auto w10 = fx - w11;
        const auto w01 = fy - w11;
        const auto w00 = 256 - fx - fy + w11;
        // The masks keep two channels 16 bits apart, so one multiply weights both; a channel times
        // its weight is at most 255·256, which stays inside its 16 bits.
        const auto lowPair = ((p00 & 0xff00ffu) * w00 + (p10 & 0xff00ffu) * w10 + (p01 & 0xff00ffu) * w01 + (p11 & 0xff00ffu) * w11) >> 8;
        const auto highPair = ((p00 >> 8) & 0xff00ffu) * w00 + ((p10 >> 8) & 0xff00ffu) * w10
                            + ((p01 >> 8) & 0xff00ffu) * w01 + ((p11 >> 8) & 0xff00ffu) * w11;
        // The low pair was shifted back down, while the high pair's results already sit in the
        // upper byte of each 16-bit lane.
        return (lowPair & 0xff00ffu) | (highPair & 0xff00ff00u);
    }

    // The same as blend, for two pairs of neighbouring pixels in memory.
    juce::uint32 blendPairs (const juce::uint32* top, const juce::uint32* below, juce::uint32 fx, juce::uint32 fy)
    {
#if TROXA_RESAMPLE_SSE2
        // Each channel in a 16-bit lane: across first, then down, each weighted in 256ths.
        const auto zero = _mm_setzero_si128();
        // _mm_set_epi16 lists lanes from high to low, so the left pixel's four channels get 256 −
        // fx and the right pixel's get fx.
        const auto across = _mm_set_epi16 ((short) fx, (short) fx, (short) fx, (short) fx, (short) (256 - fx),
                                           (short) (256 - fx), (short) (256 - fx), (short) (256 - fx));
        const auto mix = [&] (const juce::uint32* pair)
        {
            // Loads two neighbouring pixels and widens each byte to a 16-bit lane.
            const auto lanes = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (pair)), zero);
            const auto weighted = _mm_mullo_epi16 (lanes, across);
            // Adds the right pixel's weighted lanes onto the left's and divides by 256; the sum is
            // at most 255·256, which fits an unsigned lane.
            return _mm_srli_epi16 (_mm_add_epi16 (weighted, _mm_srli_si128 (weighted, 8)), 8);
        };
        // The same weighting down the column; each row result is at most 255, so times 256 still
        // fits.
        const auto upper = _mm_mullo_epi16 (mix (top), _mm_set1_epi16 ((short) (256 - fy)));
        const auto lower = _mm_mullo_epi16 (mix (below), _mm_set1_epi16 ((short) fy));
        const auto result = _mm_srli_epi16 (_mm_add_epi16 (upper, lower), 8);
        // Saturating to bytes and taking the low 32 bits gives the four channels of one pixel.
        return (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (result, zero));
#else
        return blend (top[0], top[1], below[0], below[1], fx, fy);
#endif
    }

    // Fills the destination (cleared, ARGB) with the source seen through sourceFromDest, which maps
    // a destination pixel's centre to a source position; bilinear between the source pixels.
    void resample (const juce::Image& source, juce::Image& dest, const juce::AffineTransform& sourceFromDest)
    {
        // dest must start cleared: pixels whose neighbours are all transparent, or that lie more
        // than a pixel outside the source, are never written.
        const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (dest, juce::Image::BitmapData::readWrite);
        // Neighbours outside the source read as transparent, so the part's edges fade out.
        const auto pixelAt = [&from] (int x, int y) -> juce::uint32
        {
            if (x < 0 || y < 0 || x >= from.width || y >= from.height)
                return 0;
            return reinterpret_cast<const juce::uint32*> (from.getLinePointer (y))[x];
        };

        // Positions in 1/65536 of a source pixel, measured from the source pixels' centres and
        // shifted so that a right shift floors them.
        constexpr double one = 65536.0;
        constexpr juce::int64 shift = (juce::int64) floorShift << 16;
        // Moving one destination pixel along a row adds the first matrix column to the source
        // position, so the row costs additions only.
        const auto stepX = (juce::int64) std::llround (sourceFromDest.mat00 * one);
        const auto stepY = (juce::int64) std::llround (sourceFromDest.mat10 * one);
        const int lastX = from.width - 1, lastY = from.height - 1;

        for (int y = 0; y < to.height; ++y)
        {
            auto* row = reinterpret_cast<juce::uint32*> (to.getLinePointer (y));
            // Maps the first pixel centre of the row and subtracts half a pixel, so the whole part
            // names the left neighbour and the fraction the weight of the next; under identity
            // pixel (0, 0) gives exactly source (0, 0).
            auto sx = (juce::int64) std::llround ((sourceFromDest.mat00 * 0.5 + sourceFromDest.mat01 * (y + 0.5) + sourceFromDest.mat02 - 0.5) * one) + shift;
            auto sy = (juce::int64) std::llround ((sourceFromDest.mat10 * 0.5 + sourceFromDest.mat11 * (y + 0.5) + sourceFromDest.mat12 - 0.5) * one) + shift;
            for (int x = 0; x < to.width; ++x, sx += stepX, sy += stepY)
            {
                const int ix = (int) (sx >> 16) - floorShift, iy = (int) (sy >> 16) - floorShift;
                // Bits 8 to 15 of the 16.16 position give the fraction as a weight in 256ths.
                const auto fx = (juce::uint32) ((sx >> 8) & 255), fy = (juce::uint32) ((sy >> 8) & 255);
                // Both ix + 1 and iy + 1 are inside here, so the rows can be read directly.
                if (ix >= 0 && iy >= 0 && ix < lastX && iy < lastY)
                {
                    const auto* top = reinterpret_cast<const juce::uint32*> (from.getLinePointer (iy)) + ix;
                    const auto* below = reinterpret_cast<const juce::uint32*> (from.getLinePointer (iy + 1)) + ix;
                    // Leaves fully transparent neighbourhoods at the cleared zero.
                    if ((top[0] | top[1] | below[0] | below[1]) != 0)
                        row[x] = blendPairs (top, below, fx, fy);
                }
                else if (ix >= -1 && iy >= -1 && ix <= lastX && iy <= lastY)
                {
                    row[x] = blend (pixelAt (ix, iy), pixelAt (ix + 1, iy), pixelAt (ix, iy + 1), pixelAt (ix + 1, iy + 1), fx, fy);
                }
            }
        }
    }
} // namespace

// The picture is rendered at the resting placement and shown at the current one; while the two
// differ the target is swaying and no steps are used.
void RigidPartPictures::setPlacement (const juce::AffineTransform& resting, const juce::AffineTransform& now)
{
    placementResting = resting;
    placementNow = now;
}

// Any non-zero premultiplied pixel counts as covered; rows are scanned downwards, so the last row
// with cover is the bottom.
juce::Rectangle<int> RigidPartPictures::opaqueBounds (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int left = data.width, right = -1, top = data.height, bottom = -1;
    for (int y = 0; y < data.height; ++y)
    {
        const auto* row = reinterpret_cast<const juce::uint32*> (data.getLinePointer (y));
        for (int x = 0; x < data.width; ++x)
            if (row[x] != 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = y;
            }
    }
    // With no covered pixel the result is an empty rectangle.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

void RigidPartPictures::clear()
{
    // Resetting every entry makes the next draw of each part render it again.
    for (auto& picture : pictures)
        picture = {};
    for (auto& part : steppedParts)
        part = {};
}

std::optional<PartDrawn> RigidPartPictures::draw (CabPainter& painter, int partId, const juce::AffineTransform& pose,
                                                  const PartMotion& motion, int startSeed, float level,
                                                  const std::function<void (CabPainter&)>& drawPart)
{
    // nullopt leaves the drawing to the caller.
    if (partId < 0 || partId >= maxParts)
        return std::nullopt;

    auto& picture = pictures[(size_t) partId];
    // The part's full mapping to where it rests on the device: any change of pose, painter
    // transform, resting placement or level renders the picture anew.
    const auto rest = pose.followedBy (painter.transform).followedBy (placementResting);
    if (! picture.rendered || picture.rest != rest || picture.level != level)
    {
        render (picture, painter, pose, startSeed, level, drawPart);
        picture.rest = rest;
        picture.rendered = true;
        // Steps from an earlier picture no longer match it.
        picture.steps.clear();
        // A swaying target moves the part by more than its phase, and no step repeats.
        if (placementNow == placementResting)
            keepSteps (picture, painter, pose, motion);
    }
    // The part covered nothing: nothing is drawn, but its seed and motion are still reported.
    if (! picture.image.isValid())
        return PartDrawn { picture.seedAfter, motion.at (motion.phase) };

    // Without kept steps the picture is resampled every frame at the exact phase.
    if (picture.steps.empty() || placementNow != placementResting)
    {
        const auto now = motion.at (motion.phase);
        drawMoved (*painter.g, picture, toDevice (picture, painter, pose, now));
        return PartDrawn { picture.seedAfter, now };
    }

    const auto steps = (int) picture.steps.size();
    const auto turns = (double) motion.phase / juce::MathConstants<double>::twoPi;
    // Rounds the part of a turn to the nearest step and wraps: with 12 steps, 0.875 turn gives
    // 10.5, rounded to 11; 0.99 turn gives 12, wrapped to 0; a negative phase first becomes its
    // positive remainder.
    const auto step = (int) (((std::llround ((turns - std::floor (turns)) * steps)) % steps + steps) % steps);
    // The motion is taken at the step's phase, so what is returned matches what is drawn.
    const auto now = motion.at ((float) (juce::MathConstants<double>::twoPi * step / steps));
    drawStep (*painter.g, picture, step, toDevice (picture, painter, pose, now));
    return PartDrawn { picture.seedAfter, now };
}

int RigidPartPictures::stepsPerTurn (int partId) const
{
    if (partId < 0 || partId >= maxParts)
        return 0;
    return (int) pictures[(size_t) partId].steps.size();
}

juce::AffineTransform RigidPartPictures::toDevice (const Picture& picture, const CabPainter& painter,
                                                   const juce::AffineTransform& pose, const juce::AffineTransform& motion) const
{
    // Picture pixels to the device where the part rests, back to the canvas, through the part's
    // pose and motion and the painter to the target, and on to the device where the card is now.
    return juce::AffineTransform::translation (picture.origin.toFloat())
        .followedBy (picture.rest.inverted())
        .followedBy (pose)
        .followedBy (motion)
        .followedBy (painter.transform)
        .followedBy (placementNow);
}

void RigidPartPictures::keepSteps (Picture& picture, const CabPainter& painter, const juce::AffineTransform& pose,
                                   const PartMotion& motion) const
{
    if (! picture.image.isValid())
        return;

    // The farthest any corner of the picture travels over a small part of the turn, where it moves fastest.
    const auto bounds = picture.image.getBounds().toFloat();
    // The corners of the picture in its own pixels, followed through the turn.
    const juce::Point<float> corners[] = { bounds.getTopLeft(), bounds.getTopRight(), bounds.getBottomLeft(), bounds.getBottomRight() };
    const auto placeAt = [&] (int sample)
    {
        const auto phase = juce::MathConstants<float>::twoPi * (float) sample / (float) turnSamples;
        const auto mapping = toDevice (picture, painter, pose, motion.at (phase));
        std::array<juce::Point<float>, 4> placed;
        for (size_t i = 0; i < placed.size(); ++i)
            placed[i] = corners[i].transformedBy (mapping);
        return placed;
    };
    auto fastest = 0.0f;
    auto previous = placeAt (0);
    // Sample 192 returns to a full turn, so the stretch that wraps back to the start is measured
    // too.
    for (int sample = 1; sample <= turnSamples; ++sample)
    {
        const auto next = placeAt (sample);
        for (size_t i = 0; i < next.size(); ++i)
            fastest = juce::jmax (fastest, next[i].getDistanceFrom (previous[i]));
        previous = next;
    }

    // Steps evenly spread over the turn, as many as its fastest stretch needs.
    const auto steps = juce::jmax (1, (int) std::ceil (fastest * (float) turnSamples / maxStepTravel));
    const auto pixels = (juce::int64) steps * picture.image.getWidth() * picture.image.getHeight();
    // Otherwise steps stays empty and draw resamples every frame.
    if (steps <= maxSteps && pixels <= maxKeptStepPixels)
        picture.steps.resize ((size_t) steps);
}

void RigidPartPictures::drawStep (juce::Graphics& g, Picture& picture, int step, const juce::AffineTransform& toDevice)
{
    const auto shift = juce::Point<float> (toDevice.getTranslationX(), toDevice.getTranslationY());
    // A whole-pixel shift is a plain copy already, so no step image is made for it.
    if (toDevice.isOnlyTranslation() && shift.getDistanceFrom (shift.roundToInt().toFloat()) < wholePixel)
    {
        drawMoved (g, picture, toDevice);
        return;
    }

    auto& kept = picture.steps[(size_t) step];
    if (! kept.image.isValid())
    {
        // The extra pixel gives room for the fringe that bilinear sampling adds.
        const auto area = picture.image.getBounds().toFloat().transformedBy (toDevice).getSmallestIntegerContainer().expanded (1);
        kept.image = juce::Image (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
        kept.origin = area.getPosition();
        // A pixel of the kept image is moved to the device by the area's corner, then carried back
        // into the picture by the inverse mapping.
        resample (picture.image, kept.image, juce::AffineTransform::translation (area.getPosition().toFloat()).followedBy (toDevice.inverted()));
    }

    copyPlaced (g, kept);
}

void RigidPartPictures::copyPlaced (juce::Graphics& g, const Placed& placed) const
{
    if (! placed.image.isValid())
        return;
    juce::Graphics::ScopedSaveState state (g);
    // Back to device pixels, so that the copy lands on whole pixels.
    g.addTransform (placementNow.inverted());
    g.setOpacity (1.0f);
    g.drawImageTransformed (placed.image, juce::AffineTransform::translation ((float) placed.origin.x + copyNudge,
                                                                              (float) placed.origin.y + copyNudge));
}

std::optional<int> RigidPartPictures::drawStepped (CabPainter& painter, int partId, juce::Rectangle<float> reach, float phase,
                                                   float unitsPerRadian, float level, int startSeed,
                                                   const std::function<void (CabPainter&, float)>& drawPart)
{
    // A swaying target moves the part by more than its phase, and no step repeats.
    if (partId < 0 || partId >= maxSteppedParts || placementNow != placementResting)
        return std::nullopt;

    auto& part = steppedParts[(size_t) partId];
    // No pose here: the part is drawn in painter space and its phase goes straight to drawPart.
    const auto rest = painter.transform.followedBy (placementResting);
    // reach is the canvas area the part may cover at any phase, with two pixels of margin.
    const auto area = reach.transformedBy (rest).getSmallestIntegerContainer().expanded (2);
    if (! part.measured || part.rest != rest || part.level != level)
    {
        part.rest = rest;
        part.level = level;
        part.measured = true;
        part.steps.clear();
        // The square root of the determinant's size is the mean linear scale: a uniform scale of 2
        // gives 4, so 2 pixels per unit.
        const auto pixelsPerUnit = std::sqrt (std::abs (rest.getDeterminant()));
        // 2π·unitsPerRadian·pixelsPerUnit is the travel over a turn; 1 unit per radian at scale 2
        // gives 12.57 pixels, over 0.4 is 31.4, so 32 steps.
        const auto steps = juce::jmax (1, (int) std::ceil (juce::MathConstants<float>::twoPi * unitsPerRadian * pixelsPerUnit / maxStepTravel));
        const auto pixels = (juce::int64) steps * area.getWidth() * area.getHeight();
        if (steps <= maxSteps && pixels <= maxKeptStepPixels)
            part.steps.resize ((size_t) steps);
    }
    if (part.steps.empty())
        return std::nullopt;

    const auto steps = (int) part.steps.size();
    const auto turns = (double) phase / juce::MathConstants<double>::twoPi;
    const auto step = (int) (((std::llround ((turns - std::floor (turns)) * steps)) % steps + steps) % steps);
    auto& kept = part.steps[(size_t) step];
    if (! kept.image.isValid())
    {
        juce::Image whole (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
        {
            juce::Graphics g (whole);
            g.setOrigin (-area.getPosition());
            g.addTransform (placementResting);
            // A copy of the painter draws into the step image with no rigidParts pointer and with
            // the seed reset, so every step starts from the same random state.
            auto drawer = painter;
            drawer.g = &g;
            drawer.rigidParts = nullptr;
            drawer.seed = startSeed;
            drawPart (drawer, (float) (juce::MathConstants<double>::twoPi * step / steps));
            // The seed after drawing is kept per part, not per step, and returned for every step.
            part.seedAfter = drawer.seed;
        }
        // Copying a picture costs by its size: keep only what the part covers.
        const auto used = opaqueBounds (whole);
        kept.origin = area.getPosition() + used.getPosition();
        // A step that covers nothing keeps a 1×1 clear image, so it counts as made and is not
        // drawn again.
        kept.image = used.isEmpty() ? juce::Image (juce::Image::ARGB, 1, 1, true) : whole.getClippedImage (used).createCopy();
    }
    copyPlaced (*painter.g, kept);
    return part.seedAfter;
}

int RigidPartPictures::stepsOfStepped (int partId) const
{
    if (partId < 0 || partId >= maxSteppedParts)
        return 0;
    return (int) steppedParts[(size_t) partId].steps.size();
}

// The moved scratch image is reused across calls, replaced only when too small and cleared only
// over the part in use.
void RigidPartPictures::drawMoved (juce::Graphics& g, const Picture& picture, const juce::AffineTransform& toDevice)
{
    juce::Graphics::ScopedSaveState state (g);
    // Back to device pixels, so that a copy lands on whole pixels.
    g.addTransform (placementNow.inverted());
    g.setOpacity (1.0f);

    const auto copyAt = [&g] (const juce::Image& image, juce::Point<int> at)
    {
        g.drawImageTransformed (image, juce::AffineTransform::translation ((float) at.x + copyNudge, (float) at.y + copyNudge));
    };

    const auto shift = juce::Point<float> (toDevice.getTranslationX(), toDevice.getTranslationY());
    const auto whole = shift.roundToInt();
    if (toDevice.isOnlyTranslation() && shift.getDistanceFrom (whole.toFloat()) < wholePixel)
    {
        copyAt (picture.image, whole);
        return;
    }

    const auto area = picture.image.getBounds().toFloat().transformedBy (toDevice).getSmallestIntegerContainer().expanded (1);
    if (! moved.isValid() || moved.getWidth() < area.getWidth() || moved.getHeight() < area.getHeight())
        moved = juce::Image (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    else
        moved.clear (area.withPosition (0, 0));

    // The clipped image shares moved's pixels, so resampling into target fills the region that is
    // then copied.
    const auto region = moved.getClippedImage (area.withPosition (0, 0));
    auto target = region;
    resample (picture.image, target, juce::AffineTransform::translation (area.getPosition().toFloat()).followedBy (toDevice.inverted()));
    copyAt (region, area.getPosition());
}

void RigidPartPictures::render (Picture& picture, const CabPainter& painter, const juce::AffineTransform& pose,
                                int startSeed, float level, const std::function<void (CabPainter&)>& drawPart) const
{
    // Renders where the part rests, the same mapping draw checks to know the picture is current.
    const auto onDevice = pose.followedBy (painter.transform).followedBy (placementResting);
    const auto area = partReach.transformedBy (onDevice).getSmallestIntegerContainer().expanded (2);

    picture.level = level;
    juce::Image whole (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    {
        juce::Graphics g (whole);
        g.setOrigin (-area.getPosition());
        g.addTransform (placementResting);
        // The derived painter starts from the given seed, and its end seed is stored for every
        // later draw.
        auto part = painter.derived (pose, startSeed);
        part.g = &g;
        part.rigidParts = nullptr;
        drawPart (part);
        picture.seedAfter = part.seed;
    }

    // Moving a picture costs by its size: keep only what the part covers.
    const auto used = opaqueBounds (whole).expanded (1).getIntersection (whole.getBounds());
    picture.origin = area.getPosition() + used.getPosition();
    // An empty image marks a part that covered nothing; draw then only reports its seed.
    picture.image = used.isEmpty() ? juce::Image() : whole.getClippedImage (used).createCopy();
}

} // namespace troxa::ui
