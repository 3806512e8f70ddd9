#pragma once

#include <chrono>
#include <ctime>

namespace troxa::bench
{
/** CPU time of the calling thread where the platform has it, so time the scheduler took away does not count. */
inline double threadCpuSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
#else
    using namespace std::chrono;
    return duration<double> (steady_clock::now().time_since_epoch()).count();
#endif
}
} // namespace troxa::bench
