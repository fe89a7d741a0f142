#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// The messages of a plug-in that a host started: its standard output and error go to
// <state folder>/vardek/plugin.log ($XDG_STATE_HOME, else ~/.local/state), private to the user
// (folders 0700, the log 0600). A log beyond kPlugInLogBound is moved to plugin.log.1, replacing
// the one there, and a new one begins: when the host opens it and as the plug-in writes it.
constexpr qint64 kPlugInLogBound = 1024 * 1024;

QString PlugInLogPath();

// The log opened for appending (close on exec), for the host to hand to the plug-in it starts:
// the folders it lacks are made, the log's own folder and the log made private also when they
// exist. -1 when that fails, with `error` naming the folder or file and the system's cause, and
// at once when something else than a regular file (a FIFO, a device) takes the log's place.
int OpenPlugInLog(QString &error);

// In the plug-in: when its standard error is the log (or the one moved aside) and has grown
// beyond the bound, the log is moved aside and the standard output and error write a new one.
void BoundPlugInLog();

// Checks the bound after every message of the process.
void InstallPlugInLogBound();

} // namespace platform
