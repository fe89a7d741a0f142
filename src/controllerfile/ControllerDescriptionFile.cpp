/*
 * Reads a controller description once into a snapshot, then checks, parses and hex-encodes its
 * lines. Load or FromBytes parses the profile, and FindElements sorts the element keys of six
 * sections into 300 fixed slots, so ElementText is an array look-up and other keys fall back to a
 * key search. Number lines are split at commas by ReadNumbers against ranges per field, and entry
 * lines at backslashes by CheckEntryFields. The public checks, the parsers and the encoders all
 * use these same readers, so a line that passes its check always encodes. ValidateDescription
 * encodes each CP element through Encoded, which caches the hex text per slot, so the later writes
 * reuse it.
 */
#include "controllerfile/ControllerDescriptionFile.h"

#include "controllerfile/AutomatonCp.h"
#include "core/BaseRes.h"
#include "datapoints/ValueCodecs.h"
#include "lns/LnsError.h"
#include "platformwidgets/Dialogs.h"

#include <QLocale>
#include <QStringList>
#include <QVarLengthArray>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <span>

namespace controllerfile {

namespace {

using descsection::Global;
using descsection::Information;
using descsection::InputState;
using descsection::InputStateName;
using descsection::Interface;
using descsection::OutputState;
using descsection::OutputStateName;
using descsection::RecHeartbeat;
using descsection::TransitCondition;

// What a number token goes into: a whole number in [min, max] (rounded, halves to even) or a
// single-precision value.
struct NumberField
{
    // Bounds are inclusive and checked after rounding, so 255.4 rounds to 255 and passes while
    // 255.6 rounds to 256 and fails.
    double min = 0;
    double max = 255;
    bool single = false;
};
constexpr NumberField kByte { 0, 255 };
// Where the file's numbers have no range of their own a byte also takes -128 to -1 and a 16-bit
// integer -32768 to -1, as two's complement (-1 gives FF); files rely on that.
constexpr NumberField kSignedByte { -128, 255 };
constexpr NumberField kSingle { 0, 0, true };
constexpr NumberField kCondition { 0, 3 };

// One entry per token of an InputState line, in order: selector, the three value-format parts,
// three singles, delay, fade, receive heartbeat and the three mode-unit parts, 13 in all.
constexpr NumberField kInputStateFields[] = { kSignedByte, { 0, 7 }, { 0, 1 }, { 0, 15 }, kSingle,
    kSingle, kSingle, kSignedByte, kSignedByte, { -32768, 65535 }, { 0, 15 }, { 0, 3 }, { 0, 3 } };
// From state, 24 conditions, to state: 26 tokens, the longest line NumberLine has to hold.
constexpr NumberField kTransitConditionFields[] = { kByte, kCondition, kCondition, kCondition,
    kCondition, kCondition, kCondition, kCondition, kCondition, kCondition, kCondition, kCondition,
    kCondition, kCondition, kCondition, kCondition, kCondition, kCondition, kCondition, kCondition,
    kCondition, kCondition, kCondition, kCondition, kCondition, kByte };
// State, source, P1, P2, then P3 with a signed 16-bit range, then hand, tracking and delay.
constexpr NumberField kOutputStateFields[] = { kSignedByte, kSignedByte, kSignedByte, kSignedByte,
    { -32768, 32767 }, kSignedByte, kSignedByte, kSignedByte };
constexpr NumberField kRecHeartbeatFields[] = { kByte, kByte };

// Numbers of a list whose every token is followed by a comma; fault is the first faulty
// position (count + 1 for text after the last comma), 0 when there is none.
struct NumberLine
{
    std::array<double, 26> values {}; // the longest line's count: no heap copy
    int count = 0;
    int fault = 0;
};

// Most tokens are plain whole numbers; only the others go through the general conversion.
double ReadToken(QStringView token, bool *ok)
{
    // The fast path takes an optional minus and 1 to 9 characters. Nine digits stay below 10^9, so
    // the value always fits qint32. Longer tokens, an empty token, a lone "-" or anything with a
    // non-digit fall through to the C-locale conversion.
    const char16_t *c = token.utf16();
    const char16_t *end = c + token.size();
    const bool negative = c != end && *c == u'-';
    if (negative)
        ++c;
    if (c != end && end - c <= 9) {
        // Tested once for all characters: a character is a digit when c - '0' is below 10.
        quint64 v = 0;
        unsigned notDigit = 0;
        for (; c != end; ++c) {
            // Characters below '0' wrap around in char16_t to large values, so they fail the
            // not-digit test too.
            const unsigned d = char16_t(*c - u'0');
            // For d up to 9, d + 6 is at most 15 and shifts to 0; any d of 10 or more leaves a
            // nonzero bit, e.g. ':' gives d 10 and 16 >> 4 = 1.
            notDigit |= (d + 6) >> 4;
            v = v * 10 + d;
        }
        if (notDigit == 0) {
            *ok = true;
            return negative ? -qint32(v) : qint32(v);
        }
    }
    // The C locale keeps the point as the decimal separator whatever the user's locale, so "1.5"
    // reads the same on every system.
    return QLocale::c().toDouble(token, ok);
}

// Reads one token per field, each ended by a comma, and stops at the first fault. Example with
// kRecHeartbeatFields: "3,255," gives 3 and 255; "3,255" faults at 2, since no comma follows 255;
// "3,255,x" faults at 3.
NumberLine ReadNumbers(QStringView line, std::span<const NumberField> fields)
{
    NumberLine result;
    double *out = result.values.data();
    qsizetype pos = 0;
    for (const NumberField &field : fields) {
        const int position = result.count + 1;
        const qsizetype comma = line.indexOf(QLatin1Char(','), pos);
        bool ok = false;
        // The comma delimits tokens, so a fraction can only be written with a point.
        const double v = comma < 0 ? 0 : ReadToken(line.sliced(pos, comma - pos).trimmed(), &ok);
        if (!ok || !std::isfinite(v)) {
            result.fault = position;
            return result;
        }
        if (field.single) {
            if (std::fabs(v) > double(std::numeric_limits<float>::max())) {
                result.fault = position;
                return result;
            }
            out[result.count++] = v;
        } else {
            // Rounds in the current mode, by default to nearest with halves to even: 2.5 gives 2,
            // 3.5 gives 4.
            const double whole = std::nearbyint(v);
            if (whole < field.min || whole > field.max) {
                result.fault = position;
                return result;
            }
            out[result.count++] = whole;
        }
        pos = comma + 1;
    }
    // Anything after the last expected comma, even blanks, makes the line faulty at count + 1.
    if (pos < line.size())
        result.fault = int(fields.size()) + 1;
    return result;
}

// Fields of an entry line whose every field is followed by a backslash, as views into the line.
using EntryFields = QVarLengthArray<QStringView, 7>;
struct EntryLine
{
    EntryFields fields;
    int fault = 0;
};

// Splits off exactly count fields, each ended by a backslash. fault is the first field without its
// backslash, or count + 1 for trailing text. Example with count 2: "a\b\" gives a and b; "a\b"
// faults at 2 with only a read.
EntryLine ReadEntry(QStringView line, int count)
{
    EntryLine result;
    qsizetype pos = 0;
    for (int n = 1; n <= count; ++n) {
        const qsizetype end = line.indexOf(QLatin1Char('\\'), pos);
        if (end < 0) {
            result.fault = n;
            return result;
        }
        result.fields.append(line.sliced(pos, end - pos));
        pos = end + 1;
    }
    if (pos < line.size())
        result.fault = count + 1;
    return result;
}

// Entry fields are stored as written and read back as whole numbers, so only the plain decimal
// form counts (no sign, blank or leading zero a reader might take otherwise).
bool WholeUpTo(QStringView text, qint64 max)
{
    // At most ten digits keeps v below 10^10, well inside qint64; "0" alone passes, "07" does not.
    if (text.isEmpty() || text.size() > 10 || (text.size() > 1 && text.front() == u'0'))
        return false;
    qint64 v = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v <= max;
}

// The fields that were read are validated before a missing delimiter is reported, so an invalid
// field 2 wins over a missing backslash after field 4. valid gets the 1-based field number and all
// fields read.
int CheckEntryFields(QStringView line, int count,
    const std::function<bool(int field, const EntryFields &fields)> &valid)
{
    const EntryLine entry = ReadEntry(line, count);
    for (int n = 1; n <= int(entry.fields.size()); ++n)
        if (!valid(n, entry.fields))
            return n;
    return entry.fault;
}

// Goes through qint32 first so negative values become two's complement bytes: -1 gives 255, -128
// gives 128. The field ranges keep v within -128 to 255.
quint8 Byte(double v)
{
    return quint8(qint32(v));
}

// The sections read element by element, in the order of their slots.
struct ElementSection
{
    const QString *name;
    int count;
};
// ElementSlot and FindElements both walk this table, so their slot offsets agree by construction.
const ElementSection kElementSections[] = {
    { &InputState, InputStateCp.Dimension },
    { &InputStateName, kAutomatonInputs },
    { &TransitCondition, TransitConditionCp.Dimension },
    { &OutputStateName, kAutomatonStates },
    { &OutputState, OutputStateCp.Dimension },
    { &RecHeartbeat, HeartbeatReactionCp.Dimension },
};

// The slot of element e of a section, -1 for another section or an element beyond the count.
int ElementSlot(const QString &section, int e)
{
    int offset = 0;
    for (const ElementSection &s : kElementSections) {
        // The text comparison is case-sensitive, so only the exact section spelling finds a slot;
        // other spellings fall back to a key search in ElementText.
        if (&section == s.name || section == *s.name)
            return e >= 0 && e < s.count ? offset + e : -1;
        offset += s.count;
    }
    return -1;
}

// The element a case-folded key name stands for (exactly "i" and the number as written by
// Element), -1 for any other name.
int ElementNumber(QStringView name, int count)
{
    // Accepts "i" plus one to three digits without a leading zero: "i0" gives 0 and "i17" gives
    // 17, while "i", "i07", "i1000" and "i5x" give -1. The result must also be below count.
    const char16_t *c = name.utf16();
    const char16_t *end = c + name.size();
    if (end - c < 2 || end - c > 4 || c[0] != u'i' || (c[1] == u'0' && end - c > 2))
        return -1;
    int e = 0;
    for (++c; c != end; ++c) {
        if (*c < u'0' || *c > u'9')
            return -1;
        e = e * 10 + (*c - u'0');
    }
    return e < count ? e : -1;
}

constexpr const AutomatonCp *kEncodedCps[]
    = { &InputStateCp, &TransitConditionCp, &OutputStateCp, &HeartbeatReactionCp };

int EncodedSlot(qint16 typeIndex, int e)
{
    int offset = 0;
    for (const AutomatonCp *cp : kEncodedCps) {
        if (cp->TypeIndex == typeIndex)
            return e >= 0 && e < cp->Dimension ? offset + e : -1;
        offset += cp->Dimension;
    }
    return -1;
}

QString FileNameOnly(const QString &path)
{
    // lastIndexOf gives -1 when neither separator is present, so cut + 1 is 0 and the whole path
    // is kept. Both separators count, so Windows and Unix paths work.
    const qsizetype cut
        = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

} // namespace

// ---- the snapshot ----

static_assert(InputStateCp.Dimension + kAutomatonInputs + TransitConditionCp.Dimension
        + kAutomatonStates + OutputStateCp.Dimension + HeartbeatReactionCp.Dimension
    == 300);
static_assert(InputStateCp.Dimension + TransitConditionCp.Dimension + OutputStateCp.Dimension
        + HeartbeatReactionCp.Dimension
    == 252);

// An unreadable file gives empty values, so the header check is where it gets refused.
ControllerDescription ControllerDescription::Load(const QString &filePath)
{
    ControllerDescription file;
    file.m_data = platform::ProfileData::Load(filePath);
    file.m_path = filePath;
    // Must run after m_data is set, because the slots hold views into it.
    file.FindElements();
    return file;
}

ControllerDescription ControllerDescription::FromBytes(
    const QByteArray &bytes, const QString &filePath)
{
    ControllerDescription file;
    file.m_data = platform::ProfileData::FromBytes(bytes);
    file.m_path = filePath;
    file.FindElements();
    return file;
}

void ControllerDescription::FindElements()
{
    // slot advances by each section's count, giving the same offsets as ElementSlot.
    QStringView *slot = m_elements.data();
    for (const ElementSection &s : kElementSections) {
        // The first key of a name wins, as for a look-up.
        m_data.ForEachKey(*s.name, [slot, count = s.count](QStringView name, QStringView value) {
            const int e = ElementNumber(name, count);
            if (e >= 0 && slot[e].isNull())
                slot[e] = value;
        });
        slot += s.count;
    }
}

QStringView ControllerDescription::ValueText(
    const QString &section, const QString &key, int buffer) const
{
    // A missing key yields a null view, which toString turns into "". Example: buffer 60 keeps at
    // most 59 characters; a buffer of 0 or 1 keeps none.
    return m_data.FindView(section, key).value_or(QStringView()).left(std::max(buffer - 1, 0));
}

QString ControllerDescription::Value(const QString &section, const QString &key, int buffer) const
{
    return ValueText(section, key, buffer).toString();
}

QStringView ControllerDescription::ElementText(const QString &section, int e) const
{
    const int slot = ElementSlot(section, e);
    // The slot already holds a view into the snapshot, so no look-up is needed; the 150-character
    // buffer keeps 149 characters.
    if (slot >= 0)
        return m_elements[slot].left(kElementBuffer - 1);
    // For a section without slots, or an e beyond its count, builds the key "I" plus e in decimal
    // on the stack. Twelve characters hold any int with its sign, so "I-5" or "I2147483647" fits.
    std::array<char, 12> digits {};
    const char *end = std::to_chars(digits.data(), digits.data() + digits.size(), e).ptr;
    std::array<QChar, 13> key { QLatin1Char('I') };
    qsizetype size = 1;
    for (const char *d = digits.data(); d != end; ++d)
        key[size++] = QLatin1Char(*d);
    return ValueText(section, QString::fromRawData(key.data(), size), kElementBuffer);
}

QString ControllerDescription::Element(const QString &section, int e) const
{
    return ElementText(section, e).toString();
}

QString ControllerDescription::Identity() const
{
    // The format version is read with a 60-character buffer and the other four fields with 150.
    // MakeMatrixIdentity ends each field with a backslash.
    return MakeMatrixIdentity(Value(Interface, QStringLiteral("ProgId"), kElementBuffer),
        Value(Interface, QStringLiteral("Controllertype"), kElementBuffer),
        Value(Information, QStringLiteral("Controllername"), kElementBuffer),
        Value(Information, QStringLiteral("Controllerrevision"), kElementBuffer),
        Value(Global, QStringLiteral("Fileformatversion"), 60));
}

QString ControllerDescription::JoinedEntries(const QString &section) const
{
    QString joined;
    for (int e = 0; e < kAutomatonStates; ++e)
        joined += ElementText(section, e);
    return joined;
}

ControllerTypeDescription ControllerDescription::TypeDescription() const
{
    return { Identity(), JoinedEntries(InputStateName), JoinedEntries(OutputStateName) };
}

QString ControllerDescription::Encoded(
    qint16 typeIndex, int e, const std::function<QString()> &encode) const
{
    // Pairs outside the four CPs or their dimensions are encoded on every call and never cached.
    const int slot = EncodedSlot(typeIndex, e);
    if (slot < 0)
        return encode();
    std::optional<QString> &hex = m_encoded[slot];
    // An empty result is cached too, so a line that does not encode is not parsed again.
    if (!hex)
        hex = encode();
    return *hex;
}

// ---- header and information ----

int CheckIniHeader(const ControllerDescription &file, qint32 controllerType)
{
    // The checks run in this order and the first mismatch decides the text: a file with the wrong
    // type and the wrong version reports only the wrong type.
    if (file.ValueText(Global, QStringLiteral("Filetype"), 60)
        != QLatin1String("HELVOR controller description"))
        return TextWrongFileType;
    if (file.ValueText(Global, QStringLiteral("Fileformatversion"), 60) != QLatin1String("1.0"))
        return TextWrongFormatVersion;
    if (file.ValueText(Interface, QStringLiteral("ProgId"), 60)
        != QLatin1String("9FFFB20C0A1B0401"))
        return TextWrongProgId;
    if (file.ValueText(Interface, QStringLiteral("Controllertype"), 60)
        != QString::number(controllerType))
        return TextWrongControllerType;
    return 0;
}

bool CheckIniFile(const ControllerDescription &file, qint32 controllerType, QString *info)
{
    const int fault = CheckIniHeader(file, controllerType);
    if (fault != 0) {
        platformwidgets::MsgBox(core::GetResString(fault) + QLatin1Char(' ')
                + core::GetResString(TextChooseAnotherFile),
            platformwidgets::vbCritical);
        return false;
    }
    if (info)
        *info = FileInformationText(file);
    return true;
}

QString FileInformationText(const ControllerDescription &file)
{
    const QString crlf = QStringLiteral("\r\n");
    // Each line reads " <text> : <value>" and ends with CRLF; the extra crlf after the file and
    // designer lines leaves blank lines between the groups.
    auto line = [&](int text, const QString &value) {
        return QLatin1Char(' ') + core::GetResString(text) + QStringLiteral(" : ") + value + crlf;
    };
    auto info = [&](const char *key, int buffer = 60) {
        return file.Value(Information, QLatin1String(key), buffer);
    };
    // Only the file name is shown, not its folder. The description gets a 300-character buffer,
    // the other fields 60.
    return line(TextInfoFile, FileNameOnly(file.FilePath())) + crlf
        + line(TextInfoName, info("Controllername"))
        + line(TextInfoRevision, info("Controllerrevision")) + line(TextInfoDate, info("Date"))
        + line(TextInfoDesigner, info("Designer")) + crlf
        + line(TextInfoDescription, info("Description", 300));
}

// ---- line checks and parsers ----

int CheckInputStateLine(const QString &line)
{
    return ReadNumbers(line, kInputStateFields).fault;
}

int CheckTransitConditionLine(const QString &line)
{
    return ReadNumbers(line, kTransitConditionFields).fault;
}

int CheckOutputStateLine(const QString &line)
{
    return ReadNumbers(line, kOutputStateFields).fault;
}

int CheckRecHeartbeatLine(const QString &line)
{
    return ReadNumbers(line, kRecHeartbeatFields).fault;
}

namespace {

// On views of the snapshot's lines: the validation and the encoders read without a copy.
int InputStateNameFault(QStringView line)
{
    // Field 1 is free text, fields 2 to 4 take 0 to 255 and field 5 only 0 or 1. Example:
    // "Temp\1\2\3\1\" is valid, "Temp\1\2\300\1\" faults at 4.
    return CheckEntryFields(line, 5, [](int n, const EntryFields &f) {
        switch (n) {
        case 1:
            return true;
        case 5:
            return WholeUpTo(f[n - 1], 1);
        default:
            return WholeUpTo(f[n - 1], 255);
        }
    });
}

} // namespace

int CheckInputStateNameLine(const QString &line)
{
    return InputStateNameFault(line);
}

namespace {

int OutputStateNameFault(QStringView line)
{
    return CheckEntryFields(line, 7, [](int n, const EntryFields &f) {
        switch (n) {
        case 1:
            return true;
        case 2:
        case 3: // pictures of a state the type does not use may be any
            // Fields 2 and 3 take 0 to 6 unless field 1 is exactly "255"; then they take 0 to 255.
            return WholeUpTo(f[n - 1], f[0] == QLatin1String("255") ? 255 : 6);
        case 4:
            return WholeUpTo(f[n - 1], 255);
        case 5:
            return WholeUpTo(f[n - 1], 16777215);
        default:
            return WholeUpTo(f[n - 1], 1);
        }
    });
}

} // namespace

int CheckOutputStateNameLine(const QString &line)
{
    return OutputStateNameFault(line);
}

namespace {

std::optional<InputStateElement> InputStateOf(QStringView line)
{
    const NumberLine n = ReadNumbers(line, kInputStateFields);
    if (n.fault)
        return std::nullopt;
    const double *t = n.values.data();
    InputStateElement e;
    e.Selector = Byte(t[0]);
    e.ValueFormat = InputStateElement::MakeValueFormat(int(t[1]), t[2] != 0, int(t[3]));
    e.V1 = float(t[4]);
    e.V2 = float(t[5]);
    e.V3 = float(t[6]);
    e.Delay = Byte(t[7]);
    e.Fade = Byte(t[8]);
    // The field range -32768 to 65535 maps to 16 bits through qint32: -1 gives 65535, 40000 stays
    // 40000.
    e.ReceiveHeartbeat = quint16(qint32(t[9]));
    e.ModeUnits = InputStateElement::MakeModeUnits(int(t[10]), int(t[11]), int(t[12]));
    return e;
}

} // namespace

std::optional<InputStateElement> ParseInputStateLine(const QString &line)
{
    return InputStateOf(line);
}

namespace {

std::optional<TransitionRow> TransitionRowOf(QStringView line)
{
    const NumberLine n = ReadNumbers(line, kTransitConditionFields);
    if (n.fault)
        return std::nullopt;
    TransitionRow row;
    const double *t = n.values.data();
    row.From = Byte(t[0]);
    quint8 *conditions = row.Conditions.data();
    for (int i = 0; i < 24; ++i)
        conditions[i] = Byte(t[1 + i]);
    row.To = Byte(t[25]);
    return row;
}

} // namespace

std::optional<TransitionRow> ParseTransitConditionLine(const QString &line)
{
    return TransitionRowOf(line);
}

namespace {

std::optional<OutputStateElement> OutputStateOf(QStringView line)
{
    const NumberLine n = ReadNumbers(line, kOutputStateFields);
    if (n.fault)
        return std::nullopt;
    const double *t = n.values.data();
    OutputStateElement e;
    e.State = Byte(t[0]);
    e.Source = Byte(t[1]);
    e.P1 = Byte(t[2]);
    e.P2 = Byte(t[3]);
    // P3 passes through the angle conversion as text and is read back in base 16. Its token range
    // is -32768 to 32767.
    e.P3 = quint16(datapoints::ClampAngleToHex(qint32(t[4])).toUInt(nullptr, 16));
    e.Hand = Byte(t[5]);
    e.Tracking = Byte(t[6]);
    e.Delay = Byte(t[7]);
    return e;
}

} // namespace

std::optional<OutputStateElement> ParseOutputStateLine(const QString &line)
{
    return OutputStateOf(line);
}

namespace {

std::optional<HeartbeatReaction> HeartbeatReactionOf(QStringView line)
{
    const NumberLine n = ReadNumbers(line, kRecHeartbeatFields);
    if (n.fault)
        return std::nullopt;
    // The file holds the time code itself; 255 is no time.
    return HeartbeatReaction { Byte(n.values[0]), Byte(n.values[1]) };
}

} // namespace

std::optional<HeartbeatReaction> ParseRecHeartbeatLine(const QString &line)
{
    return HeartbeatReactionOf(line);
}

// ---- validation ----

DescriptionValidation ValidateDescription(
    const ControllerDescription &file, const std::shared_ptr<lns::System> &system)
{
    // An element of a CP is checked by encoding it: a line encodes exactly when its check finds
    // no fault, and the writes that follow take the encoding made here.
    struct Lines
    {
        const QString &section;
        int count;
        // Set for entry sections, whose lines have no CP encoding; null for CP sections, which are
        // checked by encoding.
        int (*check)(QStringView); // entry lines
        qint16 typeIndex; // CP lines
    };
    const Lines order[] = {
        { InputState, InputStateCp.Dimension, nullptr, InputStateCp.TypeIndex },
        { InputStateName, kAutomatonInputs, InputStateNameFault, 0 },
        { TransitCondition, TransitConditionCp.Dimension, nullptr, TransitConditionCp.TypeIndex },
        { OutputStateName, kAutomatonStates, OutputStateNameFault, 0 },
        { OutputState, OutputStateCp.Dimension, nullptr, OutputStateCp.TypeIndex },
        { RecHeartbeat, HeartbeatReactionCp.Dimension, nullptr, HeartbeatReactionCp.TypeIndex },
    };
    DescriptionValidation result;
    for (const Lines &lines : order)
        for (int e = 0; e < lines.count; ++e)
            if (lines.check ? lines.check(file.ElementText(lines.section, e)) != 0
                            : EncodeDescriptionElement(file, lines.typeIndex, e).isEmpty()) {
                result.Fault = DescriptionFault { lines.section, QString::number(e) };
                return result;
            }
    // An empty field or a backslash would shift the identity's fields: the type could never be
    // found again.
    for (const char *key : { "Controllername", "Controllerrevision" }) {
        // Read with the 150-character buffer that Identity uses, so the checked text is the text
        // joined into the identity.
        const QStringView value = file.ValueText(Information, QLatin1String(key), kElementBuffer);
        if (value.isEmpty() || value.contains(QLatin1Char('\\'))) {
            result.Fault = DescriptionFault { Information, QLatin1String(key) };
            return result;
        }
    }
    if (!system)
        return result;
    try {
        const ControllerTypeDescription type = file.TypeDescription();
        switch (CompareWithStoredTypes(system, type.Identity, type.Inputs, type.States)) {
        case StoredType::Different:
            result.TypeRecordDiffers = true;
            break;
        case StoredType::Equal:
            result.EqualTypeStored = true;
            break;
        case StoredType::None:
            break;
        }
    } catch (const lns::LnsError &) {
        // The section slot carries text 34 and the element "0", so FaultMessage names the object
        // server in place of a section.
        result.Fault
            = DescriptionFault { core::GetResString(TextLnsDatabase), QStringLiteral("0") };
    }
    return result;
}

QString FaultMessage(const DescriptionFault &fault)
{
    return core::GetResString(TextFileFaulty) + QLatin1Char(' ')
        + core::GetResString(TextFaultInSection) + QLatin1Char(' ') + fault.Section
        + QStringLiteral(". ") + core::GetResString(TextFaultElement) + QStringLiteral(": ")
        + fault.Element + QLatin1Char('.');
}

bool ValidateIniFile(const ControllerDescription &file, const std::shared_ptr<lns::System> &system,
    bool *equalTypeStored)
{
    const DescriptionValidation v = ValidateDescription(file, system);
    if (v.Fault)
        platformwidgets::MsgBox(FaultMessage(*v.Fault), platformwidgets::vbCritical);
    else if (v.TypeRecordDiffers)
        platformwidgets::MsgBox(
            core::GetResString(TextTypeRecordDiffers), platformwidgets::vbCritical);
    if (equalTypeStored)
        *equalTypeStored = v.Valid() && v.EqualTypeStored;
    return v.Valid();
}

// ---- encoding ----

QString EncodeDescriptionElement(const ControllerDescription &file, qint16 typeIndex, int e)
{
    // The lambda runs only on a cache miss. It picks the parser by type index and checks e against
    // that CP's dimension, so an unknown pair gives "".
    return file.Encoded(typeIndex, e, [&file, typeIndex, e] {
        // A parser that refuses the line yields "", which callers take as does-not-encode.
        auto hex = [](const auto &parsed) { return parsed ? parsed->ToHex() : QString(); };
        auto in = [e](const AutomatonCp &cp) { return e >= 0 && e < cp.Dimension; };
        if (typeIndex == InputStateCp.TypeIndex && in(InputStateCp))
            return hex(InputStateOf(file.ElementText(InputState, e)));
        if (typeIndex == TransitConditionCp.TypeIndex && in(TransitConditionCp))
            return hex(TransitionRowOf(file.ElementText(TransitCondition, e)));
        if (typeIndex == OutputStateCp.TypeIndex && in(OutputStateCp))
            return hex(OutputStateOf(file.ElementText(OutputState, e)));
        if (typeIndex == HeartbeatReactionCp.TypeIndex && in(HeartbeatReactionCp))
            return hex(HeartbeatReactionOf(file.ElementText(RecHeartbeat, e)));
        return QString();
    });
}

} // namespace controllerfile
