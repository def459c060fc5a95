#pragma once

#include <QLoggingCategory>

// Diagnostics of backup decryption. Never given a password, a key or plaintext.
Q_DECLARE_LOGGING_CATEGORY(lcBackupCrypto)
