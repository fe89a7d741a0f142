#include "lns/XfbFile.h"

#include "lns/LnsError.h"
#include "lns/XifFile.h"
#include "platform/RegularFile.h"

#include <QCryptographicHash>

namespace lns::xfb {

namespace {

// `what` names the file in a refusal. Both files are found by the registration for itself: what is
// no regular file (a named pipe, also behind a link) is refused at once, never waited on.
QByteArray Read(const QString &path, const QString &what)
{
    const platform::FileRead read = platform::ReadRegularFile(path);
    if (!read.ok())
        throw LnsError(
            Err::XifError, QStringLiteral("Cannot read the %1 %2: %3").arg(what, path, read.cause));
    return read.bytes;
}

} // namespace

QString CompanionPath(const QString &xifPath)
{
    return xifPath.left(xifPath.size() - 3) + QStringLiteral("XFB");
}

QByteArray Make(const QByteArray &xifData, const QString &source)
{
    const XifFile xif = XifFile::Parse(xifData, source);
    return "XFB 1\r\nProgramId " + xif.programId.toLatin1() + "\r\nXifSize "
        + QByteArray::number(xifData.size()) + "\r\nXifSha256 "
        + QCryptographicHash::hash(xifData, QCryptographicHash::Sha256).toHex() + "\r\n";
}

void Check(const QString &xifPath)
{
    const QString xfbPath = CompanionPath(xifPath);
    const QByteArray xifData = Read(xifPath, QStringLiteral("device interface file"));
    if (Read(xfbPath, QStringLiteral("device interface companion file")) != Make(xifData, xifPath))
        throw LnsError(Err::XifError,
            QStringLiteral("%1 was not made from %2; convert the interface file again")
                .arg(xfbPath, xifPath));
}

} // namespace lns::xfb
