/*
 * Keeps, per session, the feature list that the tree and the host read, and builds it from fixed
 * tables and the controller type records. CFeatures holds rows and optional collection keys in two
 * parallel lists. IndexOf turns a position or key into an index for Item and Remove, and throws
 * the host's collection errors. InitFeatures reads the type records, builds a new list (fixed
 * rows, then rows for each matching controller type, then the actuator rows) and only then swaps
 * it in. Rows name their parent through the node key in relative, not through any pointer.
 */
#include "shell/Features.h"

#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "core/Session.h"
#include "datapoints/HexText.h"
#include "platform/VbError.h"
#include "shell/TypeRecords.h"

#include <cmath>

namespace shell {

namespace {

// The list may stay null until InitFeatures, the host or CurrentFeatures sets it.
struct FeatureState : core::SessionPart
{
    std::shared_ptr<CFeatures> features;
};

} // namespace

std::shared_ptr<CFeatures> &gFeatures()
{
    return core::CurrentSession().part<FeatureState>().features;
}

namespace {

// The collection's errors, as the host knows them.
platform::VbError BadPosition()
{
    // Error 9, used when a position lies outside the list.
    return platform::VbError::SubscriptOutOfRange();
}

platform::VbError BadKey()
{
    return platform::VbError(5, QStringLiteral("Invalid procedure call or argument"));
}

platform::VbError KeyTaken()
{
    return platform::VbError(
        457, QStringLiteral("This key is already associated with an element of this collection"));
}

} // namespace

// The duplicate check runs only for a non-empty sKey, ignoring case, and before anything is
// created, so a refused Add changes nothing. Rows with an empty sKey may repeat freely. strKey is
// the row's own node key and is never checked. oPict is narrowed to 16 bits.
CFeaturePtr CFeatures::Add(const QString &strKey, const QString &strName, qint32 oPict,
    qint32 oSelPict, qint16 Anzahl, const QString &strProfileName, const QString &relative,
    const QString &sKey)
{
    if (!sKey.isEmpty())
        for (const QString &key : m_keys)
            if (key.compare(sKey, Qt::CaseInsensitive) == 0)
                throw KeyTaken();

    auto row = std::make_shared<CFeature>();
    row->Setrelative(relative);
    row->SetKey(strKey);
    row->SetFeatureText(strName);
    row->SetBild(qint16(oPict));
    row->SetSelectedPicture(TreePictures(oSelPict));
    row->SetAnzahl(Anzahl);
    row->SetProfileName(strProfileName);
    m_rows.append(row);
    // Appended together with the row, so position i in both lists is always the same row.
    m_keys.append(sKey);
    return row;
}

qsizetype CFeatures::IndexOf(const QVariant &vntIndexKey) const
{
    if (vntIndexKey.typeId() == QMetaType::QString) {
        const QString key = vntIndexKey.toString();
        // Keys compare without regard to case, as in the host's collections.
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            if (!m_keys[i].isEmpty() && m_keys[i].compare(key, Qt::CaseInsensitive) == 0)
                return i;
        throw BadKey();
    }
    bool ok = false;
    const double position = vntIndexKey.toDouble(&ok);
    if (!ok || !std::isfinite(position))
        throw BadKey();
    const double rounded = std::nearbyint(position);
    if (rounded < 1 || rounded > double(m_rows.size()))
        throw BadPosition();
    return qsizetype(rounded) - 1;
}

CFeaturePtr CFeatures::Item(const QVariant &vntIndexKey) const
{
    // Returns the shared row, so changes the caller makes to it show in the list.
    return m_rows[IndexOf(vntIndexKey)];
}

void CFeatures::Remove(const QVariant &vntIndexKey)
{
    const qsizetype i = IndexOf(vntIndexKey);
    // Both lists lose the same index, keeping them parallel.
    m_rows.removeAt(i);
    m_keys.removeAt(i);
}

// Creates the list on first use, so the host's Features read never gets null.
std::shared_ptr<CFeatures> CurrentFeatures()
{
    if (!gFeatures())
        gFeatures() = std::make_shared<CFeatures>();
    return gFeatures();
}

namespace {

// One row of the fixed tables. Example: { "DevLNF2&&", 983, " 2" } gets text 983 followed by " 2";
// { "BSe&&", 0, "Sensor &" } gets the literal alone.
struct FixedRow
{
    const char16_t *key;
    int text; // language text number; 0 when literal is the text
    const char16_t *literal; // the text, or what follows the language text
    qint32 pict;
    qint32 selPict;
    qint16 count;
    // Node key of the parent row, or "Root" for the top row.
    const char16_t *parent;
};

// clang-format off
const FixedRow kRowsBeforeTypes[] = {
    { u"Dev00", 969, u"", QUAD_PASSIVE, QUAD_ACTIVE, 1, u"Root" },
    // Anzahl 0: never a node, only the permission of a main-window function.
    { u"DevLNFimport", 1290, u"", TRI_PASSIVE, TRI_ACTIVE, 0, u"Dev00" },
    { u"DevJVDimport", 1291, u"", LINE_PASSIVE, LINE_ACTIVE, 0, u"Dev00" },
    { u"DevKonfigImport", 1292, u"", LINE_PASSIVE, LINE_ACTIVE, 0, u"Dev00" },
    { u"DevTypenverwaltung", 1293, u"", LINE_PASSIVE, LINE_ACTIVE, 0, u"Dev00" },
    { u"DevMotorSearch", 466, u"", LINE_PASSIVE, LINE_ACTIVE, 0, u"Dev00" },
    { u"DevTurnAssi", 454, u"", LINE_PASSIVE, LINE_ACTIVE, 0, u"Dev00" },
    { u"DevContactSet&&", 440, u"", LINE_PASSIVE, LINE_ACTIVE, 1, u"Dev00" },
    { u"DevLNF&&", 983, u"", TRI_PASSIVE, TRI_ACTIVE, 1, u"Dev00" },
    { u"DevLNF1&&", 983, u" 1", LINE_PASSIVE, LINE_ACTIVE, 1, u"DevLNF&&" },
    { u"DevLNF2&&", 983, u" 2", LINE_PASSIVE, LINE_ACTIVE, 1, u"DevLNF&&" },
    { u"DevLNF3&&", 983, u" 3", LINE_PASSIVE, LINE_ACTIVE, 1, u"DevLNF&&" },
    { u"DevLNF4&&", 983, u" 4", LINE_PASSIVE, LINE_ACTIVE, 1, u"DevLNF&&" },
    { u"Nod00", 0, u"NodeObject", TRI_PASSIVE, TRI_ACTIVE, 1, u"Dev00" },
    { u"NodVersion00", 968, u"", LINE_PASSIVE, LINE_ACTIVE, 1, u"Nod00" },
    { u"NodUhrzeit00", 972, u"", LINE_PASSIVE, LINE_ACTIVE, 1, u"Nod00" },
    { u"BSe&&", 0, u"Sensor &", TRI_PASSIVE, TRI_ACTIVE, 6, u"Dev00" },
    { u"BSeInOut&&", 973, u"", LINE_PASSIVE, LINE_ACTIVE, 6, u"BSe&&" },
    { u"BSeEinstellen&&", 974, u"", TRI_PASSIVE, TRI_ACTIVE, 6, u"BSe&&" },
    { u"BSeSndHrtbt&&", 975, u"", LINE_PASSIVE, LINE_ACTIVE, 6, u"BSeEinstellen&&" },
    { u"BSeTastenfunktion&&", 976, u"", LINE_PASSIVE, LINE_ACTIVE, 6, u"BSeEinstellen&&" },
    { u"BCo&&", 0, u"Controller &", TRI_PASSIVE, TRI_ACTIVE, 6, u"Dev00" },
    { u"BCoInOut&&", 973, u"", LINE_PASSIVE, LINE_ACTIVE, 6, u"BCo&&" },
    { u"BCoEinstellen&&", 974, u"", TRI_PASSIVE, TRI_ACTIVE, 6, u"BCo&&" },
    { u"BCoEinstellungenJVD&&", 984, u"", LINE_PASSIVE, LINE_ACTIVE, 6, u"BCoEinstellen&&" },
    { u"BCoEinstellungenFassade&&", 1322, u"", LINE_PASSIVE, LINE_ACTIVE, 6, u"BCoEinstellen&&" },
    { u"BCoTypeFile&&", 1325, u"", LINE_PASSIVE, LINE_ACTIVE, 6, u"BCo&&" },
};

// Added after the controller type rows, so the actuator rows come after them in enumeration order.
const FixedRow kRowsAfterTypes[] = {
    { u"BAc&&", 0, u"Aktor &", TRI_PASSIVE, TRI_ACTIVE, 6, u"Dev00" },
    { u"BAcInOut&&", 973, u"", LINE_PASSIVE, LINE_ACTIVE, 6, u"BAc&&" },
    { u"BAcConfig&&", 974, u"", TRI_PASSIVE, TRI_ACTIVE, 6, u"BAc&&" },
    { u"BAcBehangparameter&&", 989, u"", LINE_PASSIVE, LINE_ACTIVE, 6, u"BAcConfig&&" },
    { u"BAcTiming&&", 991, u"", LINE_PASSIVE, LINE_ACTIVE, 6, u"BAcConfig&&" },
    { u"BAcDelta&&", 439, u"", LINE_PASSIVE, LINE_ACTIVE, 6, u"BAcConfig&&" },
};
// clang-format on

template <size_t N> void AddFixedRows(CFeatures &list, const FixedRow (&rows)[N])
{
    // No collection key is passed, so these rows are found by position only and the duplicate
    // check of Add never applies. The profile name stays empty.
    for (const FixedRow &row : rows) {
        const QString literal = QString::fromUtf16(row.literal);
        const QString text = row.text ? core::GetResString(row.text) + literal : literal;
        list.Add(QString::fromUtf16(row.key), text, row.pict, row.selPict, row.count, QString(),
            QString::fromUtf16(row.parent));
    }
}

// Node keys carry the record number in three digits, so records past 999 get no rows.
constexpr int kMaxTypeRecord = 999;

// Adds one controller type as a subtree under "BCo&&". The type node holds the input group and its
// elements, the matrix row, the output group and its elements, and the heartbeat row. Every key
// carries the record number from PadNumber3, and every row has count 6 and the record's profile
// name.
void AddTypeRows(CFeatures &list, int i, const ControllerTypeRecord &record)
{
    const QString rrr = datapoints::PadNumber3(qint16(i));
    const QString &profile = record.ProfileName;
    const QString type = QStringLiteral("BCoType") + rrr + QStringLiteral("&&");
    const QString input = QStringLiteral("BCoTypeInput") + rrr;
    const QString output = QStringLiteral("BCoTypeOutput") + rrr;
    const QString amp = QStringLiteral("&&");

    // Unused elements are skipped, but each element keeps its slot number j in its key, so keys do
    // not shift when earlier slots are empty. Each element's parent is its group's key, prefix
    // plus "&&".
    auto addElements = [&](const QString &prefix, const auto &elements) {
        for (int j = 0; j < kTypeElements; ++j) {
            const TypeElement &e = elements[j];
            if (e.Kind != kUnusedKind)
                list.Add(prefix + datapoints::PadNumber3(qint16(j)) + amp, e.Name, e.Pict,
                    e.SelPict, 6, profile, prefix + amp);
        }
    };

    list.Add(type, record.Caption, TRI_PASSIVE, TRI_ACTIVE, 6, profile, QStringLiteral("BCo&&"));
    list.Add(input + amp, core::GetResString(1326), TRI_PASSIVE, TRI_ACTIVE, 6, profile, type);
    addElements(input, record.Inputs);
    list.Add(QStringLiteral("BCoTypeMatrix") + rrr + amp, core::GetResString(1327), LINE_PASSIVE,
        LINE_ACTIVE, 6, profile, type);
    list.Add(output + amp, core::GetResString(1328), TRI_PASSIVE, TRI_ACTIVE, 6, profile, type);
    addElements(output, record.States);
    list.Add(QStringLiteral("BCoTypeRecHB") + rrr + amp, core::GetResString(92), LINE_PASSIVE,
        LINE_ACTIVE, 6, profile, type);
}

} // namespace

void InitFeatures(lns::ObjectServer *server)
{
    // Read first, because the loop below walks gTypeRecords; a failure here throws before any list
    // is built.
    ReadTypeRecords(server);

    // Built aside and swapped in whole, so a failure leaves the previous list in place.
    auto list = std::make_shared<CFeatures>();
    AddFixedRows(*list, kRowsBeforeTypes);
    // The first record with an empty profile name ends the walk, and later records are ignored.
    // The walk also stops after index 999. Records of another controller type or program id are
    // skipped without ending it.
    for (int i = 0; i < gTypeRecords().size() && i <= kMaxTypeRecord; ++i) {
        const ControllerTypeRecord &record = gTypeRecords()[i];
        if (record.ProfileName.isEmpty())
            break;
        if (record.Controllertype != QLatin1String("22003")
            || record.ProgId != QLatin1String("9FFFB20C0A1B0401"))
            continue;
        AddTypeRows(*list, i, record);
    }
    AddFixedRows(*list, kRowsAfterTypes);

    gFeatures() = list;
    core::gLastSelectedKey() = QStringLiteral("-1");
}

void InitFeatures()
{
    // Uses the object server stored in the session.
    InitFeatures(core::gObjectServer());
}

} // namespace shell
