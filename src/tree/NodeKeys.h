#pragma once

#include <QString>
#include <memory>

namespace lns {
class AppDevice;
class LonMarkObject;
class Object;
} // namespace lns

namespace tree {

// Node keys of the object tree: the feature row's key with its "&&" replaced by the 2-digit
// instance, then the 3-digit position of the opened device or object. Selection, destination
// list and page dispatch read them back by character position.

// "000" to "999"; "" below 0 or above 999.
QString FormatIndex3(qint16 n);
// Overwrites the template's trailing run of "&" (at most four) with the last digits of n.
QString ReplaceIndexPlaceholder(const QString &strTemplate, qint16 n);
// Block prefix and the last five characters (instance and index): names one block of one device.
QString TrimNodeKey(const QString &key);
// The instance: the two characters before the last three. Throws platform::VbError when they are
// not a number.
qint16 GetNodeKeyNumber(const QString &key);
// The object index: the last three characters. Throws platform::VbError when not a number.
qint16 GetNodeKeyIndex(const QString &key);
// The alias suffix of a device or LonMark object; "" when there is none or the lookup fails.
QString GetObjectPath(const std::shared_ptr<lns::Object> &obj);
// 1-based position in the device's lonmarkObjects named by the first five characters of an
// expanded row key ("Nod00" 1, "BSe00".."BSe05" 2..7, "BCo.." 8..13, "Met00" 14, "BAc.." 15..20);
// 0 for anything else.
qint32 BlockPositionOfKey(const QString &key);

// gOpenedDevices(i) and gOpenedLonMarkObjects(i); throw lns::LnsError when nothing is open there.
std::shared_ptr<lns::AppDevice> OpenedDevice(qint16 i);
std::shared_ptr<lns::LonMarkObject> OpenedObject(qint16 i);

} // namespace tree
