/*
 * Plays a mono take out of one JACK output port and records any number of input ports into
 * buffers, both from the process callback. run opens the client, registers the ports and sizes the
 * buffers before activating. It connects the ports, waits, then sets rolling. From then on, each
 * cycle copies the next frames of the take out and the same frames of every input into the
 * recording at the same offset, then advances the shared atomic position. The calling thread polls
 * that position and the DSP load until all length frames are done or the deadline passes, then
 * deactivates the client and copies the recording out.
 */
#include "endtoend/JackSession.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace troxa::test
{
namespace
{
constexpr const char* clientName = "troxa_take";
// The app hears about new connections on its message thread; give it time before the take starts.
constexpr auto settleAfterConnecting = std::chrono::milliseconds (500);
// With a 42.5 s timeout this gives at most about 850 load samples.
constexpr auto loadSamplingPeriod = std::chrono::milliseconds (50);

// The steady clock is CLOCK_MONOTONIC, the clock the test's server log is stamped with.
double monotonicSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

JackSession::JackSession (std::vector<float> takeToPlay, double extra)
    : take (std::move (takeToPlay)), extraSeconds (extra)
{
}

// Needed when run returns early after opening or activating the client. Deactivating again after
// run's own deactivate is harmless here.
JackSession::~JackSession()
{
    if (client != nullptr)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

// Returning 0 tells the server the cycle succeeded.
int JackSession::processCallback (jack_nframes_t frames, void* self)
{
    static_cast<JackSession*> (self)->process (frames);
    return 0;
}

int JackSession::xrunCallback (void* self)
{
    static_cast<JackSession*> (self)->xruns.fetch_add (1);
    return 0;
}

// The output is zeroed every cycle, so the port is silent before rolling and after length frames.
// The count is clamped to the frames left: with length 1080000, start 1079900 and 128 frames,
// count is 100 and only 100 input frames are recorded. Frames past the take's size but within
// length, the tail, play zeros.
void JackSession::process (jack_nframes_t frames)
{
    auto* out = static_cast<float*> (jack_port_get_buffer (output, frames));
    std::fill (out, out + frames, 0.0f);
    if (! rolling.load())
        return;

    // A relaxed load is enough because this callback is the only writer of position.
    const size_t start = position.load (std::memory_order_relaxed);
    const size_t count = std::min ((size_t) frames, length - std::min (length, start));
    for (size_t i = 0; i < count; ++i)
        out[i] = start + i < take.size() ? take[start + i] : 0.0f;

    for (size_t c = 0; c < inputs.size(); ++c)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (inputs[c], frames));
        // Each recording vector holds length frames and start + count never exceeds length, so the
        // copy stays in bounds.
        std::copy (in, in + count, recording[c].begin() + (long) start);
    }

    // Stored only after the copies, so a cycle's frames are recorded before the caller can see
    // them counted.
    position.store (start + count);
}

JackSession::Result JackSession::run (const std::vector<std::string>& playTo, const std::vector<std::string>& recordFrom,
                                      double timeoutSeconds)
{
    Result result;
    jack_status_t status {};
    client = jack_client_open (clientName, JackNoStartServer, &status);
    if (client == nullptr)
    {
        result.error = "cannot reach the JACK server";
        return result;
    }

    result.sampleRate = jack_get_sample_rate (client);
    result.bufferSize = (int) jack_get_buffer_size (client);
    // For the 22 s take at 48000 Hz with 0.5 s extra: 1056000 + 24000 = 1080000 frames.
    length = take.size() + (size_t) (extraSeconds * result.sampleRate);

    output = jack_port_register (client, "guitar", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    for (size_t c = 0; c < recordFrom.size(); ++c)
        inputs.push_back (jack_port_register (client, ("record_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                              JackPortIsInput, 0));
    // The buffers are allocated before activation, so the process callback never allocates.
    recording.assign (recordFrom.size(), std::vector<float> (length, 0.0f));

    jack_set_process_callback (client, processCallback, this);
    jack_set_xrun_callback (client, xrunCallback, this);
    if (jack_activate (client) != 0)
    {
        result.error = "cannot activate the JACK client";
        return result;
    }

    // Every connection is tried, and the message of the last failure is the one kept.
    for (const auto& port : playTo)
        if (jack_connect (client, jack_port_name (output), port.c_str()) != 0)
            result.error = "cannot connect the take to " + port;
    for (size_t c = 0; c < recordFrom.size(); ++c)
        if (jack_connect (client, recordFrom[c].c_str(), jack_port_name (inputs[c])) != 0)
            result.error = "cannot record " + recordFrom[c];
    if (! result.error.empty())
        return result;

    std::this_thread::sleep_for (settleAfterConnecting);
    // Cleared here so xruns caused while connecting are not counted as xruns during playing.
    xruns.store (0);
    // Taken just before rolling is set; the take actually starts on the next process cycle.
    result.playedFrom = monotonicSeconds();
    rolling.store (true);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (timeoutSeconds);
    double loadSum = 0.0;
    int loadCount = 0;
    while (position.load() < length && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (loadSamplingPeriod);
        const double load = jack_cpu_load (client);
        loadSum += load;
        ++loadCount;
        result.highestLoadPercent = std::max (result.highestLoadPercent, load);
    }

    result.playedUntil = monotonicSeconds();
    // Deactivated before the recording is copied, so the callback no longer writes to it.
    jack_deactivate (client);
    result.complete = position.load() >= length;
    if (! result.complete)
        result.error = "the take did not finish playing in time";
    result.xruns = xruns.load();
    result.meanLoadPercent = loadCount > 0 ? loadSum / loadCount : 0.0;
    result.recorded = recording;
    return result;
}
} // namespace troxa::test
