#pragma once

#include <QString>
#include <memory>

class QLabel;

namespace lns {
class ExtensionCollection;
class Object;
} // namespace lns

namespace core {

// `Extensions` of a device, a LonMark object or the system; null for any other object.
std::shared_ptr<lns::ExtensionCollection> GetExtensions(const std::shared_ptr<lns::Object> &obj);

// The plug-in's extension records of an LNS object (a device, a LonMark object or the system):
// the value of the first record whose key equals the wanted key exactly. "" when there is none or
// the object server fails.
QString GetMatrixExtension(const std::shared_ptr<lns::Object> &obj); // "HELVOR_Matrix", Value1
QString GetSmiExtension(const std::shared_ptr<lns::Object> &obj, qint16 part); // "HELVOR_SMI"
QString GetExtensionByKey(const std::shared_ptr<lns::Object> &obj, const QString &key);

// A page header: "<device>\<object>" and, with a suffix, "\<suffix>", as the label's bold text
// and tooltip; bFlag shows or hides the label. A failure leaves what was written so far.
void SetLabelName(QLabel *lbl, const std::shared_ptr<lns::Object> &lmObj, bool bFlag = true,
    const QString &sSuffix = QString());

// 1 left, 2 right, 4 middle: the first button that is down or was pressed since the last query;
// 0 for none.
qint16 GetMouseButton();

} // namespace core
