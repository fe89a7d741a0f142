#pragma once

#include "controllerfile/ControllerMatrix.h"
#include "controllerfile/HeartbeatReactionRecord.h"
#include "controllerfile/InputStateRecord.h"
#include "controllerfile/OutputStateRecord.h"
#include "controllerfile/TransitConditionRecord.h"
#include "platform/PrivateProfile.h"

#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace lns {
class System;
}

namespace controllerfile {

// A controller description file: an INI file (Windows-1252; sections and keys without regard to
// case, first match wins, blanks and one pair of quotes around a value removed) that describes a
// controller type: identity, information for the user, the four automaton CPs element by element
// ("I0", "I1", ...) and the entries of the type's inputs and states.
//
// The file is read once into a snapshot; the checks, the validation and the encoders all work on
// that snapshot, so what was validated is exactly what is written.
class ControllerDescription
{
public:
    static ControllerDescription Load(const QString &filePath); // unreadable: all values empty
    static ControllerDescription FromBytes(const QByteArray &bytes, const QString &filePath = {});

    QString FilePath() const { return m_path; }
    // The value as a reader with a buffer of that many characters gets it (at most buffer - 1
    // characters); "" for a missing key.
    QString Value(const QString &section, const QString &key, int buffer) const;
    // Element e of a section ("I" and e), as read with a 150-character buffer.
    QString Element(const QString &section, int e) const;
    // Value and Element as views into the snapshot (valid while it lives).
    QStringView ValueText(const QString &section, const QString &key, int buffer) const;
    QStringView ElementText(const QString &section, int e) const;

    // Program ID, controller type, name, revision (150-character buffers) and the format version.
    QString Identity() const;
    // The 24 entries of [InputStateName] or [OutputStateName], joined in order.
    QString JoinedEntries(const QString &section) const;
    ControllerTypeDescription TypeDescription() const;

    // The snapshot never changes, so an element is encoded once however many targets take it.
    QString Encoded(qint16 typeIndex, int e, const std::function<QString()> &encode) const;

private:
    // The sections whose elements are read one by one: a valid file has 300 of them, found in
    // one pass over each section when the file is read.
    static constexpr int kElementSlots = 300;
    static constexpr int kEncodedSlots = 252; // elements of the four CPs
    void FindElements();

    platform::ProfileData m_data;
    QString m_path;
    std::array<QStringView, kElementSlots> m_elements {}; // a missing element is a null view
    mutable std::array<std::optional<QString>, kEncodedSlots> m_encoded {};
};

inline constexpr int kElementBuffer = 150;

// Section names as the file and the messages write them.
namespace descsection {
inline const QString Global = QStringLiteral("Global");
inline const QString Interface = QStringLiteral("Interface");
inline const QString Information = QStringLiteral("Information");
inline const QString InputState = QStringLiteral("InputState");
inline const QString TransitCondition = QStringLiteral("TransitCondition");
inline const QString OutputState = QStringLiteral("OutputState");
inline const QString RecHeartbeat = QStringLiteral("RecHeartbeat");
inline const QString InputStateName = QStringLiteral("InputStateName");
inline const QString OutputStateName = QStringLiteral("OutputStateName");
} // namespace descsection

// Texts of the messages and of the file information.
enum : int {
    TextWrongFileType = 21,
    TextChooseAnotherFile = 22,
    TextWrongFormatVersion = 23,
    TextWrongProgId = 38,
    TextWrongControllerType = 39,
    TextLnsDatabase = 34,
    TextFileFaulty = 35,
    TextFaultInSection = 36,
    TextFaultElement = 37,
    TextInfoFile = 27,
    TextInfoName = 28,
    TextInfoRevision = 29,
    TextInfoDate = 1162,
    TextInfoDesigner = 30,
    TextInfoDescription = 31,
};

// Header: file type, format version, program ID and the controller type of the block (the
// LonMark object type in decimal); exact comparisons. The first fault gives its text number,
// 0 when the header is right.
int CheckIniHeader(const ControllerDescription &file, qint32 controllerType);
// The header check with its message (the fault's text, a blank, text 22); on success *info gets
// the file information text.
bool CheckIniFile(const ControllerDescription &file, qint32 controllerType, QString *info);
QString FileInformationText(const ControllerDescription &file);

// Line checks: 0 for a valid line, else the 1-based position of the first faulty token or field
// (count + 1 when text follows the last delimiter). Every number is checked against the byte or
// bit field it goes into, so a valid line always encodes.
int CheckInputStateLine(const QString &line); // 13 numbers
int CheckTransitConditionLine(const QString &line); // 26 numbers
int CheckOutputStateLine(const QString &line); // 8 numbers
int CheckRecHeartbeatLine(const QString &line); // 2 numbers
int CheckInputStateNameLine(const QString &line); // 5 fields
int CheckOutputStateNameLine(const QString &line); // 7 fields

// Lines to records; nothing for a line its check refuses.
std::optional<InputStateElement> ParseInputStateLine(const QString &line);
std::optional<TransitionRow> ParseTransitConditionLine(const QString &line);
std::optional<OutputStateElement> ParseOutputStateLine(const QString &line);
std::optional<HeartbeatReaction> ParseRecHeartbeatLine(const QString &line);

// The first fault validation finds: the section (or text 34 when the object server failed) and
// the element (its number, or the key of an identity field).
struct DescriptionFault
{
    QString Section;
    QString Element;
};
struct DescriptionValidation
{
    std::optional<DescriptionFault> Fault;
    bool TypeRecordDiffers = false; // the system holds the identity with other entries
    bool EqualTypeStored = false; // the system holds the identity with these entries
    bool Valid() const { return !Fault && !TypeRecordDiffers; }
};
// Every element line in the file's order of checks, the identity's name and revision (not empty,
// no backslash), then the type records of the system (skipped without a system).
DescriptionValidation ValidateDescription(
    const ControllerDescription &file, const std::shared_ptr<lns::System> &system);
// "<35> <36> <section>. <37>: <element>."
QString FaultMessage(const DescriptionFault &fault);
// ValidateDescription with its message; *equalTypeStored tells the storing to add no record.
bool ValidateIniFile(const ControllerDescription &file, const std::shared_ptr<lns::System> &system,
    bool *equalTypeStored = nullptr);

// Hex text of element e of one of the four CPs from the file; "" for another CP, an element out
// of range or a line that does not encode.
QString EncodeDescriptionElement(const ControllerDescription &file, qint16 typeIndex, int e);

} // namespace controllerfile
