// The helper program of the end-to-end test (tests/endtoend/jack-test.sh): it makes the guitar
// take, writes the shell's settings, plays and records through a JACK server, and judges the
// recording and the settings file the app leaves behind.
//
//   troxa_endtoend take FILE.wav                 the guitar take, mono, 48 kHz
//   troxa_endtoend offline FILE.wav              the take through the processor without any server
//   troxa_endtoend settings                      the shell's settings for JACK, input unmuted, under HOME
//   troxa_endtoend state SETTINGS                what a settings file holds, one key=value a line
//   troxa_endtoend session TAKE.wav OUT.wav SECONDS PORT... -- PORT...
//                                                plays the take into the ports before "--", records
//                                                those after it; SECONDS of the take (0 = all)
//   troxa_endtoend check OUT.wav SECONDS         what a listener hears in a recording of the take's
//                                                first SECONDS

#include "endtoend/GuitarTake.h"
#include "endtoend/JackSession.h"
#include "endtoend/ListenerCheck.h"
#include "endtoend/ShellSettings.h"
#include "support/OfflineDriver.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iomanip>
#include <iostream>

namespace
{
using troxa::test::GuitarTake;

constexpr double recordedTailSeconds = 0.5;
constexpr double sessionTimeoutMargin = 20.0;
constexpr int offlineBlockSize = 128;

// Writes one channel per vector as 32-bit WAV at rate. The first vector's length sets the frame
// count, so there must be at least one vector and none shorter than the first. The file is deleted
// first because a juce::FileOutputStream on an existing file writes after its old contents.
bool writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    // On success the writer owns the stream, so the unique_ptr must let go of it to avoid a second
    // delete. If the writer can't be made, the unique_ptr still frees the stream.
    stream.release();

    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back (channel.data());
    return writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size());
}

// Reads the whole file into one vector per channel and sets rate. It fails only when no reader can
// be made for the file. The reader deletes the stream it is given.
bool readWav (const juce::File& file, std::vector<std::vector<float>>& channels, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return false;

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    rate = reader->sampleRate;
    channels.clear();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    return true;
}

// A relative path resolves against the current directory, while getChildFile keeps an absolute
// path as it is.
juce::File argumentFile (const char* path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Writes a single channel. Exit code 0 means written, 1 means the file could not be written.
int makeTake (const juce::File& file)
{
    return writeWav (file, { GuitarTake::render() }, GuitarTake::sampleRate) ? 0 : 1;
}

// Feeds the same take into both inputs of a processor prepared for two in and two out, in blocks
// of 128. It writes what comes out, which gives a rendering made without any server.
int renderOffline (const juce::File& file)
{
    TroxaAudioProcessor processor;
    troxa::test::OfflineDriver driver (processor);
    driver.prepare (GuitarTake::sampleRate, offlineBlockSize, 2, 2);
    const auto take = GuitarTake::render();
    const auto result = driver.run ({ take, take }, { offlineBlockSize });
    return writeWav (file, result.output, GuitarTake::sampleRate) ? 0 : 1;
}

// Prints the path so the calling script can find the file under the current HOME.
int writeSettings()
{
    if (! troxa::test::ShellSettings::writeJackSetup())
        return 1;
    std::cout << troxa::test::ShellSettings::file().getFullPathName() << "\n";
    return 0;
}

int describeState (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        std::cerr << "no settings file " << file.getFullPathName() << "\n";
        return 1;
    }
    for (const auto& fact : troxa::test::ShellSettings::describe (file))
        std::cout << fact << "\n";
    return 0;
}

// argv[2] is the take, argv[3] the recording, argv[4] the seconds, and argv[5] onward the ports.
// With fewer than six arguments there is no port at all, so it returns the usage code 2.
int playAndRecord (int argc, char* argv[])
{
    if (argc < 6)
        return 2;

    std::vector<std::vector<float>> take;
    double rate = 0.0;
    if (! readWav (argumentFile (argv[2]), take, rate) || take.empty())
    {
        std::cerr << "cannot read the take\n";
        return 1;
    }
    // atof gives 0 for text that is not a number, which plays the whole take. For 5 s at 48000 Hz
    // the take is cut to 240000 samples, and min keeps a longer request from growing it.
    const double seconds = std::atof (argv[4]);
    if (seconds > 0.0)
        take[0].resize (std::min (take[0].size(), (size_t) (seconds * rate)));

    // Ports before "--" are played to and ports after it are recorded. Without "--" every port is
    // played to and nothing is recorded, and a second "--" changes nothing.
    std::vector<std::string> playTo, recordFrom;
    bool afterSeparator = false;
    for (int i = 5; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--")
            afterSeparator = true;
        else
            (afterSeparator ? recordFrom : playTo).push_back (arg);
    }

    const double takeSeconds = (double) take[0].size() / rate;
    // Only the first channel of the take is played.
    troxa::test::JackSession session (take[0], recordedTailSeconds);
    // Timeout is playing time plus tail plus margin. For the full 22 s take that is 22 + 0.5 + 20
    // = 42.5 s.
    const auto result = session.run (playTo, recordFrom, takeSeconds + recordedTailSeconds + sessionTimeoutMargin);

    // The figures are printed before the error checks, so the log keeps them even when the session
    // fails.
    std::cout << std::fixed << std::setprecision (1) << "server: " << result.sampleRate << " Hz, " << result.bufferSize
              << " frames\n"
              << "xruns while playing: " << result.xruns << "\n"
              << "DSP load: mean " << result.meanLoadPercent << " %, highest " << result.highestLoadPercent << " %\n"
              << std::setprecision (3) << "played on the monotonic clock: " << result.playedFrom << " "
              << result.playedUntil << "\n";
    if (! result.error.empty())
    {
        std::cerr << result.error << "\n";
        return 1;
    }
    // A take played at another server rate would come out at the wrong speed and pitch, for
    // example 48000 Hz samples on a 44100 Hz server. This is checked only after the session has
    // run.
    if (result.sampleRate != rate)
    {
        std::cerr << "the server runs at " << result.sampleRate << " Hz, the take at " << rate << " Hz\n";
        return 1;
    }
    // Writes one channel per recorded port, at the server's rate.
    return writeWav (argumentFile (argv[3]), result.recorded, result.sampleRate) ? 0 : 1;
}

int checkRecording (const juce::File& file, double playedSeconds)
{
    std::vector<std::vector<float>> recorded;
    double rate = 0.0;
    if (! readWav (file, recorded, rate) || recorded.empty())
    {
        std::cerr << "cannot read the recording\n";
        return 1;
    }
    return troxa::test::ListenerCheck::run (recorded, rate, playedSeconds, std::cout) ? 0 : 1;
}
} // namespace

// Every command except session must have an exact argument count. Anything else gets exit code 2
// and the usage hint.
int main (int argc, char* argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "take" && argc == 3)
        return makeTake (argumentFile (argv[2]));
    if (command == "offline" && argc == 3)
        return renderOffline (argumentFile (argv[2]));
    if (command == "settings" && argc == 2)
        return writeSettings();
    if (command == "state" && argc == 3)
        return describeState (argumentFile (argv[2]));
    if (command == "session")
        return playAndRecord (argc, argv);
    if (command == "check" && argc == 4)
        return checkRecording (argumentFile (argv[2]), std::atof (argv[3]));

    std::cerr << "usage: see the head of tests/endtoend/EndToEndMain.cpp\n";
    return 2;
}
