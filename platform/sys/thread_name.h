#pragma once
// Names the calling thread, so that a debugger, `top -H` and a crash report say which one it was.
// Linux keeps 15 characters of a thread's name; a longer one does not compile.

#include <pthread.h>

#include <cstddef>

namespace kv::sys {

template <std::size_t N>
inline void nameThisThread(const char (&name)[N])
{
    static_assert(N <= 16, "thread names hold at most 15 characters");
    pthread_setname_np(pthread_self(), name);
}

}  // namespace kv::sys
