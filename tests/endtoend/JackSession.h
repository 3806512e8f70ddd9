#pragma once

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

namespace troxa::test
{
/**
 * A JACK client that plays a mono take into some ports and records other ports at the same
 * time: both start in the same process cycle, so the recording is sample-aligned with the
 * take. While it runs it counts the server's xruns and samples its DSP load.
 */
class JackSession
{
public:
    struct Result
    {
        std::vector<std::vector<float>> recorded; // one vector per recorded port
        int xruns = 0;
        double meanLoadPercent = 0.0;
        double highestLoadPercent = 0.0;
        // When the take began and stopped playing, in seconds on the system's monotonic clock.
        double playedFrom = 0.0, playedUntil = 0.0;
        double sampleRate = 0.0;
        int bufferSize = 0;
        bool complete = false; // the whole take was played and recorded
        std::string error;
    };

    JackSession (std::vector<float> take, double extraSeconds);
    ~JackSession();

    JackSession (const JackSession&) = delete;
    JackSession& operator= (const JackSession&) = delete;

    /** Connects the take to every port of playTo and records every port of recordFrom, then plays. */
    Result run (const std::vector<std::string>& playTo, const std::vector<std::string>& recordFrom, double timeoutSeconds);

private:
    static int processCallback (jack_nframes_t frames, void* self);
    static int xrunCallback (void* self);
    void process (jack_nframes_t frames);

    std::vector<float> take;
    double extraSeconds;
    jack_client_t* client = nullptr;
    jack_port_t* output = nullptr;
    std::vector<jack_port_t*> inputs;
    std::vector<std::vector<float>> recording;
    size_t length = 0;
    std::atomic<bool> rolling { false };
    std::atomic<size_t> position { 0 };
    std::atomic<int> xruns { 0 };
};
} // namespace troxa::test
