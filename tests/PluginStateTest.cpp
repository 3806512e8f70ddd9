/*
 * Tests saving and restoring processor state as a JUCE binary XML block. A round trip must bring
 * back every parameter and the preset name, and the header, terminator and XML layout are checked
 * byte by byte. Foreign, empty, truncated, random and mutated blocks must either change nothing or
 * leave every parameter finite and in range. SavedState gives a seeded source processor and its
 * saved block; Bystander is a target whose recorded state must not move after a rejected block.
 * blockFrom and writeHeader rebuild or damage blocks for these cases.
 */
#include "engine/TroxaAudioProcessor.h"
#include "support/ParameterSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using troxa::test::describeDifferences;
using troxa::test::snapshotParameters;

// The first four bytes of every saved block, compared as a little-endian value.
constexpr uint32_t binaryXmlMagic = 0x21324356;

juce::MemoryBlock stateOf (TroxaAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::MemoryBlock blockFrom (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Overwrites the first 8 bytes with the magic and the stated text length, each little-endian. The
// block must already be at least 8 bytes long.
void writeHeader (juce::MemoryBlock& block, uint32_t statedLength, uint32_t magic = binaryXmlMagic)
{
    const uint32_t header[2] { juce::ByteOrder::swapIfBigEndian (magic),
                               juce::ByteOrder::swapIfBigEndian (statedLength) };
    block.copyFrom (header, 0, sizeof (header));
}

void restore (TroxaAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** A processor set to random values and a preset name, and the block that holds them. */
struct SavedState
{
    explicit SavedState (int seed)
    {
        juce::Random random (seed);
        troxa::test::randomiseParameters (source, random);
        // Non-ASCII UTF-8 bytes plus the seed, so each seed has a different name and the text
        // encoding is exercised.
        source.presetManager.currentPresetName = juce::String::fromUTF8 ("Bl\xc3\xa4ue No. ") + juce::String (seed);
        values = snapshotParameters (source);
        block = stateOf (source);
    }

    std::unique_ptr<juce::XmlElement> xml() const
    {
        // Returns null if the block does not parse as binary XML.
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    TroxaAudioProcessor source;
    troxa::test::ParameterValues values;
    juce::MemoryBlock block;
};

/** A processor whose state must not move, with a record of where it stands. */
struct Bystander
{
    Bystander()
    {
        // A fixed seed, so every Bystander starts from the same values.
        juce::Random random (99);
        troxa::test::randomiseParameters (processor, random);
        processor.presetManager.currentPresetName = "Untouched";
        values = snapshotParameters (processor);
    }

    // Counts as unchanged only if both the parameter snapshot and the preset name match.
    bool unchanged() { return describeDifferences (values, snapshotParameters (processor)).empty()
                              && processor.presetManager.currentPresetName == "Untouched"; }

    TroxaAudioProcessor processor;
    troxa::test::ParameterValues values;
};

bool everyParameterIsLegal (TroxaAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const float v = troxa::test::realValue (processor, ranged->paramID);
        const auto& range = ranged->getNormalisableRange();
        // Reads each parameter in real units and requires it to be finite and inside its range,
        // ends included.
        if (! std::isfinite (v) || v < range.start || v > range.end)
            return false;
    }
    return true;
}

//==============================================================================
TEST (PluginState, RoundTripRestoresEveryParameterAndThePresetName)
{
    for (int seed = 1; seed <= 3; ++seed)
    {
        SavedState saved (seed);
        TroxaAudioProcessor restored;
        // A fresh processor must differ from the saved values; otherwise a matching result after
        // restore would prove nothing.
        ASSERT_NE (describeDifferences (saved.values, snapshotParameters (restored)), "");

        restore (restored, saved.block);
        EXPECT_EQ (describeDifferences (saved.values, snapshotParameters (restored)), "") << seed;
        EXPECT_EQ (restored.presetManager.currentPresetName, saved.source.presetManager.currentPresetName);
    }
}

TEST (PluginState, BlockIsBinaryXmlOfTheTreeAndTheName)
{
    SavedState saved (7);
    const auto* bytes = static_cast<const uint8_t*> (saved.block.getData());
    const auto size = saved.block.getSize();
    // There must be room for the 8-byte header, at least one character of text and the terminator.
    ASSERT_GT (size, 9u);

    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), binaryXmlMagic);
    // The stated length leaves out the 8-byte header and the trailing zero byte, so a 1009-byte
    // block states 1000.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (uint32_t) (size - 9));
    EXPECT_EQ (bytes[size - 1], 0);
    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The XML must be written on one line, with no carriage return or line feed.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = saved.xml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TROXA");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), saved.source.presetManager.currentPresetName);

    troxa::test::ParameterValues written;
    // Rebuilds the ID-to-value map straight from the PARAM elements so it can be compared with the
    // source snapshot.
    for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        written[child->getStringAttribute ("id")] = (float) child->getDoubleAttribute ("value");
    EXPECT_EQ (describeDifferences (saved.values, written), "");
}

TEST (PluginState, RootTagMatchesWithoutRegardToCase)
{
    SavedState saved (11);
    auto xml = saved.xml();
    // A lower-case root tag must still be accepted.
    xml->setTagName ("troxa");

    TroxaAudioProcessor restored;
    restore (restored, blockFrom (*xml));
    EXPECT_EQ (describeDifferences (saved.values, snapshotParameters (restored)), "");
    EXPECT_EQ (restored.presetManager.currentPresetName, saved.source.presetManager.currentPresetName);
}

TEST (PluginState, BlockWithoutPresetNameRestoresDefaultName)
{
    SavedState saved (12);
    auto xml = saved.xml();
    xml->removeAttribute ("presetName");

    Bystander target;
    restore (target.processor, blockFrom (*xml));
    EXPECT_EQ (describeDifferences (saved.values, snapshotParameters (target.processor)), "");
    // The target started as "Untouched", so a missing attribute resets the name to "Default"
    // rather than keeping the old one.
    EXPECT_EQ (target.processor.presetManager.currentPresetName, "Default");
}

TEST (PluginState, ValueThatIsNotANumberFallsBackToTheDefault)
{
    SavedState saved (13);
    auto xml = saved.xml();
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        if (id == "gain")
            child->setAttribute ("value", "nan");
        else if (id == "master")
            child->setAttribute ("value", "-inf");
        else if (id == "compAmount")
            child->setAttribute ("value", "1e300");
    }

    TroxaAudioProcessor restored;
    restore (restored, blockFrom (*xml));

    auto expected = saved.values;
    expected["gain"] = troxa::test::defaultRealValue (restored, "gain");
    expected["master"] = troxa::test::defaultRealValue (restored, "master");
    // A finite but far too large value ends at the range maximum, while NaN and -inf fall back to
    // the default.
    expected["compAmount"] = restored.apvts.getParameter ("compAmount")->getNormalisableRange().end;
    EXPECT_EQ (describeDifferences (expected, snapshotParameters (restored)), "");
}

TEST (PluginState, BlocksOfAnyOtherFormChangeNothing)
{
    SavedState saved (21);
    auto foreign = saved.xml();
    foreign->setTagName ("OTHERPLUGIN");
    const auto foreignBlock = blockFrom (*foreign);

    auto withHeader = [&saved] (uint32_t magic, uint32_t length)
    {
        // Copies the saved block and rewrites only its header.
        juce::MemoryBlock block (saved.block);
        writeHeader (block, length, magic);
        return block;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    const Case cases[] = {
        { "foreign root", foreignBlock },
        { "empty", {} },
        { "header only", juce::MemoryBlock (saved.block.getData(), 8) },
        { "wrong magic", withHeader (binaryXmlMagic + 1, (uint32_t) saved.block.getSize() - 9) },
        { "zero length", withHeader (binaryXmlMagic, 0) },
        { "length with top bit", withHeader (binaryXmlMagic, 0x80000000u | 100u) },
        { "text not UTF-8", [&saved]
          {
              juce::MemoryBlock block (saved.block);
              // 0xff never occurs in valid UTF-8, so the text in the middle of the block is
              // broken.
              block[block.getSize() / 2] = (char) 0xff;
              return block;
          }() },
    };

    for (const auto& c : cases)
    {
        // A new Bystander for each case, so one case cannot affect the next.
        Bystander target;
        restore (target.processor, c.block);
        EXPECT_TRUE (target.unchanged()) << c.what;
    }
}

TEST (PluginState, TruncatedBlocksChangeNothing)
{
    SavedState saved (22);
    Bystander target;

    // Anything short of the full text (the terminator alone may go).
    for (size_t length = 0; length + 1 < saved.block.getSize(); ++length)
    {
        target.processor.setStateInformation (saved.block.getData(), (int) length);
        ASSERT_TRUE (target.unchanged()) << "cut at " << length << " of " << saved.block.getSize();
    }
}

TEST (PluginState, RandomBlocksChangeNothing)
{
    juce::Random random (31);
    Bystander target;

    for (int i = 0; i < 3000; ++i)
    {
        juce::MemoryBlock block ((size_t) random.nextInt (400));
        random.fillBitsRandomly (block.getData(), block.getSize());

        // Every other block has a sound header, so the parser sees the noise too.
        if (i % 2 == 0 && block.getSize() > 9)
            writeHeader (block, (uint32_t) random.nextInt ((int) block.getSize() - 9) + 1);

        restore (target.processor, block);
        ASSERT_TRUE (target.unchanged()) << "block " << i;
    }
}

TEST (PluginState, MutatedBlocksNeverBreakTheParameters)
{
    SavedState saved (41);
    juce::Random random (43);
    TroxaAudioProcessor target;
    // Edits start after the 8-byte header, so only the text is damaged.
    const auto textStart = 8;

    for (int i = 0; i < 3000; ++i)
    {
        juce::MemoryBlock block (saved.block);
        // One to four edits each: overwrite a byte, remove 1 to 8 bytes, or insert the first 1 to
        // 10 characters of a string made of XML-significant characters.
        for (int edits = 1 + random.nextInt (4); edits > 0; --edits)
        {
            const int at = textStart + random.nextInt ((int) block.getSize() - textStart);
            switch (random.nextInt (3))
            {
                case 0: block[at] = (char) random.nextInt (256); break;
                case 1: block.removeSection ((size_t) at, (size_t) random.nextInt (8) + 1); break;
                default: block.insert ("<>\"=/ 9e-.", (size_t) random.nextInt (10) + 1, (size_t) at); break;
            }
        }

        // Mostly with the length fixed up, so the parser reads the whole edited text.
        if (random.nextInt (4) != 0)
            writeHeader (block, (uint32_t) block.getSize() - 9);

        restore (target, block);
        // A mutated block may be partly accepted, so the test requires only that every value is
        // legal, not that nothing changed.
        ASSERT_TRUE (everyParameterIsLegal (target)) << "block " << i;
    }

    // Still in working order afterwards.
    restore (target, saved.block);
    EXPECT_EQ (describeDifferences (saved.values, snapshotParameters (target)), "");
}
} // namespace
