// Preloaded into a server's processes, moves their wall clock forward by the microseconds that the file named by
// STOCKBOOK_CLOCK_SHIFT holds, read anew at every look at the clock: a clock that is corrected while the server runs.
// It reads the file with system calls alone, for a server looks at its clock in signal handlers too.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

long long shift() {
    const char* path = std::getenv("STOCKBOOK_CLOCK_SHIFT");
    if (!path) return 0;
    const int file = open(path, O_RDONLY);
    if (file < 0) return 0;
    char text[32] = {};
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    return length > 0 ? std::strtoll(text, nullptr, 10) : 0;
}

template <class Function>
Function* real(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The C library declares these with reserved names for their parameters.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int clock_gettime(clockid_t clock, timespec* time) {
    static auto* const next = real<int(clockid_t, timespec*)>("clock_gettime");
    const int result = next(clock, time);
    if (result != 0 || (clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE)) return result;
    const long long nanoseconds = time->tv_nsec + shift() * 1000;
    time->tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
    time->tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    return result;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int gettimeofday(timeval* time, void* zone) {
    static auto* const next = real<int(timeval*, void*)>("gettimeofday");
    const int result = next(time, zone);
    if (result != 0) return result;
    const long long microseconds = time->tv_usec + shift();
    time->tv_sec += static_cast<time_t>(microseconds / 1000000);
    time->tv_usec = static_cast<suseconds_t>(microseconds % 1000000);
    return result;
}
