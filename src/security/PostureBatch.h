#pragma once

#include "PostureExecutor.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The commands that move several controls one way, split by the rights they need.
struct PostureBatch
{
    QStringList admin;
    QStringList plain;

    [[nodiscard]] bool isEmpty() const { return admin.isEmpty() && plain.isEmpty(); }
};

// The commands for the given control ids in that direction; ids without one are left out.
[[nodiscard]] PostureBatch postureBatch(const QStringList &ids, bool on);

// Runs a batch: the administrator commands in one run, then, only when that run succeeded,
// the others in one plain run. beforePass is told which run starts; done (on the context's
// thread) whether any run went through and the first failure message.
void runPostureBatch(const std::shared_ptr<PostureExecutor> &executor, const PostureBatch &batch,
                     QObject *context, std::function<void(bool admin)> beforePass,
                     std::function<void(bool anyRan, std::optional<QString> failure)> done);
