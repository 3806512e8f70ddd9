/*
 * Compares rendered pictures with references for UI tests. comparePictures and differencePicture
 * both walk the two images through eachDifference, which gives each pixel's largest absolute
 * difference over red, green, blue and alpha. A pixel counts as differing only when that
 * difference exceeds the tolerance. comparePictures summarises the count, the bounds and the named
 * areas, and describe turns that summary into a message. differencePicture draws a visual map, and
 * savePicture writes a PNG, dropping alpha when every pixel is opaque.
 */
#include "support/ReferencePicture.h"

namespace troxa::test
{
namespace
{
int channelDifference (juce::PixelARGB a, juce::PixelARGB b)
{
    // For example, (10,200,30,255) against (12,190,30,255) gives 10, from the green channel.
    return juce::jmax (juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen())),
                       juce::jmax (std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha())));
}

// Walks the pixels of two pictures of one size, giving the largest channel difference of each.
template <typename Visit>
void eachDifference (const juce::Image& reference, const juce::Image& rendered, Visit&& visit)
{
    // The loop bounds come from the reference, so rendered must be at least as large.
    const juce::Image::BitmapData a (reference, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (rendered, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            visit (x, y, channelDifference (a.getPixelColour (x, y).getPixelARGB(), b.getPixelColour (x, y).getPixelARGB()));
}

bool isOpaque (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0xff)
                return false;
    return true;
}

// The same pixels without the alpha channel, copied one by one (a PNG a quarter smaller).
juce::Image withoutAlpha (const juce::Image& image)
{
    // The copy is not cleared because every pixel is written below.
    juce::Image copy (juce::Image::RGB, image.getWidth(), image.getHeight(), false);
    const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (copy, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            out.setPixelColour (x, y, in.getPixelColour (x, y));
    return copy;
}
} // namespace

juce::String PictureDifference::describe() const
{
    juce::String text;
    // A rectangle's right and bottom edges are exclusive, hence the - 1 that prints inclusive
    // ranges; a single differing pixel at (3,4) prints x 3..3, y 4..4.
    text << differingPixels << " pixels differ (largest channel difference " << largestChannelDifference
         << "), within x " << bounds.getX() << ".." << bounds.getRight() - 1 << ", y " << bounds.getY() << ".."
         << bounds.getBottom() - 1 << ":";
    for (const auto& [name, count] : byArea)
        text << " " << name << " " << count << ";";
    return text;
}

PictureDifference comparePictures (const juce::Image& reference, const juce::Image& rendered, int channelTolerance,
                                   const std::vector<NamedArea>& areas)
{
    jassert (reference.getBounds() == rendered.getBounds());
    PictureDifference result;
    // There is one counter per area, plus a final slot for pixels in none of them.
    std::vector<int> counts (areas.size() + 1, 0);
    eachDifference (reference, rendered, [&] (int x, int y, int difference) {
        // The largest difference is tracked over every pixel, including those within tolerance.
        result.largestChannelDifference = juce::jmax (result.largestChannelDifference, difference);
        if (difference <= channelTolerance)
            return;
        const juce::Rectangle<int> pixel (x, y, 1, 1);
        // The post-increment counts this pixel. The first differing pixel starts the bounds, and
        // later ones grow them by union.
        result.bounds = result.differingPixels++ == 0 ? pixel : result.bounds.getUnion (pixel);
        size_t area = 0;
        // The first area holding the pixel wins; when none does, area ends at areas.size(), which
        // is the slot for elsewhere.
        while (area < areas.size() && ! areas[area].area.contains (x, y))
            ++area;
        ++counts[area];
    });
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0)
            result.byArea.emplace_back (i < areas.size() ? areas[i].name : juce::String ("elsewhere"), counts[i]);
    return result;
}

juce::Image differencePicture (const juce::Image& reference, const juce::Image& rendered, int channelTolerance)
{
    juce::Image picture (juce::Image::RGB, reference.getWidth(), reference.getHeight(), true);
    juce::Rectangle<int> bounds;
    {
        juce::Image::BitmapData out (picture, juce::Image::BitmapData::writeOnly);
        const juce::Image::BitmapData in (reference, juce::Image::BitmapData::readOnly);
        eachDifference (reference, rendered, [&] (int x, int y, int difference) {
            if (difference > channelTolerance)
            {
                // Differences from 0 to 128 map from orange to red; 64 gives the halfway colour,
                // and 128 or more gives full red.
                const auto share = juce::jlimit (0.0f, 1.0f, (float) difference / 128.0f);
                out.setPixelColour (x, y, juce::Colour (0xffff9a00).interpolatedWith (juce::Colour (0xffff0000), share));
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = bounds.isEmpty() ? pixel : bounds.getUnion (pixel);
                return;
            }
            // Matching pixels show the reference's brightness at 35 %, so the marks stand out.
            const auto grey = (juce::uint8) (0.35f * 255.0f * in.getPixelColour (x, y).getPerceivedBrightness());
            out.setPixelColour (x, y, juce::Colour (grey, grey, grey));
        });
    }
    if (! bounds.isEmpty())
    {
        juce::Graphics g (picture);
        g.setColour (juce::Colour (0xff00e0ff));
        // The outline lies 2 pixels outside the bounding box so that it does not cover the marked
        // pixels.
        g.drawRect (bounds.expanded (2), 1);
    }
    return picture;
}

bool savePicture (const juce::Image& image, const juce::File& file)
{
    // The file is deleted first because a JUCE FileOutputStream on an existing file writes at its
    // end.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! stream.openedOk())
        return false;
    const auto written = isOpaque (image) ? withoutAlpha (image) : image;
    return juce::PNGImageFormat().writeImageToStream (written, stream);
}
} // namespace troxa::test
