#pragma once

#include <ctime>

namespace corla::banc
{

// CPU time of the calling thread, in seconds: the clock the benchmark library's CPU column reads, and
// one that the plug-ins' background threads do not move.
inline double secondesCpu()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

// CPU time of the whole process, every thread of it, in seconds: what a host that loads only one plug-in
// pays for it, the plug-in's background threads included.
inline double secondesCpuProcessus()
{
    timespec t{};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

} // namespace corla::banc
