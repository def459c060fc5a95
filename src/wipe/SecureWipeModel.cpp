#include "SecureWipeModel.h"

SecureWipeModel::SecureWipeModel(QObject *parent) : QObject(parent) {}

void SecureWipeModel::add(const QList<QUrl> &urls)
{
    const qsizetype before = m_targets.size();
    for (const QUrl &url : urls) {
        if (!m_targets.contains(url))
            m_targets.append(url);
    }
    if (m_targets.size() != before)
        emit targetsChanged();
}
