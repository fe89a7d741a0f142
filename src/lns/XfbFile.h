#pragma once

#include <QByteArray>
#include <QString>

namespace lns {

// The companion of a device interface file: written by the XIF32BIN tool beside the .XIF, read by
// the registration before it imports the .XIF into a device template. It says which file it was
// made from, so an importer can tell a stale or foreign companion from a matching one.
//
// Format: ASCII, four lines ending in CR LF, in this order:
//   XFB 1                          format and its version
//   ProgramId <16 hex digits>      program ID of the device interface file, upper case
//   XifSize <n>                    byte count of the device interface file
//   XifSha256 <64 hex digits>      SHA-256 of the device interface file's bytes, lower case
namespace xfb {

// The path with "XFB" in place of its last three characters.
QString CompanionPath(const QString &xifPath);
// The companion's content for a device interface file; throws LnsError(Err::XifError) when the
// file is malformed.
QByteArray Make(const QByteArray &xifData, const QString &source);
// Throws LnsError(Err::XifError) when the companion of `xifPath` is missing, malformed or made
// from other content, or when either is no regular file: "Cannot read the device interface
// companion file <path>: it is a named pipe (FIFO), not a regular file" (a link followed), at
// once.
void Check(const QString &xifPath);

} // namespace xfb
} // namespace lns
