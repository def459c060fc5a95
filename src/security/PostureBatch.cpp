#include "PostureBatch.h"

#include "Continuation.h"
#include "PostureCommands.h"

#include <QFuture>

namespace {

using Done = std::function<void(std::optional<QString>)>;

void execute(const std::shared_ptr<PostureExecutor> &executor, const QStringList &commands,
             bool admin, QObject *context, Done done)
{
    Continuation::after(executor->run(commands, admin))
        .then(context, [done](const std::optional<QString> &failure) { done(failure); })
        .onFailed(context, [done] { done(QStringLiteral("Could not apply those changes.")); });
}

} // namespace

PostureBatch postureBatch(const QStringList &ids, bool on)
{
    PostureBatch batch;
    for (const QString &id : ids) {
        if (const auto command = postureApplyCommand(id, on))
            (command->admin ? batch.admin : batch.plain).append(command->command);
    }
    return batch;
}

void runPostureBatch(const std::shared_ptr<PostureExecutor> &executor, const PostureBatch &batch,
                     QObject *context, std::function<void(bool admin)> beforePass,
                     std::function<void(bool anyRan, std::optional<QString> failure)> done)
{
    auto runPlain = [executor, plain = batch.plain, context, beforePass, done](bool adminRan) {
        if (plain.isEmpty()) {
            done(adminRan, std::nullopt);
            return;
        }
        beforePass(false);
        execute(executor, plain, false, context, [adminRan, done](std::optional<QString> failure) {
            done(adminRan || !failure, failure);
        });
    };
    if (batch.admin.isEmpty()) {
        runPlain(false);
        return;
    }
    beforePass(true);
    execute(executor, batch.admin, true, context, [runPlain, done](std::optional<QString> failure) {
        // A refused or failed administrator run skips the plain one.
        if (failure)
            done(false, failure);
        else
            runPlain(true);
    });
}
