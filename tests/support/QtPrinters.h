#pragma once

// Qt's strings in failure messages as text. Every source file of a test gets this header first
// (tests/CMakeLists.txt), so that all of them print a QString the same way: a printer that one
// file knows and another does not would leave the linker to pick either.
#include <QStringList>
#include <iosfwd>

// Found by argument-dependent lookup, so in QString's own (the global) namespace.
void PrintTo(const QString &text, std::ostream *os);
void PrintTo(const QStringList &list, std::ostream *os);
