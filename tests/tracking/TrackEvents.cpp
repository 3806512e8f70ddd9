// Runs the note tracker over WAV files (or over a built-in set of guitar passages) and prints
// every event, one a line: "label sample type voice note bend velocity". Floats are printed in
// hexadecimal, so that two builds' streams can be compared bit for bit. Not a test: the figure
// script (tools/tracker-figures.py) and equivalence checks of refactorings read its output.
// The decision rules named in TROXA_TRACKER_OFF (comma-separated) are switched off; --rules
// lists their names.

#include "engine/tracker/NoteTracker.h"
#include "support/PluckedString.h"
#include "support/TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

namespace
{
constexpr float defaultThresholdDb = -50.0f; // the processor's threshold at the default sensitivity
constexpr int blockSize = 256;
uint64_t rulesOff = 0;

/** The bits of the rules named in a comma-separated list; false for an unknown name. */
bool parseRules (const char* list, uint64_t& bits)
{
    std::stringstream names (list);
    std::string name;
    while (std::getline (names, name, ','))
    {
        if (name.empty())
            continue;
        const auto* begin = std::begin (troxa::trackerRuleNames);
        const auto* end = std::end (troxa::trackerRuleNames);
        const auto* found = std::find (begin, end, name);
        if (found == end)
        {
            std::fprintf (stderr, "no rule named %s\n", name.c_str());
            return false;
        }
        bits |= uint64_t { 1 } << (found - begin);
    }
    return true;
}

void track (const std::string& label, const std::vector<float>& signal, double sampleRate)
{
    juce::ScopedNoDenormals noDenormals;
    troxa::NoteTracker tracker;
    tracker.prepare (sampleRate);
    tracker.thresholdDb = defaultThresholdDb;
    tracker.rulesOff = rulesOff;
    std::vector<troxa::TrackedNoteEvent> events (256);
    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, signal.size() - start);
        const int count = tracker.process (signal.data() + start, n, events.data(), (int) events.size());
        for (int i = 0; i < count; ++i)
        {
            const auto& e = events[(size_t) i];
            std::printf ("%s %lld %d %d %d %a %a\n", label.c_str(), (long long) (start + (size_t) e.sampleOffset),
                         (int) e.type, (int) e.voiceId, (int) e.midiNote, (double) e.bendSemitones, (double) e.velocity);
        }
    }
}

bool trackFile (const char* path)
{
    juce::WavAudioFormat wav;
    auto* stream = new juce::FileInputStream (juce::File (juce::String (path)));
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream, true));
    if (reader == nullptr)
    {
        std::fprintf (stderr, "cannot read %s\n", path);
        return false;
    }
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    std::vector<float> mono ((size_t) buffer.getNumSamples(), 0.0f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            mono[(size_t) i] += buffer.getSample (c, i) / (float) buffer.getNumChannels();
    track (juce::File (juce::String (path)).getFileName().toStdString(), mono, reader->sampleRate);
    return true;
}

troxa::test::Pluck pluck (double start, double note, double duration, float amplitude = 0.4f)
{
    troxa::test::Pluck p;
    p.start = start;
    p.midiNote = note;
    p.duration = duration;
    p.amplitude = amplitude;
    return p;
}

/** Guitar passages of every kind the tracker's tests play, at the rates they use. */
void trackBuiltIn()
{
    using troxa::test::Pluck;
    for (const double rate : { 48000.0, 44100.0, 96000.0, 32000.0 })
    {
        std::vector<Pluck> plucks;
        double t = 0.05;
        for (double note = 40.0; note <= 88.0; note += 5.0, t += 0.35)
            plucks.push_back (pluck (t, note, 0.25));
        auto bent = pluck (t, 55.3, 0.7);
        bent.bendSemitones = 2.0;
        bent.bendStart = 0.2;
        bent.bendEnd = 0.4;
        plucks.push_back (bent);
        t += 0.9;
        for (const auto& chord : { std::vector<double> { 40, 47, 52, 56, 59, 64 }, { 45, 52, 57, 61, 64, 69 },
                                   { 43, 47, 50, 55, 59, 67 }, { 52, 59 }, { 55, 60 }, { 57, 61 } })
        {
            for (auto& p : troxa::test::strum (t, chord, 0.012, 0.8))
                plucks.push_back (p);
            t += 1.0;
        }
        for (int i = 0; i < 6; ++i, t += 0.12) // a fast line with re-picks
            plucks.push_back (pluck (t, 50.0 + (i % 3) * 2.0, 0.11));
        const auto label = "guitar" + std::to_string ((int) rate);
        track (label, troxa::test::renderPlucks (rate, t + 0.5, troxa::test::asGuitar (plucks)), rate);
        track (label + "-burst", troxa::test::renderPlucks (rate, t + 0.5, plucks), rate);
    }
    track ("saw", troxa::test::sawtoothTone (48000.0, 1.0, 110.0, 0.3f), 48000.0);
    track ("noise", troxa::test::whiteNoise (48000, 0.2f), 48000.0);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s --rules | --builtin | file.wav ...\n", argv[0]);
        return 2;
    }
    if (std::string (argv[1]) == "--rules")
    {
        for (const auto name : troxa::trackerRuleNames)
            std::printf ("%.*s\n", (int) name.size(), name.data());
        return 0;
    }
    if (const char* off = std::getenv ("TROXA_TRACKER_OFF"); off != nullptr && ! parseRules (off, rulesOff))
        return 2;
    bool ok = true;
    for (int i = 1; i < argc; ++i)
    {
        if (std::string (argv[i]) == "--builtin")
            trackBuiltIn();
        else
            ok = trackFile (argv[i]) && ok;
    }
    return ok ? 0 : 1;
}
