/*
 * Reads the plug-in's extension records from LNS objects, fills a page header label and reports
 * which mouse button is down. GetExtensions chooses an object's extension collection by trying
 * three casts in turn. FindExtension reads that collection once and returns one of three values of
 * the first record with the wanted key. The three public getters only fix the key and the value
 * position. Object-server errors go to LogFallback and become an empty string or an unchanged
 * label.
 */
#include "core/ShellServices.h"

#include "core/Guard.h"
#include "lns/Lns.h"
#include "platformwidgets/InputState.h"

#include <QLabel>

namespace core {

namespace {

QString FindExtension(const std::shared_ptr<lns::Object> &obj, const QString &key, int part)
{
    // Any position outside 1..3 gives "" before the object server is touched; GetSmiExtension
    // passes its caller's part straight through, so part 0 gives "".
    if (part < 1 || part > 3)
        return QString();
    try {
        const auto extensions = GetExtensions(obj);
        if (!extensions)
            return QString();
        // One reading of the records, not one per position.
        for (const auto &record : *extensions) {
            // The comparison is exact and case-sensitive, and the first match wins even when later
            // records share the key.
            if (record->Key() != key)
                continue;
            return part == 1 ? record->Value1() : part == 2 ? record->Value2() : record->Value3();
        }
    } catch (const lns::LnsError &e) {
        LogFallback("extension record lookup", e);
    }
    return QString();
}

} // namespace

std::shared_ptr<lns::ExtensionCollection> GetExtensions(const std::shared_ptr<lns::Object> &obj)
{
    // An object that is none of the three kinds gets null, which FindExtension treats as having no
    // records.
    if (auto device = std::dynamic_pointer_cast<lns::AppDevice>(obj))
        return device->Extensions();
    if (auto object = std::dynamic_pointer_cast<lns::LonMarkObject>(obj))
        return object->Extensions();
    if (auto system = std::dynamic_pointer_cast<lns::System>(obj))
        return system->Extensions();
    return nullptr;
}

QString GetMatrixExtension(const std::shared_ptr<lns::Object> &obj)
{
    return FindExtension(obj, QStringLiteral("HELVOR_Matrix"), 1);
}

QString GetSmiExtension(const std::shared_ptr<lns::Object> &obj, qint16 part)
{
    return FindExtension(obj, QStringLiteral("HELVOR_SMI"), part);
}

QString GetExtensionByKey(const std::shared_ptr<lns::Object> &obj, const QString &key)
{
    return FindExtension(obj, key, 1);
}

void SetLabelName(
    QLabel *lbl, const std::shared_ptr<lns::Object> &lmObj, bool bFlag, const QString &sSuffix)
{
    if (!lbl || !lmObj)
        return;
    try {
        // If DeviceOfObject throws, the label keeps its earlier text, font and visibility.
        const auto device = lns::DeviceOfObject(*lmObj);
        QString text = device->Name() + QLatin1Char('\\') + lmObj->Name();
        if (!sSuffix.isEmpty())
            text += QLatin1Char('\\') + sSuffix;
        lbl->setText(text);
        lbl->setToolTip(text);
        QFont font = lbl->font();
        font.setBold(true);
        lbl->setFont(font);
        lbl->setVisible(bFlag);
    } catch (const lns::LnsError &e) {
        LogFallback("label name", e);
    }
}

// The buttons are tested in a fixed order, so with left and right both down the result is 1.
qint16 GetMouseButton()
{
    if (platformwidgets::GetAsyncKeyState(platformwidgets::VK_LBUTTON) != 0)
        return 1;
    if (platformwidgets::GetAsyncKeyState(platformwidgets::VK_RBUTTON) != 0)
        return 2;
    if (platformwidgets::GetAsyncKeyState(platformwidgets::VK_MBUTTON) != 0)
        return 4;
    return 0;
}

} // namespace core
