#include "FuzzInput.h"
#include "PostureCatalogue.h"
#include "ProtectionChecks.h"

// The protection tools' text: every probe of the security level and protection screens
// answers with the input's fields in turn. Each check comes to a state, the score is a
// percentage.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    auto answers = std::make_shared<QStringList>();
    while (!rest.isEmpty() && answers->size() < 64)
        answers->append(QString::fromUtf8(FuzzInput::nextField(rest)));
    if (answers->isEmpty())
        answers->append(QString());
    auto next = std::make_shared<qsizetype>(0);
    const auto answer = [answers, next] { return answers->at((*next)++ % answers->size()); };

    PostureProbes probes;
    probes.shell = [answer](const QString &) { return answer(); };
    probes.exists = [answer](const QString &) { return answer().size() % 2 == 1; };
    probes.sshListener = [answer] { return answer(); };

    const QList<ProtectionCheck> checks = ProtectionChecks::run(probes, true);
    const int score = ProtectionChecks::score(checks);
    FUZZ_CHECK(score >= 0 && score <= 100);
    const QList<PostureControl> controls = buildPostureControls(probes);
    (void)ProtectionChecks::switches(controls);
    for (const QString &text : std::as_const(*answers)) {
        (void)socketTableHasListener(text, 22);
        (void)parsePostureDecimal(text);
        (void)parsePostureWholeNumber(text);
    }
    return 0;
}
