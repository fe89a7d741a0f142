#pragma once

#include <QList>
#include <QString>
#include <array>
#include <memory>

namespace lns {
class ObjectServer;
}

namespace shell {

// The controller types known in the LNS database, from the system's extension records
// "HELVOR_Matrix...". The feature list makes one branch of tree rows per record; the page
// dispatch finds a record by its index and hands its Identity to the controller type pages.

inline constexpr int kTypeElements = 24;
inline constexpr qint16 kUnusedKind = 255;

struct TypeElement
{
    QString Name;
    qint16 Pict = 0;
    qint16 SelPict = 0;
    qint16 Kind = 0; // 255: not in use
    qint32 BackColour = 0; // states only
    qint16 WhiteText = 0; // states only
};

struct ControllerTypeRecord
{
    QString Identity; // the whole identity text (Value1)
    QString ProgId; // identity field 1
    QString Controllertype; // identity field 2
    QString ProfileName; // the identity again
    QString Caption; // field 3 & " Rev." & field 4
    qint16 Revision = 0; // field 4 as a number
    std::array<TypeElement, kTypeElements> Inputs;
    std::array<TypeElement, kTypeElements> States;
};

// Index 0 up. Never empty: when no record was accepted it holds one blank record, and readers
// stop at the first record with an empty ProfileName.
QList<ControllerTypeRecord> &gTypeRecords();

// Rebuilds gTypeRecords() through the plug-in's object server. When a network is open, only its
// first system is read; otherwise every network is opened, its first system read and the
// network closed again. The server and the networks are left open or closed as they were found.
// Nothing is reported to the user: a network or record that cannot be read adds no records, and
// the others still count; a network that cannot be read is named in the log with the cause.
void ReadTypeRecords();
// The same through the given server (null: no records).
void ReadTypeRecords(lns::ObjectServer *server);

} // namespace shell
