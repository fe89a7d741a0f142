#include "lns/XfbFile.h"

#include "lns/LnsError.h"
#include "lns/XifFile.h"

#include <QCryptographicHash>
#include <QFile>

namespace lns::xfb {

namespace {

QByteArray Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LnsError(
            Err::XifError, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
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
    const QByteArray xifData = Read(xifPath);
    if (Read(xfbPath) != Make(xifData, xifPath))
        throw LnsError(Err::XifError,
            QStringLiteral("%1 was not made from %2; convert the interface file again")
                .arg(xfbPath, xifPath));
}

} // namespace lns::xfb
