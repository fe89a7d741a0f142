#pragma once

#include "platformwidgets/Dialogs.h"

#include <QStringList>

// Collects the failures of the dialog script while it lives, instead of failing the test: for
// tests of code paths where an unexpected dialog is the point.
class DialogFailureCapture
{
public:
    DialogFailureCapture()
        : m_previous(platformwidgets::DialogScript::setFailureHook(
            [this](const QString &message) { m_failures.append(message); }))
    {
    }
    ~DialogFailureCapture() { platformwidgets::DialogScript::setFailureHook(m_previous); }
    DialogFailureCapture(const DialogFailureCapture &) = delete;
    DialogFailureCapture &operator=(const DialogFailureCapture &) = delete;

    const QStringList &failures() const { return m_failures; }

private:
    QStringList m_failures;
    platformwidgets::DialogScript::FailureHook m_previous;
};
