#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace lns {

// A device interface file in this project's format (devices/README.md):
//   lines 1 to 3  free header text
//   line 4        program ID as 8 hex groups each followed by one separator,
//   "9F:FF:B2:0C:0A:1B:04:01"
//                 (line 5 when line 4 is blank)
//   body          one record per line, fields separated by blanks or TABs; blank lines and lines
//                 starting with '#' are ignored:
//     OBJECT <index> <lonMarkType> <programmaticName>
//     NV <index> <programmaticName> <byteLength> <objectIndex> <memberIndex> <in|out> <snvt>
//     <hex|-> CP <device|object:<i>|nv:<i>> <typeIndex> <dimension> <elementLength> <flags> <hex|->
//     <name>
// Indexes are 0-based and given in order; hex is packed, "-" means all zeros. A CP name runs to
// the end of the line. Every line, the last one too, ends with CR LF.
struct XifObject
{
    int index = 0;
    int lonMarkType = 0;
    QString programmaticName;
};

struct XifNv
{
    int index = 0;
    QString programmaticName;
    int byteLength = 0;
    int objectIndex = 0;
    int memberIndex = 0;
    bool input = false;
    int snvtIndex = 0;
    QByteArray initialValue;
};

struct XifCp
{
    enum Owner { Device = 7, Nv = 22, Object = 28 }; // the owner's ClassId
    Owner owner = Device;
    int ownerIndex = 0; // object index or device NV index; 0 for the device
    int typeIndex = 0;
    int dimension = 1;
    int elementLength = 1;
    int flags = 0;
    QByteArray defaultValue; // dimension x elementLength bytes
    QString name;
};

class XifFile
{
public:
    // Throws LnsError(Err::XifError) naming the source and the line of the first fault.
    static XifFile Parse(const QByteArray &data, const QString &source);
    static XifFile Load(const QString &path);

    QString programId; // 16 upper-case hex digits
    QList<XifObject> objects;
    QList<XifNv> nvs;
    QList<XifCp> cps;
};

} // namespace lns
