#include "ui/RigidPartPictures.h"

#include "ui/CabPainter.h"

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TROXA_RESAMPLE_SSE2 1
#endif

namespace troxa::ui
{
namespace
{
    // Every part stays within the cabinet canvas and this margin around it.
    const juce::Rectangle<float> partReach { -24.0f, -24.0f, 348.0f, 268.0f };

    // A draw whose translation lies this close to whole pixels is a copy.
    constexpr float wholePixel = 0.004f;
    // The renderer copies only translations a hair above whole pixels; rounding noise may fall below.
    constexpr float copyNudge = 0.01f;
    constexpr int floorShift = 1024;

    // One premultiplied pixel between four, the weights in 256ths summing to 256.
    juce::uint32 blend (juce::uint32 p00, juce::uint32 p10, juce::uint32 p01, juce::uint32 p11, juce::uint32 fx, juce::uint32 fy)
    {
        const auto w11 = (fx * fy) >> 8;
        const auto w10 = fx - w11;
        const auto w01 = fy - w11;
        const auto w00 = 256 - fx - fy + w11;
        const auto lowPair = ((p00 & 0xff00ffu) * w00 + (p10 & 0xff00ffu) * w10 + (p01 & 0xff00ffu) * w01 + (p11 & 0xff00ffu) * w11) >> 8;
        const auto highPair = ((p00 >> 8) & 0xff00ffu) * w00 + ((p10 >> 8) & 0xff00ffu) * w10
                            + ((p01 >> 8) & 0xff00ffu) * w01 + ((p11 >> 8) & 0xff00ffu) * w11;
        return (lowPair & 0xff00ffu) | (highPair & 0xff00ff00u);
    }

    // The same as blend, for two pairs of neighbouring pixels in memory.
    juce::uint32 blendPairs (const juce::uint32* top, const juce::uint32* below, juce::uint32 fx, juce::uint32 fy)
    {
#if TROXA_RESAMPLE_SSE2
        // Each channel in a 16-bit lane: across first, then down, each weighted in 256ths.
        const auto zero = _mm_setzero_si128();
        const auto across = _mm_set_epi16 ((short) fx, (short) fx, (short) fx, (short) fx, (short) (256 - fx),
                                           (short) (256 - fx), (short) (256 - fx), (short) (256 - fx));
        const auto mix = [&] (const juce::uint32* pair)
        {
            const auto lanes = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (pair)), zero);
            const auto weighted = _mm_mullo_epi16 (lanes, across);
            return _mm_srli_epi16 (_mm_add_epi16 (weighted, _mm_srli_si128 (weighted, 8)), 8);
        };
        const auto upper = _mm_mullo_epi16 (mix (top), _mm_set1_epi16 ((short) (256 - fy)));
        const auto lower = _mm_mullo_epi16 (mix (below), _mm_set1_epi16 ((short) fy));
        const auto result = _mm_srli_epi16 (_mm_add_epi16 (upper, lower), 8);
        return (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (result, zero));
#else
        return blend (top[0], top[1], below[0], below[1], fx, fy);
#endif
    }

    // Fills the destination (cleared, ARGB) with the source seen through sourceFromDest, which maps
    // a destination pixel's centre to a source position; bilinear between the source pixels.
    void resample (const juce::Image& source, juce::Image& dest, const juce::AffineTransform& sourceFromDest)
    {
        const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (dest, juce::Image::BitmapData::readWrite);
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
        const auto stepX = (juce::int64) std::llround (sourceFromDest.mat00 * one);
        const auto stepY = (juce::int64) std::llround (sourceFromDest.mat10 * one);
        const int lastX = from.width - 1, lastY = from.height - 1;

        for (int y = 0; y < to.height; ++y)
        {
            auto* row = reinterpret_cast<juce::uint32*> (to.getLinePointer (y));
            auto sx = (juce::int64) std::llround ((sourceFromDest.mat00 * 0.5 + sourceFromDest.mat01 * (y + 0.5) + sourceFromDest.mat02 - 0.5) * one) + shift;
            auto sy = (juce::int64) std::llround ((sourceFromDest.mat10 * 0.5 + sourceFromDest.mat11 * (y + 0.5) + sourceFromDest.mat12 - 0.5) * one) + shift;
            for (int x = 0; x < to.width; ++x, sx += stepX, sy += stepY)
            {
                const int ix = (int) (sx >> 16) - floorShift, iy = (int) (sy >> 16) - floorShift;
                const auto fx = (juce::uint32) ((sx >> 8) & 255), fy = (juce::uint32) ((sy >> 8) & 255);
                if (ix >= 0 && iy >= 0 && ix < lastX && iy < lastY)
                {
                    const auto* top = reinterpret_cast<const juce::uint32*> (from.getLinePointer (iy)) + ix;
                    const auto* below = reinterpret_cast<const juce::uint32*> (from.getLinePointer (iy + 1)) + ix;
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

void RigidPartPictures::setPlacement (const juce::AffineTransform& resting, const juce::AffineTransform& now)
{
    placementResting = resting;
    placementNow = now;
}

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
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

void RigidPartPictures::clear()
{
    for (auto& picture : pictures)
        picture = {};
}

std::optional<int> RigidPartPictures::draw (CabPainter& painter, int partId, const juce::AffineTransform& pose,
                                            const juce::AffineTransform& motion, int startSeed, float level,
                                            const std::function<void (CabPainter&)>& drawPart)
{
    if (partId < 0 || partId >= maxParts)
        return std::nullopt;

    auto& picture = pictures[(size_t) partId];
    const auto rest = pose.followedBy (painter.transform).followedBy (placementResting);
    if (! picture.rendered || picture.rest != rest || picture.level != level)
    {
        render (picture, painter, pose, startSeed, level, drawPart);
        picture.rest = rest;
        picture.rendered = true;
    }
    if (! picture.image.isValid())
        return picture.seedAfter;

    // Picture pixels to the device where the part rests, back to the canvas, through the part's
    // pose and motion and the painter to the target, and on to the device where the card is now.
    const auto toDevice = juce::AffineTransform::translation (picture.origin.toFloat())
                              .followedBy (rest.inverted())
                              .followedBy (pose)
                              .followedBy (motion)
                              .followedBy (painter.transform)
                              .followedBy (placementNow);
    drawMoved (*painter.g, picture, toDevice);
    return picture.seedAfter;
}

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

    const auto region = moved.getClippedImage (area.withPosition (0, 0));
    auto target = region;
    resample (picture.image, target, juce::AffineTransform::translation (area.getPosition().toFloat()).followedBy (toDevice.inverted()));
    copyAt (region, area.getPosition());
}

void RigidPartPictures::render (Picture& picture, const CabPainter& painter, const juce::AffineTransform& pose,
                                int startSeed, float level, const std::function<void (CabPainter&)>& drawPart) const
{
    const auto onDevice = pose.followedBy (painter.transform).followedBy (placementResting);
    const auto area = partReach.transformedBy (onDevice).getSmallestIntegerContainer().expanded (2);

    picture.level = level;
    juce::Image whole (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    {
        juce::Graphics g (whole);
        g.setOrigin (-area.getPosition());
        g.addTransform (placementResting);
        auto part = painter.derived (pose, startSeed);
        part.g = &g;
        part.rigidParts = nullptr;
        drawPart (part);
        picture.seedAfter = part.seed;
    }

    // Moving a picture costs by its size: keep only what the part covers.
    const auto used = opaqueBounds (whole).expanded (1).getIntersection (whole.getBounds());
    picture.origin = area.getPosition() + used.getPosition();
    picture.image = used.isEmpty() ? juce::Image() : whole.getClippedImage (used).createCopy();
}

} // namespace troxa::ui
