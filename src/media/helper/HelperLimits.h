#pragma once

#include "DecodeBudget.h"

// The decoding process's own limits. Hard ones are set once, before it reads a byte of any
// file: its address space (what it holds at start, the most one request may take, and room
// for threads and libraries loaded later), no file written (any write to a file fails) and no
// core dump, no new privileges, and processor time over its whole life (but for a played video,
// whose allowance renews with what it decodes). Each request then gets its allowance
// (DecodeBudget): a processor-time timer that ends the process when it runs out, the kernel's
// processor-time limit a little later, and a lower address-space limit, all from what the file
// declares.
namespace HelperLimits {

// Exit statuses the app reads (DecodeWorkers).
constexpr int kExitTime = 3;
constexpr int kExitMemory = 4;
constexpr int kExitProtocol = 5;

// False when a hard limit could not be set: the process must not decode then.
[[nodiscard]] bool applyHard(const DecodeBudget::Limits &limits);

// What a request does: how much room it needs beyond its allowance, and whether its allowance
// grows as it goes.
enum class Work {
    Picture,     // a picture or its metadata
    VideoStill,  // a video's still: its decoder starts a thread per core
    PlayedVideo, // as a still, and its allowance renews with every frame decoded: it is not
                 // held to the process's lifetime
};

// A request starts: its processor time and address space are counted from here.
void beginRequest(const DecodeBudget::Allowance &allowance, Work work);
// What the request may take, now that its plan is known (replaces the one it began with).
void allow(const DecodeBudget::Allowance &allowance);
// The request is answered: the timer stops.
void endRequest();

// What a request given allowance may really take before it is ended: its processor time, and
// the address space above what the process held at the request's start (the allowance's
// memory and the room its work needs for libraries and threads).
[[nodiscard]] DecodeBudget::Allowance enforced(const DecodeBudget::Allowance &allowance);

// What the request has taken so far: its processor time, and the most address space the
// process has held above what it held when the request began (over the process's life: for
// the first request of a process, that request's own).
[[nodiscard]] DecodeBudget::Allowance spent();

// The request ran out of memory (an allocation failed, or the address space is at its limit):
// the process ends with kExitMemory. Returns otherwise.
void endIfOutOfMemory();
[[noreturn]] void endForMemory();

} // namespace HelperLimits
