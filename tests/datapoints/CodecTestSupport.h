#pragma once

#include "core/BaseRes.h"
#include "platform/VbError.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <ostream>

// The number of the VbError the call throws; 0 when it throws nothing.
template <typename F> int VbErrorNumber(F call)
{
    try {
        call();
    } catch (const platform::VbError &e) {
        return e.number();
    }
    return 0;
}

// Sets the default locale for the lifetime of the object.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

// Language texts "T<n>" for every text number and "Invalid" as the invalid text; restored after.
class LanguageTextsScope
{
public:
    LanguageTextsScope()
        : m_strings(core::gStrings())
        , m_invalid(core::gInvalidText())
    {
        QStringList texts;
        for (int n = 0; n < 1300; ++n)
            texts << QStringLiteral("T%1").arg(n);
        core::gStrings() = texts;
        core::gInvalidText() = QStringLiteral("Invalid");
    }
    ~LanguageTextsScope()
    {
        core::gStrings() = m_strings;
        core::gInvalidText() = m_invalid;
    }

private:
    QStringList m_strings;
    QString m_invalid;
};

inline const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
inline const QLocale kGerman(QLocale::German, QLocale::Germany);
