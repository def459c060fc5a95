#pragma once

#include "DecodeBudget.h"

#include <QByteArray>

#include <functional>

// A video played in the decoding process: its facts first (length, size as shown, whether it
// has sound), then its frames scaled so their longer side is at most largestSide and its sound
// as 16-bit stereo at the protocol's rate, each with its time, in the order the file holds
// them, from startMs on (from the key frame before it, frames before startMs decoded but not
// sent; when none comes at or after startMs, the last before it is sent); then End. Or a
// refusal, why it can't be played. send hands one message to the app and blocks while the app
// has enough (it shows them at their time), which paces the decoding.
// The request's allowance (DecodeBudget::forPlayback) grows with every frame decoded, shown or
// not (those between a key frame and startMs too), for as long as playing goes on; grant hears
// each new one.
namespace VideoPlay {

void play(int fd, int largestSide, qint64 startMs, const DecodeBudget::Limits &limits,
          const std::function<void(const QByteArray &)> &send,
          const std::function<void(const DecodeBudget::Allowance &)> &grant);

} // namespace VideoPlay
