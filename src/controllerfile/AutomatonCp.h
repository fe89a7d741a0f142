#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <optional>

namespace datapoints {
class DisplayedCpItems;
} // namespace datapoints

namespace controllerfile {

// Where one automaton record lives on a controller block: a CP of the LonMark object found by
// type index, dimension and element length, with the value of a fresh element.
struct AutomatonCp
{
    qint16 TypeIndex;
    qint16 Dimension;
    qint16 ByteLength; // of one element
    QLatin1StringView DefaultElement; // hex of one element

    QString DefaultValue() const { return QString(DefaultElement).repeated(Dimension); }
    // Adds the CP as an item of a page (owner: the LonMark object, no NV).
    void AddTo(datapoints::DisplayedCpItems &items, const QString &key) const;
};

inline constexpr AutomatonCp InputStateCp { 23, 24, 19,
    QLatin1StringView("FF000000000000000000000000000000000000") };
inline constexpr AutomatonCp TransitConditionCp { 22, 200, 8,
    QLatin1StringView("FF00000000000000") };
inline constexpr AutomatonCp OutputStateCp { 26, 24, 9, QLatin1StringView("FF0000000000000000") };
inline constexpr AutomatonCp HeartbeatReactionCp { 28, 4, 2, QLatin1StringView("FFFF") };

inline constexpr int kAutomatonStates = 24;
inline constexpr int kAutomatonInputs = 24;

namespace recordbytes {

// The bytes of an element given as exactly 2 x length hex digits (either case); nothing else.
std::optional<QByteArray> FromHex(const QString &hex, int length);
// Upper-case hex, two digits per byte.
QString ToHex(const QByteArray &bytes);

} // namespace recordbytes

} // namespace controllerfile
