#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

// As GoogleTest prints a std::string: quoted, with escapes, and as text where it is not ASCII.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << ::testing::PrintToString(text.toStdString());
}

void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *os << (i ? ", " : " ");
        PrintTo(list[i], os);
    }
    *os << (list.isEmpty() ? "}" : " }");
}
