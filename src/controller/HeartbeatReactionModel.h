#pragma once

#include "controllerfile/HeartbeatReactionRecord.h"

#include <QList>
#include <QString>
#include <array>

namespace controller {

// What the heartbeat reaction page does without its widgets: the next-state choices of its four
// combo boxes, each keeping its state number (two states of one name, or a state the type does
// not name, are written back as read), the spin-edit conversion, and no Write before every
// element was read.
class HeartbeatReactionModel
{
public:
    static constexpr int Elements = 4;
    static constexpr qint32 SpinInvalid = 256; // the spin position that shows the invalid text
    static constexpr qint32 SpinRejected = 257; // outside the range: the text is refused

    struct Choice
    {
        QString text;
        quint8 state; // HeartbeatReaction::None for the invalid text
        bool operator==(const Choice &) const = default;
    };

    // The states the type names ("255": not used), in state order, then the invalid text.
    // Forgets what was read.
    void SetStateNames(const std::array<QString, 24> &names, const QString &invalidText);
    const QList<Choice> &Choices(int element) const { return m_choices.at(element); }

    // A read starts: Write is refused until every element was shown again.
    void ReadStarted();
    // Shows an element as read; false for a text that is not an element. *spinText gets the time
    // (or the invalid text), *choice the position to select in the element's combo box.
    bool ShowElement(int element, const QString &hex, QString *spinText, int *choice);
    bool ReadComplete() const;

    // The element from the spin position and the selected choice; "" (nothing is written) before
    // a complete read or for a choice that does not exist.
    QString ElementHex(int element, qint32 spinValue, int choice) const;

    QString SpinValueToText(qint32 value) const;
    qint32 TextToSpinValue(const QString &text) const;

private:
    std::array<QString, 24> m_names;
    QString m_invalidText;
    std::array<QList<Choice>, Elements> m_choices;
    std::array<bool, Elements> m_read {};
};

} // namespace controller
