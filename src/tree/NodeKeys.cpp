/*
 * Builds and parses tree node keys by character position: a fixed-width index, a placeholder run
 * filled with digits, and an instance and index read back from the key's end. It also maps a block
 * key to its position among a device's LonMark objects. It gives range-checked access to the
 * opened device and object lists, throwing instead of indexing past their ends.
 */
#include "tree/NodeKeys.h"

#include "datapoints/DeviceLayout.h"
#include "lns/Lns.h"
#include "platform/VbError.h"
#include "shell/OpenedObjects.h"

namespace tree {

namespace {

// Mirrors VB conversion: trimmed decimal text, TypeMismatch when it is not a number, Overflow
// outside −32768..32767.
qint16 ToInt16(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw platform::VbError::TypeMismatch();
    if (value < -32768 || value > 32767)
        throw platform::VbError::Overflow();
    return qint16(value);
}

} // namespace

QString FormatIndex3(qint16 n)
{
    if (n < 0 || n > 999)
        return QString();
    // Zero-padded to three digits, e.g. 7 gives "007".
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

QString ReplaceIndexPlaceholder(const QString &strTemplate, qint16 n)
{
    // Counts trailing '&' from the end, stopping at four or at the start of the string.
    int run = 0;
    while (run < 4 && run < strTemplate.size()
        && strTemplate.at(strTemplate.size() - 1 - run) == QLatin1Char('&'))
        ++run;
    if (run == 0)
        return strTemplate;
    // Padding keeps right(run) full for small n. For example, "BSe&&" with n 3: digits "00003",
    // right(2) is "03", giving "BSe03". An n with more digits than the run keeps only its last
    // digits: 123 becomes "23".
    const QString digits = QStringLiteral("0000") + QString::number(n);
    return strTemplate.left(strTemplate.size() - run) + digits.right(run);
}

QString TrimNodeKey(const QString &key)
{
    // For "BSe02007" (row key "BSe02" plus index "007"), left 3 is "BSe" and right 5 is "02007".
    // Longer keys lose their middle.
    return key.left(3) + key.right(5);
}

qint16 GetNodeKeyNumber(const QString &key)
{
    // Checked first so mid never reads before the start of the key.
    if (key.size() < 5)
        throw platform::VbError::TypeMismatch();
    // "BSe02007" gives "02", so 2.
    return ToInt16(key.mid(key.size() - 5, 2));
}

qint16 GetNodeKeyIndex(const QString &key)
{
    return ToInt16(key.right(3));
}

QString GetObjectPath(const std::shared_ptr<lns::Object> &obj)
{
    // Any exception from the type-text lookup yields "".
    try {
        return datapoints::GetObjectTypeText(obj);
    } catch (const std::exception &) {
        return QString();
    }
}

qint32 BlockPositionOfKey(const QString &key)
{
    const QString prefix = key.left(3);
    const QString number = key.mid(3, 2);
    // Characters 3 and 4 must both be digits, or the key names no block. For example, "BCo03"
    // gives FirstController + 4.
    if (number.size() != 2 || !number.at(0).isDigit() || !number.at(1).isDigit())
        return 0;
    const int k = number.toInt();
    if (prefix == QLatin1String("Nod"))
        return k == 0 ? 1 : 0;
    if (prefix == QLatin1String("Met"))
        return k == 0 ? datapoints::DeviceLayout::SharedInputs + 1 : 0;
    // Only instances 0..5 exist for sensor, controller and actuator blocks.
    if (k > 5)
        return 0;
    if (prefix == QLatin1String("BSe"))
        return datapoints::DeviceLayout::FirstSensor + 1 + k;
    if (prefix == QLatin1String("BCo"))
        return datapoints::DeviceLayout::FirstController + 1 + k;
    if (prefix == QLatin1String("BAc"))
        return datapoints::DeviceLayout::FirstActuator + 1 + k;
    return 0;
}

namespace {

template <class T> T OpenedAt(const QList<T> &list, qint16 i)
{
    // A negative or too-large position throws LnsError NotFound instead of reading outside the
    // list.
    if (i < 0 || i >= list.size())
        throw lns::LnsError(lns::Err::NotFound, QStringLiteral("nothing opened at %1").arg(i));
    return list[i];
}

} // namespace

std::shared_ptr<lns::AppDevice> OpenedDevice(qint16 i)
{
    return OpenedAt(shell::gOpenedDevices(), i);
}

std::shared_ptr<lns::LonMarkObject> OpenedObject(qint16 i)
{
    return OpenedAt(shell::gOpenedLonMarkObjects(), i);
}

} // namespace tree
