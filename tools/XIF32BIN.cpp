// XIF32BIN: converts a device interface file (.XIF) into its companion (.XFB), the digest the
// registration checks before it imports the interface into an LNS device template.
//
//   XIF32BIN "<path>.XIF" "<path>.XFB"
//
// The companion's format is described in src/lns/XfbFile.h. Exit status 0 when the companion was
// written; 1 with a message on stderr when the arguments or the interface file are bad, in which
// case nothing is written.

#include "lns/LnsError.h"
#include "lns/XfbFile.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <cstdio>

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "XIF32BIN: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2)
        return Fail(QStringLiteral("usage: XIF32BIN <interface file> <companion file>"));
    const QString &xifPath = args[0];
    const QString &xfbPath = args[1];

    // Not waited on: a named pipe in the interface file's place (also behind a link) is refused.
    const platform::FileRead in = platform::ReadRegularFile(xifPath);
    if (!in.ok())
        return Fail(QStringLiteral("cannot read %1: %2").arg(xifPath, in.cause));
    QByteArray xfb;
    try {
        xfb = lns::xfb::Make(in.bytes, xifPath);
    } catch (const lns::LnsError &e) {
        return Fail(e.description());
    }

    // Written whole or not at all, so a reader never sees half a companion.
    QSaveFile out(xfbPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(xfb) != xfb.size() || !out.commit())
        return Fail(QStringLiteral("cannot write %1: %2").arg(xfbPath, out.errorString()));
    return 0;
}
