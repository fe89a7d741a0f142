/*
 * For each of four elements, keeps a list of next-state choices ordered by state and ending with
 * the invalid text. Element hex is built from a spin position and a selected choice. SetStateNames
 * builds the lists and resets the read flags. ShowElement marks an element as read and may add a
 * choice. ElementHex gives nothing until every element has been shown since the last ReadStarted.
 */
#include "controller/HeartbeatReactionModel.h"

namespace controller {

namespace {

const QString kUnused = QStringLiteral("255");

} // namespace

void HeartbeatReactionModel::SetStateNames(
    const std::array<QString, 24> &names, const QString &invalidText)
{
    m_names = names;
    m_invalidText = invalidText;
    QList<Choice> choices;
    for (int s = 0; s < 24; ++s)
        if (names[s] != kUnused)
            choices.append({ names[s].isEmpty() ? QString::number(s) : names[s], quint8(s) });
    choices.append({ invalidText, controllerfile::HeartbeatReaction::None });
    // Every element starts from the same list, so a choice ShowElement adds to one element does
    // not appear in the others.
    m_choices.fill(choices);
    ReadStarted();
}

void HeartbeatReactionModel::ReadStarted()
{
    m_read.fill(false);
}

bool HeartbeatReactionModel::ShowElement(
    int element, const QString &hex, QString *spinText, int *choice)
{
    const auto reaction = controllerfile::HeartbeatReaction::FromHex(hex);
    if (element < 0 || element >= Elements || !reaction)
        return false;
    *spinText = reaction->Minutes() ? QString::number(*reaction->Minutes()) : m_invalidText;

    QList<Choice> &choices = m_choices[element];
    const quint8 state
        = reaction->State() ? quint8(*reaction->State()) : controllerfile::HeartbeatReaction::None;
    qsizetype at = 0;
    // The loop stops at the first choice not below the state and never moves past the last choice.
    // Example: with choices 0, 2, 5 and invalid, a read state 3 stops at 5, and 3 is inserted
    // before it.
    while (at < choices.size() - 1 && choices[at].state < state)
        ++at;
    // A state the type does not name still gets its own choice, so it is written back as read.
    if (choices[at].state != state)
        choices.insert(at, { QString::number(state), state });
    *choice = int(at);
    m_read[element] = true;
    return true;
}

bool HeartbeatReactionModel::ReadComplete() const
{
    for (bool read : m_read)
        if (!read)
            return false;
    return true;
}

QString HeartbeatReactionModel::ElementHex(int element, qint32 spinValue, int choice) const
{
    // Empty while any element has not been read since the last ReadStarted, or when the choice
    // index is outside the element's list.
    if (!ReadComplete() || element < 0 || element >= Elements || choice < 0
        || choice >= m_choices[element].size())
        return QString();
    controllerfile::HeartbeatReaction r;
    // The time is stored inverted: 1 minute gives code 254 and 255 minutes give 0. Any other spin
    // position, SpinInvalid included, leaves TimeCode as constructed.
    if (spinValue >= 1 && spinValue <= 255)
        r.TimeCode = quint8(255 - spinValue);
    r.NextState = m_choices[element][choice].state;
    return r.ToHex();
}

QString HeartbeatReactionModel::SpinValueToText(qint32 value) const
{
    return value == SpinInvalid ? m_invalidText : QString::number(value);
}

qint32 HeartbeatReactionModel::TextToSpinValue(const QString &text) const
{
    if (text == m_invalidText)
        return SpinInvalid;
    bool ok = false;
    const qint32 v = text.trimmed().toInt(&ok);
    // A text that is not a whole number, or a number outside 1 to 255, gives SpinRejected.
    return ok && v >= 1 && v <= 255 ? v : SpinRejected;
}

} // namespace controller
