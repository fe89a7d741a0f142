/*
 * Builds the object tree's nodes from the current feature rows, one pass per command queue
 * position, handing each node to addNode. When the queue's first entry is an application device,
 * the rows are expanded once and each opened device walks them with its own DeviceSink; block rows
 * get their text from the device's objects, and controller rows are filtered by profile. Otherwise
 * a single NodeSink covers all opened objects, and each object keeps only rows of its own block
 * prefix with instance "00". Both sinks drop a node whose parent has not been handed out yet or
 * whose key already has, so parents must come before their children in the feature rows.
 */
#include "tree/TreeBuilder.h"

#include "core/BaseRes.h"
#include "core/Guard.h"
#include "core/PlugInState.h"
#include "core/ShellServices.h"
#include "datapoints/DeviceLayout.h"
#include "lns/Lns.h"
#include "shell/CommandProcessing.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"
#include "tree/NodeKeys.h"

#include <QHash>
#include <QSet>
#include <array>
#include <optional>

namespace tree {

bool IsDeviceMode()
{
    // An empty queue counts as object mode.
    return !shell::gCommandQueue().isEmpty()
        && shell::gCommandQueue().first().objectClassId == lns::ClassIds::AppDevice;
}

qint16 LastQueuePosition()
{
    // −1 for an empty queue, so the build loop runs zero times.
    return qint16(shell::gCommandQueue().size() - 1);
}

namespace {

const QString kRoot = QStringLiteral("Root");
const QString kDev00 = QStringLiteral("Dev00");

// Hands nodes out only under parents already handed out, and each key once.
class NodeSink
{
public:
    explicit NodeSink(const std::function<void(const TreeNodeEntry &)> &addNode)
        : m_addNode(addNode)
    {
    }
    void Add(const TreeNodeEntry &node)
    {
        // A repeated key is dropped.
        if (m_keys.contains(node.key))
            return;
        // An empty parentKey means a top-level node. A node whose parent only comes later is
        // dropped, not deferred.
        if (!node.parentKey.isEmpty() && !m_keys.contains(node.parentKey))
            return;
        m_addNode(node);
        m_keys.insert(node.key);
    }

private:
    // Holds a reference to the caller's function, so the sink must not outlive it.
    const std::function<void(const TreeNodeEntry &)> &m_addNode;
    QSet<QString> m_keys;
};

bool ProfilePasses(const shell::CFeature &row, const QString &identity, const QString &text)
{
    // Passes with no profile, or when the profile equals the identity and the row text is not
    // "255".
    return row.ProfileName().isEmpty()
        || (row.ProfileName() == identity && text != QLatin1String("255"));
}

// A feature row expanded for one of its count: the same for every device, so built once,
// with its key and its parent's key numbered among the distinct keys. A device then checks
// "parent handed out, key not yet" in two small arrays instead of hashing its keys.
constexpr qsizetype kTop = -1;
constexpr qsizetype kNoParent = -2;

struct ExpandedRow
{
    const shell::CFeature *row;
    QString parent;
    QString key;
    QString text;
    qsizetype keyId = 0;
    qsizetype parentId = kTop; // or kNoParent: the parent is no row's key, the node never shows
};

struct ExpandedRows
{
    QList<ExpandedRow> rows;
    qsizetype distinctKeys = 0;
};

ExpandedRows ExpandRows(const shell::CFeatures &features)
{
    ExpandedRows expanded;
    QHash<QString, qsizetype> ids;
    for (const shell::CFeaturePtr &row : features) {
        // A row without permission contributes no key and no id at all.
        if (row->Berechtigung() >= shell::NO_PERMISSION)
            continue;
        for (qint16 k = 0; k < row->Anzahl(); ++k) {
            ExpandedRow r { row.get(), ReplaceIndexPlaceholder(row->relative(), k),
                ReplaceIndexPlaceholder(row->Key(), k),
                ReplaceIndexPlaceholder(row->FeatureText(), k) };
            r.keyId = ids.emplace(r.key, ids.size()).value();
            expanded.rows.append(std::move(r));
        }
    }
    // Parents are resolved only after every key has an id. "Root" maps to kTop, and a parent that
    // is no row's key maps to kNoParent.
    for (ExpandedRow &r : expanded.rows)
        r.parentId = r.parent == kRoot ? kTop : ids.value(r.parent, kNoParent);
    expanded.distinctKeys = ids.size();
    return expanded;
}

// One device's nodes as they are handed out: a node only under a parent handed out, and each
// key once; the parent's full key is the one already built, not built again.
class DeviceSink
{
public:
    DeviceSink(const std::function<void(const TreeNodeEntry &)> &addNode, qsizetype keys)
        : m_addNode(addNode)
        , m_keys(keys)
    {
    }
    void Add(const ExpandedRow &row, TreeNodeEntry &&node)
    {
        // Skipped when this device already handed out the key or when the parent can never appear.
        if (!m_keys[row.keyId].isNull() || row.parentId == kNoParent)
            return;
        if (row.parentId != kTop) {
            // The parent's full key, index included, as stored when that parent was handed out.
            const QString &parentKey = m_keys[row.parentId];
            if (parentKey.isNull())
                return;
            node.parentKey = parentKey;
        }
        m_addNode(node);
        // The key is moved only after addNode has used the node. A non-null entry now marks the
        // key as handed out.
        m_keys[row.keyId] = std::move(node.key);
    }

private:
    const std::function<void(const TreeNodeEntry &)> &m_addNode;
    QList<QString> m_keys; // the full key of each key id handed out, null if none
};

void AddDeviceNodes(const std::function<void(const TreeNodeEntry &)> &addNode,
    const ExpandedRows &expanded, qint16 i)
{
    DeviceSink sink(addNode, expanded.distinctKeys);
    const auto device = OpenedDevice(i);
    const auto objects = device->Interface()->lonmarkObjects();
    // The controller blocks' matrix identities, read only when a row asks for one.
    std::array<std::optional<QString>, 6> identities;
    const auto identity = [&](int c) -> const QString & {
        if (!identities[c])
            identities[c] = core::GetMatrixExtension(
                objects->Item(datapoints::DeviceLayout::FirstController + 1 + c));
        return *identities[c];
    };
    // Appended to every key of this device, e.g. device 7 adds "007".
    const QString index = FormatIndex3(i);
    const QString deviceName = device->Name();
    // "<network>/<subsystem path>/<device>/": the same for every object of the device.
    QString objectPathPrefix;

    for (const ExpandedRow &expanded : expanded.rows) {
        const shell::CFeature *row = expanded.row;
        const QString &parent = expanded.parent;
        const QString &key = expanded.key;
        QString text = expanded.text;
        // Root rows are the device node itself, labelled with the device name and its alias
        // suffix.
        if (parent == kRoot) {
            sink.Add(expanded,
                { key + index, QString(), deviceName + GetObjectPath(device), row->Bild(),
                    row->SelectedPicture() });
            continue;
        }
        if (parent == kDev00) {
            // Only children of Dev00 that name a block get their text replaced by the object's
            // name plus the type text found by its full path.
            if (const qint32 position = BlockPositionOfKey(key)) {
                const auto object = objects->Item(position);
                if (objectPathPrefix.isNull()) {
                    // Built once per device from the first block found, five Parent() steps up.
                    // When that is not a Subsystem, the path part is empty.
                    const auto subsystem = object->Parent()->Parent()->Parent()->Parent()->Parent();
                    const auto *sub = dynamic_cast<const lns::Subsystem *>(subsystem.get());
                    const QString path = sub ? sub->Path() : QString();
                    objectPathPrefix = core::gNetworkName() + "/" + path + "/" + deviceName + "/";
                }
                const QString name = object->Name();
                text = name + datapoints::GetTypeTextByKey(objectPathPrefix + name);
            }
        }
        if (!row->ProfileName().isEmpty()) {
            // The controller index comes from the key's last two characters, with "LCo" keys
            // offset by 4; for example, "LCo01" gives 5. Anything outside 0..5 throws and ends the
            // whole build.
            int c = key.right(2).toInt();
            if (key.startsWith(QLatin1String("LCo")))
                c += 4;
            if (c < 0 || c > 5)
                throw lns::LnsError(lns::Err::NotFound,
                    QStringLiteral("no controller block %1 for %2").arg(c).arg(key));
            if (!ProfilePasses(*row, identity(c), text))
                continue;
        }
        sink.Add(expanded, { key + index, QString(), text, row->Bild(), row->SelectedPicture() });
    }
}

// One opened object in object mode; a failure loses only this object's remaining nodes.
void AddObjectNodes(
    NodeSink &sink, const shell::CFeatures &features, const QString &prefix, qint16 i)
{
    try {
        const auto object = OpenedObject(i);
        const QString identity = core::GetMatrixExtension(object);
        const QString index = FormatIndex3(i);
        // Rows whose text is one of these four resource strings are never shown for an object.
        const QStringList functionTexts = { core::GetResString(1290), core::GetResString(1291),
            core::GetResString(1292), core::GetResString(1293) };
        for (const shell::CFeaturePtr &row : features) {
            if (functionTexts.contains(row->FeatureText()))
                continue;
            for (qint16 k = 0; k < row->Anzahl(); ++k) {
                const QString parent = ReplaceIndexPlaceholder(row->relative(), k);
                const QString key = ReplaceIndexPlaceholder(row->Key(), k);
                const QString text = ReplaceIndexPlaceholder(row->FeatureText(), k);
                if (!ProfilePasses(*row, identity, text))
                    continue;
                if (row->Berechtigung() >= shell::NO_PERMISSION)
                    continue;
                // Keeps only rows of this object's block type at instance "00", e.g. "BSe00" for a
                // sensor.
                if (key.left(3) != prefix || !key.endsWith(QLatin1String("00")))
                    continue;
                if (parent == kDev00) {
                    // A child of Dev00 becomes a top-level node, labelled with object name, alias,
                    // "   /" and the device name.
                    sink.Add({ key + index, QString(),
                        object->Name() + GetObjectPath(object) + QStringLiteral("   /")
                            + lns::DeviceOfObject(object)->Name(),
                        row->Bild(), row->SelectedPicture() });
                } else {
                    // Other rows keep their parent, with this object's index appended.
                    sink.Add(
                        { key + index, parent + index, text, row->Bild(), row->SelectedPicture() });
                }
            }
        }
    } catch (const std::exception &e) {
        // The next object goes on.
        core::LogFailure("tree nodes of an opened object", e);
    }
}

QString PrefixOfType(qint32 type)
{
    // Types without a block prefix give "", and BuildTreeNodes skips that object.
    switch (type) {
    case datapoints::DeviceLayout::SensorType:
        return QStringLiteral("BSe");
    case datapoints::DeviceLayout::ControllerType:
        return QStringLiteral("BCo");
    case datapoints::DeviceLayout::ActuatorType:
        return QStringLiteral("BAc");
    case datapoints::DeviceLayout::SharedInputsType:
        return QStringLiteral("Met");
    default:
        return QString();
    }
}

} // namespace

bool BuildTreeNodes(const std::function<void(const TreeNodeEntry &)> &addNode,
    const std::function<void(qint16)> &progress)
{
    try {
        const auto features = shell::CurrentFeatures();
        NodeSink sink(addNode);
        const qint16 n = LastQueuePosition();
        const bool deviceMode = IsDeviceMode();
        // Rows are expanded only in device mode. Object mode expands per object inside
        // AddObjectNodes.
        const ExpandedRows rows = deviceMode ? ExpandRows(*features) : ExpandedRows();
        for (qint16 i = 0; i <= n; ++i) {
            if (progress)
                progress(i);
            if (deviceMode) {
                // Device mode bypasses NodeSink. A throw from AddDeviceNodes ends the whole build,
                // while AddObjectNodes catches its own.
                AddDeviceNodes(addNode, rows, i);
            } else {
                // OpenedObject throws when nothing is open at i, ending the build.
                const QString prefix = PrefixOfType(OpenedObject(i)->LonMarkType());
                if (!prefix.isEmpty())
                    AddObjectNodes(sink, *features, prefix, i);
            }
        }
        return true;
    } catch (const std::exception &e) {
        // The nodes handed out so far stay; no node is selected.
        core::LogFailure("tree build", e);
        return false;
    }
}

} // namespace tree
