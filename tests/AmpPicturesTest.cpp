// The amp page's pictures, the knobs, the balloons and the tab icons, checked on the bytes
// compiled into the app and decoded by JUCE's own decoders: sizes and formats, the relations
// between the head variants, and that each feature lies where the code puts its hit area.

#include "BinaryData.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

struct Resource
{
    const char* name;
    const char* data;
    int size;
    int width;
    int height;
    bool png;
};

const std::vector<Resource>& ampResources()
{
    static const std::vector<Resource> list {
        { "head_on", BinaryData::head_on_jpg, BinaryData::head_on_jpgSize, 2400, 1600, false },
        { "head_standby", BinaryData::head_standby_jpg, BinaryData::head_standby_jpgSize, 2400, 1600, false },
        { "mouth_lit", BinaryData::mouth_lit_png, BinaryData::mouth_lit_pngSize, 1211, 258, true },
        { "dial_red", BinaryData::dial_red_png, BinaryData::dial_red_pngSize, 320, 320, true },
        { "dial_blue", BinaryData::dial_blue_png, BinaryData::dial_blue_pngSize, 320, 320, true },
        { "dial_yellow", BinaryData::dial_yellow_png, BinaryData::dial_yellow_pngSize, 320, 320, true },
        { "dial_green", BinaryData::dial_green_png, BinaryData::dial_green_pngSize, 320, 320, true },
        { "balloon_red", BinaryData::balloon_red_png, BinaryData::balloon_red_pngSize, 214, 360, true },
        { "balloon_green", BinaryData::balloon_green_png, BinaryData::balloon_green_pngSize, 219, 360, true },
        { "balloon_tnt", BinaryData::balloon_tnt_png, BinaryData::balloon_tnt_pngSize, 360, 289, true },
        { "icon_amp", BinaryData::icon_amp_png, BinaryData::icon_amp_pngSize, 360, 244, true },
        { "icon_pre", BinaryData::icon_pre_png, BinaryData::icon_pre_pngSize, 360, 338, true },
        { "icon_post", BinaryData::icon_post_png, BinaryData::icon_post_pngSize, 360, 303, true },
    };
    return list;
}

juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

juce::Image headOn()
{
    return decode (BinaryData::head_on_jpg, BinaryData::head_on_jpgSize);
}

juce::Image headStandby()
{
    return decode (BinaryData::head_standby_jpg, BinaryData::head_standby_jpgSize);
}

juce::Image mouthLit()
{
    return decode (BinaryData::mouth_lit_png, BinaryData::mouth_lit_pngSize);
}

float lumaOf (juce::Colour c)
{
    return 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue();
}

int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

juce::Colour pixel (const juce::Image& image, double x, double y)
{
    return image.getPixelAt ((int) std::floor (x), (int) std::floor (y));
}

// Head geometry, in head pixels.
constexpr double noseX = 1201.2, noseY = 748.0, noseRadius = 134.8;
constexpr double eyeX[] = { 975.8, 1425.8 };
constexpr double eyeY = 642.2, eyeRadiusX = 116.0, eyeRadiusY = 121.8;
const juce::Rectangle<double> switchBox { 1976.6, 1015.6, 2125.0 - 1976.6, 1218.8 - 1015.6 };
constexpr double mouthX = 593.75, mouthY = 703.125;

bool insideEllipse (double x, double y, double cx, double cy, double rx, double ry)
{
    const auto u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
}

/** Inside an eye ellipse or the switch box, each grown by the margin. */
bool inSwappedArea (double x, double y, double margin)
{
    for (auto cx : eyeX)
        if (insideEllipse (x, y, cx, eyeY, eyeRadiusX + margin, eyeRadiusY + margin))
            return true;
    return switchBox.expanded (margin).contains (x, y);
}

// --------------------------------------------------------------------------------- formats

TEST (AmpPictures, EveryPictureDecodesAtItsSizeAndFormat)
{
    for (const auto& r : ampResources())
    {
        SCOPED_TRACE (r.name);
        const auto* bytes = reinterpret_cast<const unsigned char*> (r.data);
        if (r.png)
        {
            ASSERT_GT (r.size, 33);
            EXPECT_EQ (0, std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8));
            EXPECT_EQ (8, bytes[24]) << "bit depth";
            EXPECT_EQ (6, bytes[25]) << "colour type RGBA";
            EXPECT_EQ (0, bytes[28]) << "not interlaced";
        }
        else
        {
            ASSERT_GT (r.size, 4);
            EXPECT_EQ (0xff, bytes[0]);
            EXPECT_EQ (0xd8, bytes[1]);
            // baseline: a start-of-frame 0 marker, no progressive one
            bool baseline = false, progressive = false;
            for (int i = 2; i + 1 < r.size; ++i)
                if (bytes[i] == 0xff)
                {
                    baseline = baseline || bytes[i + 1] == 0xc0;
                    progressive = progressive || bytes[i + 1] == 0xc2;
                }
            EXPECT_TRUE (baseline);
            EXPECT_FALSE (progressive);
        }

        const auto image = decode (r.data, r.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (r.width, image.getWidth());
        EXPECT_EQ (r.height, image.getHeight());
        EXPECT_EQ (r.png, image.hasAlphaChannel());
    }
}

TEST (AmpPictures, TransparentPicturesHaveClearCorners)
{
    for (const auto& r : ampResources())
    {
        if (! r.png)
            continue;
        SCOPED_TRACE (r.name);
        const auto image = decode (r.data, r.size);
        for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (r.width - 1, 0),
                             juce::Point<int> (0, r.height - 1), juce::Point<int> (r.width - 1, r.height - 1) })
            EXPECT_EQ (0, image.getPixelAt (corner.x, corner.y).getAlpha()) << corner.toString();
    }
}

// --------------------------------------------------------------------------------- the head

// Both heads are encoded without chroma subsampling, so an 8 x 8 block whose source pixels are
// equal decodes to equal pixels; only blocks touching a swapped area differ. Beyond a margin of
// two blocks the pictures must agree up to a small rounding tolerance.
constexpr double swapMargin = 16.0;
constexpr int swapTolerance = 2;

TEST (AmpPictures, StandbyHeadEqualsAwakeHeadOutsideEyesAndSwitch)
{
    const auto on = headOn();
    const auto standby = headStandby();
    int largest = 0;
    for (int y = 0; y < on.getHeight(); ++y)
        for (int x = 0; x < on.getWidth(); ++x)
            if (! inSwappedArea (x + 0.5, y + 0.5, swapMargin))
                largest = juce::jmax (largest, channelDistance (on.getPixelAt (x, y), standby.getPixelAt (x, y)));
    EXPECT_LE (largest, swapTolerance);
}

TEST (AmpPictures, StandbyHeadClosesBothEyesAndFlipsTheSwitch)
{
    const auto on = headOn();
    const auto standby = headStandby();
    auto changedPixels = [&] (juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += channelDistance (on.getPixelAt (x, y), standby.getPixelAt (x, y)) > 60 ? 1 : 0;
        return count;
    };
    for (auto cx : eyeX)
    {
        // the open eye's dark pupil sits below the centre; the closed eye is light there
        const auto pupil = pixel (on, cx + 8, eyeY + 18), lid = pixel (standby, cx + 8, eyeY + 18);
        EXPECT_LT (lumaOf (pupil), 60.0f);
        EXPECT_GT (lumaOf (lid), 150.0f);
        const auto eyeArea = juce::Rectangle<double> (cx - eyeRadiusX, eyeY - eyeRadiusY, 2 * eyeRadiusX, 2 * eyeRadiusY);
        EXPECT_GT (changedPixels (eyeArea.toNearestInt()), 5000);
    }
    EXPECT_GT (changedPixels (switchBox.toNearestInt()), 1500);
}

TEST (AmpPictures, NoseCentreHasTheNoseColourAndTheSkinAroundItDiffers)
{
    const auto head = headOn();
    const auto centre = pixel (head, noseX, noseY);
    EXPECT_GT (centre.getRed(), 180);
    EXPECT_LT (centre.getGreen(), 110);
    EXPECT_LT (centre.getBlue(), 110);

    // the nose fills its circle ...
    for (int k = 0; k < 8; ++k)
    {
        const auto a = k * pi / 4;
        const auto c = pixel (head, noseX + 0.8 * noseRadius * std::cos (a), noseY + 0.8 * noseRadius * std::sin (a));
        EXPECT_GT (c.getRed(), 120) << k;
        EXPECT_GT (c.getRed(), c.getGreen() + 80) << k;
    }
    // ... and just outside it, left, right and above, lies plain skin
    for (auto a : { pi, 0.0, -pi / 2, -3 * pi / 4, -pi / 4 })
    {
        const auto skin = pixel (head, noseX + (noseRadius + 6) * std::cos (a), noseY + (noseRadius + 6) * std::sin (a));
        EXPECT_GT (lumaOf (skin), 200.0f) << a;
        EXPECT_GT (channelDistance (skin, centre), 100) << a;
    }
}

TEST (AmpPictures, EyesAreOpenWhiteEyesInsideTheirEllipses)
{
    const auto head = headOn();
    for (auto cx : eyeX)
    {
        // white of the eye above the iris, pupil below the centre, skin on the ellipse's edge
        EXPECT_GT (lumaOf (pixel (head, cx, eyeY - 75)), 220.0f);
        EXPECT_LT (lumaOf (pixel (head, cx + 8, eyeY + 18)), 60.0f);
        for (int k = 0; k < 12; ++k)
        {
            const auto a = k * pi / 6;
            const auto edge = pixel (head, cx + eyeRadiusX * std::cos (a), eyeY + eyeRadiusY * std::sin (a));
            EXPECT_GT (lumaOf (edge), 200.0f) << cx << " " << k;
        }
    }
}

/** The ink outline of the head lies just inside the silhouette zone, the lighter background
    just outside it. Each case: a point on the zone's edge and the outward normal there. */
struct EdgeSample
{
    double x, y, nx, ny;
};

std::vector<EdgeSample> zoneEdgeSamples()
{
    std::vector<EdgeSample> samples {
        { 120, 520, -1, 0 },  { 120, 1000, -1, 0 }, { 120, 1200, -1, 0 },   // left side
        { 2286, 520, 1, 0 },  { 2286, 1000, 1, 0 }, { 2286, 1200, 1, 0 },   // right side
        { 300, 336, 0, -1 },  { 1000, 336, 0, -1 }, { 1400, 336, 0, -1 }, { 2100, 336, 0, -1 }, // top
        { 786, 272, 0, -1 },  { 1614, 272, 0, -1 },                         // bracket tops
        { 40, 1314, 0, -1 },  { 2360, 1314, 0, -1 },                        // stage top beside the head
    };
    // the handle: a band 38 wide along the quadratic curve (768, 312), (1200, 48), (1632, 312)
    for (auto t : { 0.25, 0.4, 0.5, 0.6, 0.75 })
    {
        const auto x = (1 - t) * (1 - t) * 768 + 2 * t * (1 - t) * 1200 + t * t * 1632;
        const auto y = (1 - t) * (1 - t) * 312 + 2 * t * (1 - t) * 48 + t * t * 312;
        const auto dx = 2 * (1 - t) * (1200 - 768) + 2 * t * (1632 - 1200);
        const auto dy = 2 * (1 - t) * (48 - 312) + 2 * t * (312 - 48);
        const auto length = std::hypot (dx, dy);
        const auto nx = dy / length, ny = -dx / length; // upward normal
        samples.push_back ({ x + 19 * nx, y + 19 * ny, nx, ny });
        samples.push_back ({ x - 19 * nx, y - 19 * ny, -nx, -ny });
    }
    return samples;
}

// The cabinet ink is near black (luma about 25); the darkest background beside the head is a
// shaded red tent stripe (luma above 80). The thresholds leave room for JPEG ringing at edges.
constexpr double inkDepth = 5.0, backgroundDistance = 10.0;
constexpr float inkLuma = 50.0f, backgroundLuma = 65.0f;

TEST (AmpPictures, HeadFillsItsSilhouetteZoneAndTheBackgroundLiesOutside)
{
    const auto head = headOn();
    for (const auto& s : zoneEdgeSamples())
    {
        const auto inside = pixel (head, s.x - inkDepth * s.nx, s.y - inkDepth * s.ny);
        const auto outside = pixel (head, s.x + backgroundDistance * s.nx, s.y + backgroundDistance * s.ny);
        EXPECT_LT (lumaOf (inside), inkLuma) << s.x << "," << s.y;
        EXPECT_GT (lumaOf (outside), backgroundLuma) << s.x << "," << s.y;
    }
}

TEST (AmpPictures, KnobSocketsAreDarkAndEmptyAndTheLampIsRed)
{
    const auto head = headOn();
    for (auto x : { 588.7, 802.3, 1015.6, 1223.7, 1436.9, 1653.0 })
    {
        // a dark recess under the knob, the same at its centre and half-way out: no knob painted
        const auto centre = pixel (head, x, 1114.3);
        EXPECT_LT (lumaOf (centre), 60.0f) << x;
        for (int k = 0; k < 4; ++k)
        {
            const auto a = k * pi / 2;
            EXPECT_LE (channelDistance (pixel (head, x + 30 * std::cos (a), 1114.3 + 30 * std::sin (a)), centre), 40) << x;
        }
    }
    const auto lamp = pixel (head, 1884, 1128);
    EXPECT_GT (lamp.getRed(), 170);
    EXPECT_GT (lamp.getRed(), lamp.getGreen() + 90);
}

// --------------------------------------------------------------------------------- lit mouth

TEST (AmpPictures, LitMouthIsClearOverTheNoseAndTheEyes)
{
    const auto lit = mouthLit();
    int checked = 0;
    for (int v = 0; v < lit.getHeight(); ++v)
        for (int u = 0; u < lit.getWidth(); ++u)
        {
            const auto x = mouthX + u + 0.5, y = mouthY + v + 0.5;
            const bool inNose = std::hypot (x - noseX, y - noseY) <= noseRadius;
            const bool inEye = insideEllipse (x, y, eyeX[0], eyeY, eyeRadiusX, eyeRadiusY)
                            || insideEllipse (x, y, eyeX[1], eyeY, eyeRadiusX, eyeRadiusY);
            if (inNose || inEye)
            {
                ++checked;
                ASSERT_EQ (0, lit.getPixelAt (u, v).getAlpha()) << u << "," << v;
            }
        }
    EXPECT_GT (checked, 20000);
}

TEST (AmpPictures, LitMouthCoversTheDarkMouthInRegister)
{
    const auto lit = mouthLit();
    const auto head = headOn();
    int opaque = 0, darkBeneath = 0;
    for (int v = 0; v < lit.getHeight(); ++v)
        for (int u = 0; u < lit.getWidth(); ++u)
            if (lit.getPixelAt (u, v).getAlpha() == 255)
            {
                ++opaque;
                const auto beneath = pixel (head, mouthX + u + 0.5, mouthY + v + 0.5);
                darkBeneath += lumaOf (beneath) < 90.0f ? 1 : 0;
            }
    // the grin glows over a wide area, and nearly all of it lies on the dark mouth
    EXPECT_GT (opaque, 60000);
    EXPECT_GT (darkBeneath, opaque * 97 / 100);

    // lit, it is bright where the head's mouth is dark
    const auto glow = lit.getPixelAt ((int) (900 - mouthX), (int) (880 - mouthY));
    EXPECT_EQ (255, glow.getAlpha());
    EXPECT_GT (lumaOf (glow), 150.0f);
    EXPECT_LT (lumaOf (pixel (head, 900, 880)), 60.0f);
}

// --------------------------------------------------------------------------------- knobs

// The rasteriser's antialiasing of the round rim is not exactly the same in every quarter: a
// rim pixel may differ by a few per cent of full alpha from its turned counterpart.
constexpr int dialRimTolerance = 24;

TEST (AmpPictures, EveryDialIsCentredAndRoundAboutItsMiddle)
{
    for (const auto& r : ampResources())
    {
        if (juce::String (r.name).startsWith ("dial_") == false)
            continue;
        SCOPED_TRACE (r.name);
        const auto dial = decode (r.data, r.size);
        ASSERT_TRUE (dial.isValid());

        double weight = 0, sumX = 0, sumY = 0;
        int asymmetry = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 320; ++x)
            {
                const auto a = dial.getPixelAt (x, y).getAlpha();
                weight += a;
                sumX += a * (x + 0.5);
                sumY += a * (y + 0.5);
                // a quarter turn about (160, 160) maps pixel (x, y) onto (319 - y, x)
                asymmetry = juce::jmax (asymmetry, std::abs (a - dial.getPixelAt (319 - y, x).getAlpha()));
            }
        ASSERT_GT (weight, 0.0);
        EXPECT_NEAR (160.0, sumX / weight, 0.5);
        EXPECT_NEAR (160.0, sumY / weight, 0.5);
        EXPECT_LE (asymmetry, dialRimTolerance);

        // body diameter 290 to 320, along both axes
        int across = 0, down = 0;
        for (int i = 0; i < 320; ++i)
        {
            across += dial.getPixelAt (i, 160).getAlpha() > 127 ? 1 : 0;
            down += dial.getPixelAt (160, i).getAlpha() > 127 ? 1 : 0;
        }
        EXPECT_GE (across, 290);
        EXPECT_LE (across, 320);
        EXPECT_EQ (across, down);

        // the pointer is a light mark straight up, not mirrored below
        EXPECT_GT (lumaOf (dial.getPixelAt (160, 60)), 200.0f);
        EXPECT_GT (channelDistance (dial.getPixelAt (160, 60), dial.getPixelAt (160, 260)), 60);
    }
}

// --------------------------------------------------------------------------------- balloons

struct BalloonCase
{
    const char* name;
    const char* data;
    int size;
    double cx, cy, rx, ry;
};

TEST (AmpPictures, BalloonBodiesFillTheirHitEllipses)
{
    const BalloonCase cases[] = {
        { "red", BinaryData::balloon_red_png, BinaryData::balloon_red_pngSize, 107, 108, 107, 108 },
        { "green", BinaryData::balloon_green_png, BinaryData::balloon_green_pngSize, 109.5, 108, 109.5, 108 },
        { "tnt", BinaryData::balloon_tnt_png, BinaryData::balloon_tnt_pngSize, 180, 144.5, 180, 144.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = decode (c.data, c.size);
        ASSERT_TRUE (image.isValid());
        int inside = 0, filled = 0, outsideOpaque = 0;
        for (int y = 0; y < (int) (c.cy + c.ry); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto u = (x + 0.5 - c.cx) / c.rx, v = (y + 0.5 - c.cy) / c.ry;
                const auto d = u * u + v * v;
                const auto alpha = image.getPixelAt (x, y).getAlpha();
                if (d <= 1.0)
                {
                    ++inside;
                    filled += alpha > 127 ? 1 : 0;
                }
                else if (d > 1.1 * 1.1)
                {
                    outsideOpaque += alpha > 0 ? 1 : 0;
                }
            }
        const bool isBalloon = juce::String (c.name) != "tnt";
        // a balloon body is the ellipse itself; the TNT bundle fills most of it
        EXPECT_GT (filled, inside * (isBalloon ? 97 : 80) / 100);
        if (isBalloon)
            EXPECT_EQ (0, outsideOpaque);
    }
}

TEST (AmpPictures, BalloonsHangAStringAndTheFuseBurnsWhereTheSparkIsDrawn)
{
    const std::pair<const char*, int> balloons[] = { { BinaryData::balloon_red_png, BinaryData::balloon_red_pngSize },
                                                     { BinaryData::balloon_green_png, BinaryData::balloon_green_pngSize } };
    for (const auto& [data, size] : balloons)
    {
        const auto image = decode (data, size);
        // every band of rows below the body holds some of the knot or the string
        for (int y = 220; y < 356; y += 8)
        {
            int opaque = 0;
            for (int x = 0; x < image.getWidth(); ++x)
                opaque += image.getPixelAt (x, y).getAlpha() > 127 ? 1 : 0;
            EXPECT_GT (opaque, 0) << y;
            EXPECT_LT (opaque, 40) << y;
        }
    }
    const auto tnt = decode (BinaryData::balloon_tnt_png, BinaryData::balloon_tnt_pngSize);
    EXPECT_EQ (255, tnt.getPixelAt (334, 49).getAlpha());
}
} // namespace
