#include "FakeDecoder.h"

#include "TempHome.h"

#include "DecodeProtocol.h"

#include <QFile>

QString fakeDecoder(const TempHome &home, const QByteArray &pictureAnswer,
                    const QByteArray &metadataAnswer)
{
    const QByteArray pictures =
        QFile::encodeName(home.write(QStringLiteral("fake-decode/picture"), pictureAnswer));
    const QByteArray metadata =
        QFile::encodeName(home.write(QStringLiteral("fake-decode/metadata"), metadataAnswer));
    // A request is eighteen bytes: its length (four), then its kind, size, a flag and where
    // a played video starts.
    return home.installScript(QStringLiteral("fake-decode"),
                              "#!/bin/sh\n"
                              "while request=$(dd bs=1 count=18 <&3 2>/dev/null | od -An -tu1) && "
                              "[ -n \"$request\" ]; do\n"
                              "  set -- $request\n"
                              "  if [ \"$5\" = 3 ]; then cat '" +
                                  metadata + "' >&3; else cat '" + pictures +
                                  "' >&3; fi\n"
                                  "done\n");
}

QString silentDecoder(const TempHome &home)
{
    return home.installScript(QStringLiteral("silent-decode"), "#!/bin/sh\nexec sleep 600\n");
}

QByteArray answerMessage(const QByteArray &body)
{
    return DecodeProtocol::lengthPrefix(body.size()) + body;
}
