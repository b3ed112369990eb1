// The side of an instance a thread is on, checked in builds that check roles
// (debug and sanitizer builds define BRINMESH_CHECK_THREAD_ROLES; release
// builds compile every check to nothing). An audio entry point marks its
// thread for the length of the call and claims the instance's audio side, so
// two threads inside one instance's audio path at once are caught, and so is
// a call that may wait for a lock made on a thread inside an audio call
// (say, a host callback that asks for a chunk while MIDI is handed over).
// A broken role is reported on standard error and ends the process.
#pragma once

#include <atomic>

namespace brinmesh::thread_role {

#if defined(BRINMESH_CHECK_THREAD_ROLES)

[[noreturn]] void fail(const char* entry, const char* what);

inline thread_local int audioCallDepth = 0;

// [audio thread] For the length of one audio entry point.
class AudioCall {
public:
    AudioCall(std::atomic<int>& threadsInside, const char* entry) : inside(threadsInside) {
        if (inside.fetch_add(1, std::memory_order_acq_rel) != 0 && audioCallDepth == 0) {
            fail(entry, "entered by a second thread while another is in the same instance's audio path");
        }
        ++audioCallDepth;
    }
    ~AudioCall() {
        --audioCallDepth;
        inside.fetch_sub(1, std::memory_order_acq_rel);
    }
    AudioCall(const AudioCall&) = delete;
    AudioCall& operator=(const AudioCall&) = delete;

private:
    std::atomic<int>& inside;
};

// [any thread] Entry points that may wait for a lock call this first.
inline void expectNotOnAudioPath(const char* entry) {
    if (audioCallDepth > 0) fail(entry, "called inside an audio call: it may wait for a lock");
}

#else

class AudioCall {
public:
    AudioCall(std::atomic<int>&, const char*) {}
};
inline void expectNotOnAudioPath(const char*) {}

#endif

}  // namespace brinmesh::thread_role
