#pragma once

#include <QByteArray>
#include <QString>

class TempHome;

// Stand-ins for the decoding program (korvane-decode), for tests of what the app does with
// its answers. Each is a script in the home's .local/bin, given to DecodeWorkers as its
// program.

// Answers each request with the bytes given for its kind, as they are (a message's length
// first; see answerMessage): pictureAnswer for a picture or a still, metadataAnswer for
// metadata.
[[nodiscard]] QString fakeDecoder(const TempHome &home, const QByteArray &pictureAnswer,
                                  const QByteArray &metadataAnswer);
// Takes every request and never answers.
[[nodiscard]] QString silentDecoder(const TempHome &home);

// An answer's body with its length in front, as the program writes it.
[[nodiscard]] QByteArray answerMessage(const QByteArray &body);
