#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace lns {
class LonMarkObject;
}

namespace shell {

// A page entry is registered under the word of the node kind it opens: the node's feature key
// without its instance digits ("BSeInOut", "DevLNF1", "BCoTypeInput"). The menus' tools are
// registered under the word of the feature row that grants them: kMotorSearchTool shows
// fSearchMotors modally, kTurnPulseTool starts fWendeAssi (Number -1, no object).
inline constexpr QLatin1StringView kMotorSearchTool("DevMotorSearch");
inline constexpr QLatin1StringView kTurnPulseTool("DevTurnAssi");

// The arguments of a page entry. An entry reads what its signature has and may change the
// permissions (they are passed by reference).
struct PageArgs
{
    std::shared_ptr<lns::LonMarkObject> obj;
    bool bWrite = false;
    bool bRead = false;
    qint16 Number = 0; // table number 1-4, the first block's item number (2 or 8), or -1 (tool)
    qint16 Offset = 0; // formSteps' NV offset (4)
    qint16 Element = 0; // input or state element number of a controller type page
    QString Identity; // the controller type record's Identity
    bool Flag = false; // formControllerInOut's fourth argument
};
using PageEntry = std::function<void(PageArgs &args)>;

// The one registration point: a later registration replaces the earlier; an empty entry removes.
// Returns the entry it replaces (empty when there was none).
PageEntry RegisterPageEntry(const QString &word, PageEntry entry);
bool IsPageRegistered(const QString &word);
// Calls the registered entry; false (nothing called) when none is registered.
bool CallPageEntry(const QString &word, PageArgs &args);

// What a node key asks to open, before the objects and the type records are looked up.
struct PageRequest
{
    QString page; // the word the entry is registered under
    bool deviceFirstActuator = false; // obj is item 15 of the owning device's LonMark objects
    qint16 Number = 0;
    qint16 Offset = 0;
    qint16 Element = 0;
    int typeRecord = -1; // index into gTypeRecords() whose Identity is handed over; -1 none
    bool Flag = false;

    bool operator==(const PageRequest &) const = default;
};

// Decodes a tree node key into the page entries it opens, in call order (empty: nothing opens).
// A key that cannot be decoded (too short, element digits that are no number) opens nothing.
QList<PageRequest> DecodeNodeKey(const QString &key);

} // namespace shell
