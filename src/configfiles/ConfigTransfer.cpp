#include "configfiles/ConfigTransfer.h"

#include "core/Guard.h"
#include "datapoints/DisplayedCpItems.h"
#include "datapoints/INvForm.h"
#include "datapoints/MatrixRecords.h"
#include "lns/Lns.h"

#include <QHash>
#include <optional>

namespace configfiles {

namespace {

using CpsPtr = std::shared_ptr<lns::CpCollection>;
using ObjectPtr = std::shared_ptr<lns::LonMarkObject>;

// CPs the import leaves alone.
constexpr int kKeepFlags = 0x04 | 0x10 | 0x80;

// Reads one CP set through the data-point layer, each CP once as a whole, which hands each element
// to DisplayValue, and prints the CPs whose elements all arrived: a read that fails half way
// leaves no cut-off CP.
class CpSetReader final : public datapoints::SilentNvForm
{
public:
    CpSetReader(DeviceConfigWriter &out, const datapoints::DisplayedCpItems *displayed)
        : m_out(out)
        , m_displayed(displayed)
    {
        // The file's element lines come from one read of the whole value, not one per element.
        m_items.SetWholeValueReads(true);
    }

    // False when the read failed.
    bool Read(const CpsPtr &cps, const ObjectPtr &readFrom, qint16 kind, qint16 nvPosition)
    {
        m_items.RemoveAll();
        m_values.clear();
        QList<std::shared_ptr<lns::ConfigProperty>> shown;
        for (const auto &cp : *cps) {
            if (!IsCpDisplayed(*cp, kind))
                continue;
            const auto item = m_items.Add(QString::number(shown.size() + 1),
                qint16(cp->ByteLength()), qint16(cp->Dimension()), qint16(cp->TypeIndex()), {}, {},
                kind, kind == datapoints::DisplayedCpItem::OwnerNv ? nvPosition : qint16(-1));
            item->SetName(cp->Name());
            shown.append(cp);
        }
        if (shown.isEmpty())
            return true;
        m_values.resize(shown.size());
        const bool ok = m_items.ReadCpItems(*this, readFrom);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const auto &cp = shown.at(i);
            if (m_values.at(i).size() == cp->Dimension())
                m_out.WriteCpLines(
                    cp->TypeIndex(), cp->Dimension(), cp->ByteLength(), m_values.at(i));
        }
        m_items.RemoveAll();
        return ok;
    }

    void DisplayValue(const QString &strValue, qint16 iItem, qint16) override
    {
        if (iItem >= 1 && iItem <= m_values.size())
            m_values[iItem - 1].append(strValue);
    }

private:
    // Which owner the page's item belongs to is not compared: the key and the kind decide.
    bool IsCpDisplayed(const lns::ConfigProperty &cp, qint16 kind) const
    {
        if (!m_displayed)
            return true;
        for (const auto &item : *m_displayed)
            if (item->ByteLength() == cp.ByteLength() && item->Dimension() == cp.Dimension()
                && item->TypeIndex() == cp.TypeIndex() && item->ClassIdType() == kind)
                return true;
        return false;
    }

    DeviceConfigWriter &m_out;
    const datapoints::DisplayedCpItems *m_displayed;
    datapoints::DisplayedCpItems m_items;
    QList<QStringList> m_values;
};

// The export of one file; `displayed` set means the current-view export.
class Exporter
{
public:
    Exporter(DeviceConfigWriter &out, const datapoints::DisplayedCpItems *displayed)
        : m_out(out)
        , m_reader(out, displayed)
    {
    }

    TransferReport Run(const std::shared_ptr<lns::AppDevice> &device, const ObjectPtr &only,
        ControllerRecordStore *records, const Progress &progress)
    {
        try {
            m_out.WriteHeader();
            m_out.WriteDeviceLine(device->Name());
            const auto objects = device->Interface()->lonmarkObjects();
            // The device's CPs are read through any of its objects.
            if (objects->Count() > 0)
                ReadSet(device->ConfigProperties(), objects->Item(1),
                    datapoints::DisplayedCpItem::OwnerDevice, -1, device->Name());
            for (const ObjectPtr &object : *objects) {
                if (progress)
                    progress();
                if (only && object->Index() != only->Index())
                    continue;
                WriteObject(object, records);
            }
            m_out.WriteFooter();
        } catch (const lns::LnsError &e) {
            m_report.problems.append({ TransferProblem::ServerError, core::FailureText(e) });
            m_report.aborted = true;
        }
        return m_report;
    }

private:
    void WriteObject(const ObjectPtr &object, ControllerRecordStore *records)
    {
        m_out.WriteObjectLine(object->ProgrammaticName(), object->Name());
        if (records)
            WriteExtensionBlock(object, *records);
        ReadSet(object->ConfigProperties(), object, datapoints::DisplayedCpItem::OwnerObject, -1,
            object->ProgrammaticName());
        for (const auto &nv : *object->NetworkVariables()) {
            m_out.WriteNvLine(nv->ProgrammaticName(), nv->Name());
            ReadSet(nv->ConfigProperties(), object, datapoints::DisplayedCpItem::OwnerNv,
                qint16(nv->Index() + 1), nv->ProgrammaticName());
        }
    }

    // Only an identity that a record carries gives a block.
    void WriteExtensionBlock(const ObjectPtr &object, ControllerRecordStore &records)
    {
        std::optional<datapoints::ControllerMatrixRecord> record;
        try {
            if (const auto extension = datapoints::GetMatrixExtensionRecord(object))
                record = records.Find(extension->Value1());
        } catch (const lns::LnsError &e) {
            core::LogFallback("matrix record of a block", e);
        }
        if (record && !m_out.WriteExtensionBlock(*record))
            m_report.problems.append(
                { TransferProblem::RecordUnwritable, object->ProgrammaticName() });
    }

    void ReadSet(const CpsPtr &cps, const ObjectPtr &readFrom, qint16 kind, qint16 nvPosition,
        const QString &owner)
    {
        try {
            if (cps && !m_reader.Read(cps, readFrom, kind, nvPosition))
                m_report.problems.append({ TransferProblem::ReadFailed, owner });
        } catch (const lns::LnsError &) {
            m_report.problems.append({ TransferProblem::ServerError, owner });
        } catch (const platform::VbError &) {
            m_report.problems.append({ TransferProblem::ServerError, owner });
        }
    }

    DeviceConfigWriter &m_out;
    CpSetReader m_reader;
    TransferReport m_report;
};

class Importer
{
public:
    Importer(const DeviceConfigFile &file, ControllerRecordStore &records)
        : m_file(file)
        , m_records(records)
    {
    }

    TransferReport Run(const ObjectPtr &selected, const Progress &progress)
    {
        try {
            const auto objects
                = std::dynamic_pointer_cast<lns::LonMarkObjectCollection>(selected->Parent());
            if (!objects)
                throw lns::LnsError(lns::Err::NotFound,
                    QStringLiteral("The objects of %1 cannot be reached").arg(selected->Name()));
            for (const ObjectPtr &object : *objects) {
                if (progress)
                    progress();
                ImportObject(object);
            }
        } catch (const lns::LnsError &e) {
            Problem(TransferProblem::ServerError, core::FailureText(e));
            m_report.aborted = true;
        }
        return m_report;
    }

private:
    void Problem(TransferProblem::Kind kind, const QString &owner, qsizetype line = 0)
    {
        m_report.problems.append({ kind, owner, line });
    }

    // The object's claim to run a controller type is withdrawn before its first CP changes and
    // set only after all its CPs went through, so an interruption never leaves it naming a type
    // whose CPs it does not hold. Then the object ends as the file says: the file's identity when
    // it has an extension block, else the record the object had.
    void ImportObject(const ObjectPtr &object)
    {
        const QString name = object->ProgrammaticName();
        const auto owner = m_file.FindObject(name);
        if (!owner) {
            Problem(TransferProblem::ObjectMissing, name);
            return;
        }
        m_object = object;
        m_claim = Claim::Untouched;
        m_ownRecord.reset();
        m_writeFailed = false;
        ImportSet(object->ConfigProperties(), *owner, name);
        for (const auto &nv : *object->NetworkVariables()) {
            const auto cps = nv->ConfigProperties();
            if (!cps || cps->Count() == 0)
                continue;
            const auto nvOwner = m_file.FindNv(*owner, nv->ProgrammaticName());
            if (!nvOwner)
                Problem(TransferProblem::NvMissing, nv->ProgrammaticName(), owner->line + 1);
            else
                ImportSet(cps, *nvOwner, nv->ProgrammaticName());
        }
        ImportMatrix(object, *owner);
    }

    // The record to the system first, the identity to the object last. An identity the system
    // holds with other entries, or cannot take, is still the object's: the import is incomplete.
    void ImportMatrix(const ObjectPtr &object, const DeviceConfigFile::Owner &owner)
    {
        const QString name = object->ProgrammaticName();
        const DeviceConfigFile::MatrixBlock block = m_file.ReadMatrixBlock(owner);
        if (block.status != DeviceConfigFile::MatrixBlock::Found) {
            if (block.status == DeviceConfigFile::MatrixBlock::Malformed)
                Problem(TransferProblem::MatrixMalformed, name, block.line);
            if (m_ownRecord && !m_writeFailed)
                SetClaim(object, *m_ownRecord, m_ownRecord->identity, block.line);
            return;
        }
        if (m_writeFailed || m_claim == Claim::Refused)
            return; // the CPs are not the file's: the object claims no type
        switch (m_records.Store(block.record)) {
        case ControllerRecordStore::StoreResult::Added:
        case ControllerRecordStore::StoreResult::AlreadyStored:
            break;
        case ControllerRecordStore::StoreResult::StoredDifferently:
            Problem(TransferProblem::RecordDiffers, name, block.line);
            break;
        case ControllerRecordStore::StoreResult::NoFreeSlot:
            Problem(TransferProblem::NoFreeRecord, name, block.line);
            break;
        case ControllerRecordStore::StoreResult::Failed:
            Problem(TransferProblem::ServerError, name, block.line);
            break;
        }
        SetClaim(object, m_ownRecord.value_or(datapoints::ControllerMatrixRecord {}),
            block.record.identity, block.line);
    }

    // The object's record with `identity`, its other two values as `kept` has them; the identity
    // goes in last, so the record claims nothing before it is whole.
    void SetClaim(const ObjectPtr &object, const datapoints::ControllerMatrixRecord &kept,
        const QString &identity, qsizetype line)
    {
        try {
            if (!kept.inputs.isEmpty() || !kept.states.isEmpty()) {
                auto record = datapoints::GetMatrixExtensionRecord(object);
                if (!record)
                    record = object->Extensions()->Add(QStringLiteral("HELVOR_Matrix"));
                record->SetValue2(kept.inputs);
                record->SetValue3(kept.states);
            }
            datapoints::SetMatrixClaim(object, identity);
        } catch (const lns::LnsError &) {
            Problem(TransferProblem::ServerError, object->ProgrammaticName(), line);
        }
    }

    // The object's own record, kept before its claim is withdrawn.
    void WithdrawClaim()
    {
        if (const auto record = datapoints::GetMatrixExtensionRecord(m_object))
            m_ownRecord = datapoints::ControllerMatrixRecord { record->Value1(), record->Value2(),
                record->Value3() };
        datapoints::WithdrawMatrixClaim(m_object);
    }

    // The k-th CP with one key takes the k-th value with that key in the owner's lines.
    void ImportSet(const CpsPtr &cps, const DeviceConfigFile::Owner &owner, const QString &name)
    {
        try {
            QHash<QString, int> occurrences;
            for (const auto &cp : *cps) {
                const int occurrence
                    = occurrences[CpKey(cp->TypeIndex(), cp->Dimension(), cp->ByteLength())]++;
                if (cp->Flags() & kKeepFlags)
                    continue;
                const DeviceConfigFile::CpValue value = m_file.FindCpValue(
                    owner, cp->TypeIndex(), cp->Dimension(), cp->ByteLength(), occurrence);
                if (value.status == DeviceConfigFile::CpValue::Missing)
                    Problem(TransferProblem::CpMissing, cp->Name(), owner.line + 1);
                else if (value.status == DeviceConfigFile::CpValue::Malformed)
                    Problem(TransferProblem::ValueMalformed, cp->Name(), value.line);
                else
                    Write(*cp, value);
            }
        } catch (const lns::LnsError &) {
            m_writeFailed = true;
            Problem(TransferProblem::ServerError, name, owner.line + 1);
        }
    }

    void Write(lns::ConfigProperty &cp, const DeviceConfigFile::CpValue &value)
    {
        try {
            if (m_claim == Claim::Untouched) {
                m_claim = Claim::Refused;
                WithdrawClaim();
                m_claim = Claim::Withdrawn;
            }
            if (m_claim == Claim::Refused)
                throw lns::LnsError(lns::Err::Database,
                    QStringLiteral("The type claim of %1 cannot be withdrawn")
                        .arg(m_object->ProgrammaticName()));
            cp.SetRawValues(0, cp.Dimension(), value.bytes);
            cp.StoreRawValues(0, cp.Dimension(), value.bytes);
            ++m_report.cpsWritten;
        } catch (const lns::LnsError &) {
            m_writeFailed = true;
            Problem(TransferProblem::ServerError, cp.Name(), value.line);
        }
    }

    enum class Claim { Untouched, Withdrawn, Refused };

    const DeviceConfigFile &m_file;
    ObjectPtr m_object; // the object being imported
    Claim m_claim = Claim::Untouched;
    // The object's record (identity, inputs, states) as the import found it, once withdrawn.
    std::optional<datapoints::ControllerMatrixRecord> m_ownRecord;
    bool m_writeFailed = false;
    ControllerRecordStore &m_records;
    TransferReport m_report;
};

} // namespace

int TransferReport::count(TransferProblem::Kind kind) const
{
    return int(std::count_if(problems.cbegin(), problems.cend(),
        [kind](const TransferProblem &p) { return p.kind == kind; }));
}

TransferReport WriteDeviceConfig(DeviceConfigWriter &out,
    const std::shared_ptr<lns::AppDevice> &device, ControllerRecordStore &records,
    const Progress &progress)
{
    return Exporter(out, nullptr).Run(device, nullptr, &records, progress);
}

TransferReport WriteDisplayedConfig(DeviceConfigWriter &out, const ObjectPtr &target,
    const datapoints::DisplayedCpItems *displayed, const Progress &progress)
{
    try {
        return Exporter(out, displayed).Run(lns::DeviceOfObject(target), target, nullptr, progress);
    } catch (const lns::LnsError &e) {
        TransferReport report;
        report.problems.append({ TransferProblem::ServerError, core::FailureText(e) });
        report.aborted = true;
        return report;
    }
}

TransferReport ApplyDeviceConfig(const DeviceConfigFile &file, const ObjectPtr &selected,
    ControllerRecordStore &records, const Progress &progress)
{
    if (!file.IsValid()) {
        TransferReport report;
        report.aborted = true;
        return report;
    }
    return Importer(file, records).Run(selected, progress);
}

} // namespace configfiles
