#pragma once

#include <QLocale>

// Sets the default locale for the scope of a test and puts the previous one back.
struct LocaleScope
{
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }
    QLocale m_previous;
};
