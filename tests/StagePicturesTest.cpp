// The stage pictures (PRE and POST pages, train, rocket, empty pad, microphone) as compiled in:
// each decodes at its size and format, the cut-out layers match the page they came from, and
// every feature the code places a hit area, lamp or switch over lies where the code expects it.
#include "BinaryData.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

struct Resource
{
    const char* name;
    const char* data;
    int size;
};

const Resource pagePre { "page_pre.jpg", BinaryData::page_pre_jpg, BinaryData::page_pre_jpgSize };
const Resource pagePost { "page_post.jpg", BinaryData::page_post_jpg, BinaryData::page_post_jpgSize };
const Resource train { "train.png", BinaryData::train_png, BinaryData::train_pngSize };
const Resource micOverlay { "mic_overlay.png", BinaryData::mic_overlay_png, BinaryData::mic_overlay_pngSize };
const Resource rocket { "rocket.png", BinaryData::rocket_png, BinaryData::rocket_pngSize };
const Resource rocketGone { "rocket_gone.jpg", BinaryData::rocket_gone_jpg, BinaryData::rocket_gone_jpgSize };

juce::Image decode (const Resource& resource)
{
    return juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
}

/** The page pictures, decoded once for all tests. */
const juce::Image& postPage()
{
    static const juce::Image image = decode (pagePost);
    return image;
}

const juce::Image& prePage()
{
    static const juce::Image image = decode (pagePre);
    return image;
}

struct Rgb
{
    double r, g, b;
};

Rgb rgbAt (const juce::Image& image, double x, double y)
{
    const auto c = image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
    return { (double) c.getRed(), (double) c.getGreen(), (double) c.getBlue() };
}

double distance (Rgb a, Rgb b)
{
    return std::sqrt ((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

Rgb rgbOf (juce::uint32 argb)
{
    const juce::Colour c (argb);
    return { (double) c.getRed(), (double) c.getGreen(), (double) c.getBlue() };
}

Rgb meanOf (const std::vector<Rgb>& colours)
{
    Rgb sum { 0, 0, 0 };
    for (const auto& c : colours)
    {
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
    }
    const auto n = (double) colours.size();
    return { sum.r / n, sum.g / n, sum.b / n };
}

/** Points on a circle about (cx, cy), evenly spaced. */
std::vector<juce::Point<double>> ring (double cx, double cy, double radius, int count)
{
    std::vector<juce::Point<double>> points;
    for (int i = 0; i < count; ++i)
    {
        const double a = 2.0 * pi * i / count;
        points.push_back ({ cx + radius * std::cos (a), cy + radius * std::sin (a) });
    }
    return points;
}

/** The largest channel difference of two colours (0..255). */
int channelError (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

/** How far a picture strays from the POST page over the region it stands for. */
struct Mismatch
{
    double meanError = 0.0; // mean of the largest channel difference, 0..255
    int maxError = 0;
    int compared = 0;
};

/** A cut-out layer against the page crop at (left, top): composited over `under` when given,
    else compared only where the layer is fully opaque. */
Mismatch layerAgainstPage (const juce::Image& layer, const juce::Image* under, int left, int top)
{
    Mismatch m;
    long double sum = 0;
    for (int y = 0; y < layer.getHeight(); ++y)
        for (int x = 0; x < layer.getWidth(); ++x)
        {
            const auto c = layer.getPixelAt (x, y);
            if (under == nullptr && c.getAlpha() != 255)
                continue;
            const auto seen = under == nullptr ? c : under->getPixelAt (x, y).interpolatedWith (c.withAlpha (1.0f), c.getFloatAlpha());
            const int error = channelError (seen, postPage().getPixelAt (left + x, top + y));
            sum += error;
            m.maxError = std::max (m.maxError, error);
            ++m.compared;
        }
    m.meanError = m.compared > 0 ? (double) (sum / m.compared) : 0.0;
    return m;
}

//==============================================================================
struct FormatCase
{
    Resource resource;
    int width, height;
    bool isPng;
    bool transparentCorners;
};

class StagePictureFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (StagePictureFormat, DecodesAtItsSizeAndFormat)
{
    const auto& c = GetParam();
    const auto* bytes = reinterpret_cast<const unsigned char*> (c.resource.data);
    const auto image = decode (c.resource);
    ASSERT_TRUE (image.isValid()) << c.resource.name;
    EXPECT_EQ (image.getWidth(), c.width) << c.resource.name;
    EXPECT_EQ (image.getHeight(), c.height) << c.resource.name;

    if (c.isPng)
    {
        const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        ASSERT_EQ (std::memcmp (bytes, signature, sizeof (signature)), 0) << c.resource.name;
        // IHDR: bit depth 8, colour type 6 (RGBA), no interlacing
        EXPECT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
        EXPECT_EQ (bytes[24], 8) << c.resource.name;
        EXPECT_EQ (bytes[25], 6) << c.resource.name;
        EXPECT_EQ (bytes[28], 0) << c.resource.name;
        EXPECT_TRUE (image.hasAlphaChannel()) << c.resource.name;
    }
    else
    {
        ASSERT_EQ (bytes[0], 0xff);
        ASSERT_EQ (bytes[1], 0xd8);
        // a baseline frame (SOF0), not a progressive one
        bool baseline = false, progressive = false;
        for (int i = 2; i + 1 < c.resource.size; ++i)
        {
            if (bytes[i] != 0xff)
                continue;
            baseline = baseline || bytes[i + 1] == 0xc0;
            progressive = progressive || bytes[i + 1] == 0xc2;
        }
        EXPECT_TRUE (baseline) << c.resource.name;
        EXPECT_FALSE (progressive) << c.resource.name;
        EXPECT_FALSE (image.hasAlphaChannel()) << c.resource.name;
    }

    if (c.transparentCorners)
    {
        const int w = c.width - 1, h = c.height - 1;
        for (auto [x, y] : { std::pair { 0, 0 }, { w, 0 }, { 0, h }, { w, h } })
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << c.resource.name << " corner " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P (AllStagePictures, StagePictureFormat,
                          ::testing::Values (FormatCase { pagePre, 1536, 1024, false, false },
                                             FormatCase { pagePost, 2400, 1600, false, false },
                                             FormatCase { train, 420, 282, true, true },
                                             FormatCase { micOverlay, 280, 280, true, true },
                                             FormatCase { rocket, 190, 265, true, true },
                                             FormatCase { rocketGone, 190, 265, false, false }));

//==============================================================================
// The rocket box R on the POST page.
constexpr int rocketX = 2040, rocketY = 80, rocketW = 190, rocketH = 265;

TEST (StagePictures, RocketOverEmptyPadIsThePagesRocketBox)
{
    const auto rocketImage = decode (rocket);
    const auto padImage = decode (rocketGone);
    const auto aligned = layerAgainstPage (rocketImage, &padImage, rocketX, rocketY);
    // Both sides are quality-90 JPEGs of the same pixels on different block grids: measured
    // mean 1.7, largest 37 (beside the ink outlines). The bounds leave room for re-encoding,
    // and lie far below what a misplaced rocket gives.
    EXPECT_LT (aligned.meanError, 3.0);
    EXPECT_LE (aligned.maxError, 60);

    // The comparison sees a rocket two pixels off its place.
    const auto shifted = layerAgainstPage (rocketImage, &padImage, rocketX + 2, rocketY);
    EXPECT_GT (shifted.meanError, 3.0 * aligned.meanError);
}

TEST (StagePictures, EmptyPadHasNoRocket)
{
    // Where the rocket is opaque, the empty pad shows what lies behind it (table, valance, the
    // pad's top), not the rocket: measured, 76% of those pixels differ clearly; the rest are
    // wood on wood or ink on ink.
    const auto rocketImage = decode (rocket);
    const auto padImage = decode (rocketGone);
    int opaque = 0, differs = 0;
    for (int y = 0; y < rocketH; ++y)
        for (int x = 0; x < rocketW; ++x)
            if (rocketImage.getPixelAt (x, y).getAlpha() == 255)
            {
                ++opaque;
                differs += channelError (rocketImage.getPixelAt (x, y), padImage.getPixelAt (x, y)) > 60 ? 1 : 0;
            }
    ASSERT_GT (opaque, 8000);
    EXPECT_GT ((double) differs / opaque, 0.6);
}

TEST (StagePictures, RocketStandsInItsBodyEllipseOverTheNozzle)
{
    const auto image = decode (rocket);
    int minX = rocketW, maxX = -1, minY = rocketH, maxY = -1;
    for (int y = 0; y < rocketH; ++y)
        for (int x = 0; x < rocketW; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                minX = std::min (minX, x);
                maxX = std::max (maxX, x);
                minY = std::min (minY, y);
                maxY = std::max (maxY, y);
            }
    // body within x 40-160, y 24-246, standing upright on the axis x = 100
    EXPECT_GE (minX, 40);
    EXPECT_LE (maxX, 160);
    EXPECT_GE (minY, 23);
    EXPECT_LE (maxY, 246);
    EXPECT_NEAR ((minX + maxX) / 2.0, 100.0, 1.5);
    EXPECT_EQ (image.getPixelAt (100, 135).getAlpha(), 255);

    // the nozzle exit: 24 wide about (100, 242), where the code's flame starts
    int left = -1, right = -1;
    for (int x = 70; x <= 130; ++x)
        if (image.getPixelAt (x, 240).getAlpha() > 128)
        {
            left = left < 0 ? x : left;
            right = x;
        }
    EXPECT_NEAR ((left + right) / 2.0, 100.0, 1.0);
    EXPECT_NEAR (right - left + 1, 24, 3);
}

//==============================================================================
TEST (StagePictures, MicrophoneOverlayIsThePagesMicrophone)
{
    const auto mic = decode (micOverlay);
    const auto match = layerAgainstPage (mic, nullptr, 540, 600);
    ASSERT_GT (match.compared, 6000);
    // Only the page side is a JPEG; the fine lines of the grille give it the most noise.
    // Measured: mean 4.3, largest 30.
    EXPECT_LT (match.meanError, 7.0);
    EXPECT_LE (match.maxError, 60);

    // The head is near (162, 120) and the rest of the square is clear for the passing train.
    EXPECT_EQ (mic.getPixelAt (162, 120).getAlpha(), 255);
    for (auto [x, y] : { std::pair { 62, 0 }, { 200, 250 }, { 30, 140 }, { 250, 60 }, { 270, 270 } })
        EXPECT_EQ (mic.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

//==============================================================================
struct Medallion
{
    const char* name;
    double cx, cy, r;
};

const Medallion medallions[] = { { "dog", 2017, 495, 58 },  { "cat", 2153, 530, 62 }, { "frog", 2295, 565, 62 },
                                 { "car", 1805, 642, 62 },  { "drum", 1973, 675, 68 }, { "duck", 2127, 713, 68 },
                                 { "music box", 2278, 748, 66 } };

/** Whether a medallion fills its disc: every sample at 0.9 r stands apart from the board that
    every sample at 1.15 r shows. A medallion a few pixels off its centre puts rim samples on
    the board on one side and board samples on the rim on the other. */
bool fillsItsDisc (const juce::Image& page, const Medallion& m, double shiftX, std::string& why)
{
    const auto outside = ring (m.cx + shiftX, m.cy, 1.15 * m.r, 72);
    const auto inside = ring (m.cx + shiftX, m.cy, 0.9 * m.r, 72);
    std::vector<Rgb> board;
    for (auto p : outside)
        board.push_back (rgbAt (page, p.x, p.y));
    const auto boardColour = meanOf (board);
    for (size_t i = 0; i < board.size(); ++i)
        if (distance (board[i], boardColour) > 40.0)
        {
            why = "1.15 r sample " + std::to_string (i) + " is not plain board";
            return false;
        }
    for (size_t i = 0; i < inside.size(); ++i)
        if (distance (rgbAt (page, inside[i].x, inside[i].y), boardColour) < 60.0)
        {
            why = "0.9 r sample " + std::to_string (i) + " shows the board";
            return false;
        }
    return true;
}

TEST (StagePictures, EachMedallionFillsItsDiscOnPlainBoard)
{
    for (const auto& m : medallions)
    {
        std::string why;
        EXPECT_TRUE (fillsItsDisc (postPage(), m, 0.0, why)) << m.name << ": " << why;
        // the same check rejects the disc moved sideways by a fifth of its radius
        EXPECT_FALSE (fillsItsDisc (postPage(), m, 0.2 * m.r, why)) << m.name;
        EXPECT_FALSE (fillsItsDisc (postPage(), m, -0.2 * m.r, why)) << m.name;
    }
}

//==============================================================================
struct Bar
{
    double cx, cy;
    juce::uint32 colour;
};

const Bar bars[] = { { 1705, 780, 0xffe8322b }, { 1798, 805, 0xffff8a3d }, { 1885, 835, 0xffffc93c },
                     { 1975, 855, 0xff3fbf5a }, { 2060, 880, 0xff2ec7d6 }, { 2145, 905, 0xff8b4dff },
                     { 2235, 930, 0xffe8322b } };

/** A page point at (u, v) in a bar's axes (turned +0.27 rad about its centre). */
juce::Point<double> barPoint (const Bar& bar, double u, double v)
{
    const double c = std::cos (0.27), s = std::sin (0.27);
    return { bar.cx + c * u - s * v, bar.cy + s * u + c * v };
}

TEST (StagePictures, MarimbaBarsLieInTheirTurnedBoxes)
{
    for (size_t j = 0; j < std::size (bars); ++j)
    {
        const auto& bar = bars[j];
        const auto colour = rgbOf (bar.colour);
        // the bar's own colour along its length, clear of the highlight stripe and the cord holes
        for (double v = -36; v <= 36; v += 6)
            for (double u : { -6.0, 6.0, 18.0, 30.0 })
            {
                const auto p = barPoint (bar, u, v);
                EXPECT_LT (distance (rgbAt (postPage(), p.x, p.y), colour), 45.0) << "bar " << j + 1 << " at u " << u << " v " << v;
            }
        // no bar paint beyond the box's ends, nor in the gaps at its sides
        for (double u = -30; u <= 30; u += 10)
            for (double v : { -84.0, 84.0 })
            {
                const auto p = barPoint (bar, u, v);
                EXPECT_GT (distance (rgbAt (postPage(), p.x, p.y), colour), 80.0) << "bar " << j + 1 << " at u " << u << " v " << v;
            }
        for (double v = -30; v <= 30; v += 10)
            for (double u : { -48.0, 48.0 })
            {
                const auto p = barPoint (bar, u, v);
                EXPECT_GT (distance (rgbAt (postPage(), p.x, p.y), colour), 80.0) << "bar " << j + 1 << " at u " << u << " v " << v;
            }
    }
}

//==============================================================================
// Lamps and footswitches, where the code draws a lamp and places a round switch.
struct Control
{
    const char* name;
    bool onPostPage;
    double cx, cy;
    double diameter;   // the largest the feature may be
    double bodyX, bodyY; // a plain point of the pedal body nearby
};

const Control lamps[] = { { "fart lamp", false, 412, 744, 34, 300, 744 },
                          { "horn lamp", false, 1121, 744, 34, 1250, 744 },
                          { "train lamp", true, 215, 420, 22, 215, 470 } };

const Control footswitches[] = { { "fart footswitch", false, 412, 831, 132, 250, 831 },
                                 { "horn footswitch", false, 1121, 831, 132, 1260, 831 },
                                 { "train footswitch", true, 223, 816, 96, 100, 816 } };

bool isLampRed (Rgb c)
{
    return c.r > 190 && c.g < 130 && c.b < 130;
}

bool isChrome (Rgb c)
{
    const double hi = std::max ({ c.r, c.g, c.b }), lo = std::min ({ c.r, c.g, c.b });
    return hi > 120 && hi - lo < 45;
}

TEST (StagePictures, LampsAreRedJewelsWithinTheirDiameter)
{
    for (const auto& lamp : lamps)
    {
        const auto& page = lamp.onPostPage ? postPage() : prePage();
        EXPECT_TRUE (isLampRed (rgbAt (page, lamp.cx, lamp.cy))) << lamp.name;
        const auto body = rgbAt (page, lamp.bodyX, lamp.bodyY);
        for (auto p : ring (lamp.cx, lamp.cy, lamp.diameter / 2 + 4, 24))
        {
            const auto c = rgbAt (page, p.x, p.y);
            EXPECT_FALSE (isLampRed (c)) << lamp.name;
            EXPECT_LT (distance (c, body), 45.0) << lamp.name << " at " << p.x << "," << p.y;
        }
    }
}

TEST (StagePictures, FootswitchesAreRoundChromeWithinTheirDiameter)
{
    for (const auto& sw : footswitches)
    {
        const auto& page = sw.onPostPage ? postPage() : prePage();
        EXPECT_TRUE (isChrome (rgbAt (page, sw.cx, sw.cy))) << sw.name;
        for (auto p : ring (sw.cx, sw.cy, 0.2 * sw.diameter, 16))
            EXPECT_TRUE (isChrome (rgbAt (page, p.x, p.y))) << sw.name << " at " << p.x << "," << p.y;
        // Beyond the diameter lies the plain pedal body, except straight above, where the lamp sits.
        const auto body = rgbAt (page, sw.bodyX, sw.bodyY);
        for (auto p : ring (sw.cx, sw.cy, sw.diameter / 2 + 6, 32))
        {
            const bool nearTheLamp = p.y < sw.cy && std::abs (p.x - sw.cx) < 30;
            if (! nearTheLamp)
                EXPECT_LT (distance (rgbAt (page, p.x, p.y), body), 45.0) << sw.name << " at " << p.x << "," << p.y;
        }
    }
}

TEST (StagePictures, KnobSocketsAreDarkUnderTheKnobs)
{
    struct Socket { bool onPostPage; double cx, cy; };
    const Socket sockets[] = { { false, 252, 213 }, { false, 412, 213 }, { false, 572, 213 },
                               { false, 957, 213 }, { false, 1121, 213 }, { false, 1284, 213 },
                               { true, 130, 434 },  { true, 300, 434 } };
    for (const auto& s : sockets)
    {
        const auto& page = s.onPostPage ? postPage() : prePage();
        for (auto p : ring (s.cx, s.cy, 25, 12))
        {
            const auto c = rgbAt (page, p.x, p.y);
            EXPECT_LT (std::max ({ c.r, c.g, c.b }), 80.0) << s.cx << "," << s.cy;
        }
    }
}

//==============================================================================
TEST (StagePictures, PedalBodiesFillTheirRoundedRectangles)
{
    struct Pedal { const char* name; double x, y, w, h; bool (*isBody) (Rgb); };
    const Pedal pedals[] = {
        { "fart", 146, 86, 536, 836, [] (Rgb c) { return c.g > c.r + 40 && c.g > c.b + 40; } },
        { "horn", 851, 86, 540, 836, [] (Rgb c) { return c.b > c.r + 60 && c.b > c.g + 30; } },
    };
    for (const auto& pedal : pedals)
    {
        // along the left and right edges (clear of the cable jacks) and the bottom edge
        std::vector<std::pair<juce::Point<double>, juce::Point<double>>> probes; // inside, outside
        for (double y = 320; y <= 880; y += 40)
        {
            probes.push_back ({ { pedal.x + 10, y }, { pedal.x - 14, y } });
            probes.push_back ({ { pedal.x + pedal.w - 10, y }, { pedal.x + pedal.w + 14, y } });
        }
        for (double x = pedal.x + 60; x <= pedal.x + pedal.w - 60; x += 40)
        {
            probes.push_back ({ { x, pedal.y + 10 }, { x, pedal.y - 14 } });
            probes.push_back ({ { x, pedal.y + pedal.h - 10 }, { x, pedal.y + pedal.h + 14 } });
        }
        for (const auto& [in, out] : probes)
        {
            EXPECT_TRUE (pedal.isBody (rgbAt (prePage(), in.x, in.y))) << pedal.name << " inside at " << in.x << "," << in.y;
            EXPECT_FALSE (pedal.isBody (rgbAt (prePage(), out.x, out.y))) << pedal.name << " outside at " << out.x << "," << out.y;
        }
    }
}

//==============================================================================
TEST (StagePictures, TrainTravelsDownRightWithItsChimneyOnTheSmokePoint)
{
    const auto image = decode (train);
    // the chimney's top: paint at and just below the smoke point, open air just above it
    EXPECT_EQ (image.getPixelAt (340, 113).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (340, 98).getAlpha(), 0);
    for (int x = 330; x <= 350; x += 5)
        EXPECT_EQ (image.getPixelAt (x, 100).getAlpha(), 0) << x;

    // The wheels stand on one line along the travel direction (0.905, 0.426): the paint that
    // reaches lowest in the locomotive's own "down" (-0.426, 0.905) spans all the wheels.
    const double dx = std::cos (0.44), dy = std::sin (0.44);
    std::vector<std::pair<double, double>> paint; // (along travel, along down)
    double mx = 0, my = 0;
    int partial = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = image.getPixelAt (x, y).getAlpha();
            partial += (a > 0 && a < 255) ? 1 : 0;
            if (a < 128)
                continue;
            paint.push_back ({ x * dx + y * dy, -x * dy + y * dx });
            mx += x;
            my += y;
        }
    ASSERT_FALSE (paint.empty());
    const auto n = (double) paint.size();
    EXPECT_NEAR (mx / n, 210.0, 20.0);
    EXPECT_NEAR (my / n, 141.0, 20.0);

    double lowest = -1.0e9;
    for (const auto& [along, down] : paint)
        lowest = std::max (lowest, down);
    double first = 1.0e9, last = -1.0e9;
    for (const auto& [along, down] : paint)
        if (down >= lowest - 3.0)
        {
            first = std::min (first, along);
            last = std::max (last, along);
        }
    EXPECT_GT (last - first, 120.0) << "the wheels do not stand on a line along the travel direction";

    // No baked shadow: the only partly transparent pixels are the antialiased outline.
    EXPECT_LT (partial, (int) (0.05 * n));
}
} // namespace
