#pragma once

#include <QByteArray>

#include <functional>
#include <string>

// Runs body in a child process inside a user and mount namespace of its own, where it may
// mount (a small file system standing for a drive, a bind mount) without privileges and
// without touching the machine's own mounts. The answer is what body returned, or "skip: why"
// where the machine allows no such namespace. The child shares nothing with the test after
// the fork: body reports through its answer, and whatever it mounted goes with it.
[[nodiscard]] QByteArray inMountNamespace(const std::function<std::string()> &body);

// Runs body in a forked child and returns what it returned (its answer crosses a pipe), or
// "skip: why" when no child could be made. For work that must not touch the test's own
// process: mounts in a namespace of the child's, privileges dropped for good.
[[nodiscard]] QByteArray answerFromChild(const std::function<std::string()> &body);
