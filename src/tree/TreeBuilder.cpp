#include "tree/TreeBuilder.h"

#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "core/ShellServices.h"
#include "datapoints/DeviceLayout.h"
#include "lns/Lns.h"
#include "shell/CommandProcessing.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"
#include "tree/NodeKeys.h"

#include <QSet>
#include <array>
#include <optional>

bool IsDeviceMode()
{
    return !gCommandQueue.isEmpty()
        && gCommandQueue.first().objectClassId == lns::ClassIds::AppDevice;
}

qint16 LastQueuePosition()
{
    return qint16(gCommandQueue.size() - 1);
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
        if (m_keys.contains(node.key))
            return;
        if (!node.parentKey.isEmpty() && !m_keys.contains(node.parentKey))
            return;
        m_addNode(node);
        m_keys.insert(node.key);
    }
    void Reserve(qsizetype count) { m_keys.reserve(count); }

private:
    const std::function<void(const TreeNodeEntry &)> &m_addNode;
    QSet<QString> m_keys;
};

bool ProfilePasses(const CFeature &row, const QString &identity, const QString &text)
{
    return row.ProfileName().isEmpty()
        || (row.ProfileName() == identity && text != QLatin1String("255"));
}

// A feature row expanded for one of its count: the same for every device, so built once.
struct ExpandedRow
{
    const CFeature *row;
    QString parent;
    QString key;
    QString text;
};

QList<ExpandedRow> ExpandRows(const CFeatures &features)
{
    QList<ExpandedRow> rows;
    for (const CFeaturePtr &row : features) {
        if (row->Berechtigung() >= NO_PERMISSION)
            continue;
        for (qint16 k = 0; k < row->Anzahl(); ++k)
            rows.append({ row.get(), ReplaceIndexPlaceholder(row->relative(), k),
                ReplaceIndexPlaceholder(row->Key(), k),
                ReplaceIndexPlaceholder(row->FeatureText(), k) });
    }
    return rows;
}

void AddDeviceNodes(NodeSink &sink, const QList<ExpandedRow> &rows, qint16 i)
{
    const auto device = OpenedDevice(i);
    const auto objects = device->Interface()->lonmarkObjects();
    // The controller blocks' matrix identities, read only when a row asks for one.
    std::array<std::optional<QString>, 6> identities;
    const auto identity = [&](int c) -> const QString & {
        if (!identities[c])
            identities[c]
                = GetMatrixExtension(objects->Item(DeviceLayout::FirstController + 1 + c));
        return *identities[c];
    };
    const QString index = FormatIndex3(i);
    const QString deviceName = device->Name();
    // "<network>/<subsystem path>/<device>/": the same for every object of the device.
    QString objectPathPrefix;

    for (const ExpandedRow &expanded : rows) {
        const CFeature *row = expanded.row;
        const QString &parent = expanded.parent;
        const QString &key = expanded.key;
        QString text = expanded.text;
        if (parent == kRoot) {
            sink.Add({ key + index, QString(), deviceName + GetObjectPath(device), row->Bild(),
                row->SelectedPicture() });
            continue;
        }
        if (parent == kDev00) {
            if (const qint32 position = BlockPositionOfKey(key)) {
                const auto object = objects->Item(position);
                if (objectPathPrefix.isNull()) {
                    const auto subsystem = object->Parent()->Parent()->Parent()->Parent()->Parent();
                    const auto *sub = dynamic_cast<const lns::Subsystem *>(subsystem.get());
                    const QString path = sub ? sub->Path() : QString();
                    objectPathPrefix = gNetworkName + "/" + path + "/" + deviceName + "/";
                }
                const QString name = object->Name();
                text = name + GetTypeTextByKey(objectPathPrefix + name);
            }
        }
        if (!row->ProfileName().isEmpty()) {
            int c = key.right(2).toInt();
            if (key.startsWith(QLatin1String("LCo")))
                c += 4;
            if (c < 0 || c > 5)
                throw lns::LnsError(lns::Err::NotFound,
                    QStringLiteral("no controller block %1 for %2").arg(c).arg(key));
            if (!ProfilePasses(*row, identity(c), text))
                continue;
        }
        sink.Add({ key + index, parent + index, text, row->Bild(), row->SelectedPicture() });
    }
}

// One opened object in object mode; a failure loses only this object's remaining nodes.
void AddObjectNodes(NodeSink &sink, const CFeatures &features, const QString &prefix, qint16 i)
{
    try {
        const auto object = OpenedObject(i);
        const QString identity = GetMatrixExtension(object);
        const QString index = FormatIndex3(i);
        const QStringList functionTexts
            = { GetResString(1290), GetResString(1291), GetResString(1292), GetResString(1293) };
        for (const CFeaturePtr &row : features) {
            if (functionTexts.contains(row->FeatureText()))
                continue;
            for (qint16 k = 0; k < row->Anzahl(); ++k) {
                const QString parent = ReplaceIndexPlaceholder(row->relative(), k);
                const QString key = ReplaceIndexPlaceholder(row->Key(), k);
                const QString text = ReplaceIndexPlaceholder(row->FeatureText(), k);
                if (!ProfilePasses(*row, identity, text))
                    continue;
                if (row->Berechtigung() >= NO_PERMISSION)
                    continue;
                if (key.left(3) != prefix || !key.endsWith(QLatin1String("00")))
                    continue;
                if (parent == kDev00) {
                    sink.Add({ key + index, QString(),
                        object->Name() + GetObjectPath(object) + QStringLiteral("   /")
                            + DeviceOfObject(object)->Name(),
                        row->Bild(), row->SelectedPicture() });
                } else {
                    sink.Add(
                        { key + index, parent + index, text, row->Bild(), row->SelectedPicture() });
                }
            }
        }
    } catch (const std::exception &) {
        // Error text of "ftree.AddTrvNode" is built and dropped; the next object goes on.
    }
}

QString PrefixOfType(qint32 type)
{
    switch (type) {
    case DeviceLayout::SensorType:
        return QStringLiteral("BSe");
    case DeviceLayout::ControllerType:
        return QStringLiteral("BCo");
    case DeviceLayout::ActuatorType:
        return QStringLiteral("BAc");
    case DeviceLayout::SharedInputsType:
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
        const auto features = CurrentFeatures();
        NodeSink sink(addNode);
        const qint16 n = LastQueuePosition();
        const bool deviceMode = IsDeviceMode();
        const QList<ExpandedRow> rows = deviceMode ? ExpandRows(*features) : QList<ExpandedRow>();
        sink.Reserve(rows.size() * (n + 1));
        for (qint16 i = 0; i <= n; ++i) {
            if (progress)
                progress(i);
            if (deviceMode) {
                AddDeviceNodes(sink, rows, i);
            } else {
                const QString prefix = PrefixOfType(OpenedObject(i)->LonMarkType());
                if (!prefix.isEmpty())
                    AddObjectNodes(sink, *features, prefix, i);
            }
        }
        return true;
    } catch (const std::exception &) {
        // Error text of "ftree.UpdateTree" is built and dropped.
        return false;
    }
}
