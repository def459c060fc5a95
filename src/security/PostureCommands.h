#pragma once

#include <QString>

#include <optional>

// One command line that moves a control, and whether it needs administrator rights.
struct PostureCommand
{
    QString command;
    bool admin = false;

    friend bool operator==(const PostureCommand &, const PostureCommand &) = default;
};

// The command that moves the control with this id to its protective state (on) or back
// (off). None for guided and advisory controls, for unknown ids, and for the way back of the
// one-way controls. Builds text only; runs nothing.
[[nodiscard]] std::optional<PostureCommand> postureApplyCommand(const QString &id, bool on);
