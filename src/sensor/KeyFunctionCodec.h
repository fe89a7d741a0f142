#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace sensor {

// One command of a sensor's key function CP (3 elements: up key, key released, down key): an
// SNVT_setting of function, setting (percent x 2) and rotation (degrees x 50, signed 16 bits).
// The bytes read are kept; an entry that shows what the row already shows changes nothing, so
// rows are written back as read unless edited.
class KeyFunctionRow
{
public:
    static constexpr int kRows = 3;
    // List indexes of the function box: 0 to 5 the functions, then SET_NUL, then the invalid text.
    static constexpr int kSetNulIndex = 6;
    static constexpr int kInvalidIndex = 7;
    // Editor ranges; the up-down positions -1 and 127 stand for "no value".
    static constexpr qint32 kSettingLow = 0, kSettingHigh = 100, kSettingInvalidStep = -1;
    static constexpr qint32 kRotationLow = -128, kRotationHigh = 126, kRotationInvalidStep = 127;

    KeyFunctionRow(); // FFFF7FFF: SET_NUL, no setting, no rotation

    // "SET_OFF" ... "SET_STATE", "SET_NUL": the function box without its last entry, the
    // invalid text.
    static QStringList FunctionNames();

    // Nothing for a text that is not 8 hex digits.
    static std::optional<KeyFunctionRow> Decode(const QString &hex);
    QString Encode() const;

    // 0 to 5 as coded; 255 gives kSetNulIndex, any other code kInvalidIndex.
    int functionIndex() const;
    // 0 to kInvalidIndex (the invalid entry writes FE); false for other indexes.
    bool setFunctionIndex(int index);

    // Whole percent, halves to even; the invalid text beyond 100 percent.
    QString settingText(const QString &invalidText) const;
    // Whole degrees, halves to even; the invalid text outside kRotationLow to kRotationHigh,
    // the same range an entry may have, so what is written reads back the same.
    QString rotationText(const QString &invalidText) const;
    // Editor texts (ReadEditorValue): false refuses the text and changes nothing.
    bool setSettingText(const QString &text, const QString &invalidText);
    bool setRotationText(const QString &text, const QString &invalidText);

private:
    QByteArray m_bytes;
};

} // namespace sensor
