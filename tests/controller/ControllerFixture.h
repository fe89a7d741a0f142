/*
 * Extends the data-point fixture with lookups of the system, a device's BlindsController blocks
 * and their CPs. It also has setters for the HELVOR_Matrix extension records that give a block a
 * controller type. SetType writes a block's identity, and AddTypeRecord adds the matching system
 * record under HELVOR_Matrix_k with its inputs and states texts. Prompts collects the message
 * boxes shown so far, and typeA and typeB are two identities tests can tell apart.
 */
#pragma once

#include "controllerfile/AutomatonCp.h"
#include "controllerfile/ControllerMatrix.h"
#include "datapoints/DataPointFixture.h"
#include "datapoints/MatrixRecords.h"
#include "lns/Lns.h"
#include "platformwidgets/Dialogs.h"

// Three VARDEK devices (as the data-point tests have them) and the records that give their
// controller blocks a controller type.
class ControllerTest : public DataPointTest
{
protected:
    std::shared_ptr<lns::System> System() const
    {
        return server->Networks()->Item(name)->Systems()->Item(1);
    }
    datapoints::LonMarkObjectPtr Controller(int device, int block) const
    {
        return devices[device]->Interface()->lonmarkObjects()->Item(
            QStringLiteral("BlindsController[%1]").arg(block));
    }
    static void SetType(const datapoints::LonMarkObjectPtr &object, const QString &identity)
    {
        auto record = datapoints::GetMatrixExtensionRecord(object);
        // An existing record is reused, so a repeated call does not add a second HELVOR_Matrix
        // record to the object.
        if (!record)
            record = object->Extensions()->Add(QStringLiteral("HELVOR_Matrix"));
        record->SetValue1(identity);
    }
    void AddTypeRecord(int k, const QString &identity,
        const QString &inputs = QStringLiteral("x\\"),
        const QString &states = QStringLiteral("y\\")) const
    {
        const auto record = System()->Extensions()->Add(QStringLiteral("HELVOR_Matrix_%1").arg(k));
        record->SetValue1(identity);
        record->SetValue2(inputs);
        record->SetValue3(states);
    }
    QStringList SystemKeys() const
    {
        QStringList keys;
        for (const auto &record : System()->Extensions()->Items())
            keys << record->Key();
        return keys;
    }
    // A CP of a controller block as packed hex, read from the device.
    static QString CpHex(
        const datapoints::LonMarkObjectPtr &object, const controllerfile::AutomatonCp &cp)
    {
        // The first CP that matches type index, dimension and byte length wins. Its raw bytes come
        // back as uppercase hex, or as an empty text when no CP matches.
        for (const auto &p : *object->ConfigProperties())
            if (p->TypeIndex() == cp.TypeIndex && p->Dimension() == cp.Dimension
                && p->ByteLength() == cp.ByteLength)
                return QString::fromLatin1(p->RawValue().toHex().toUpper());
        return QString();
    }
    // The prompts of the message boxes shown so far.
    static QStringList Prompts()
    {
        QStringList prompts;
        for (const platformwidgets::DialogRecord &r : platformwidgets::DialogScript::shown())
            if (r.kind == platformwidgets::DialogKind::MessageBox)
                prompts << r.prompt;
        return prompts;
    }

    // The two identities differ only in their fourth backslash-separated field, 1 against 2.
    const QString typeA = QStringLiteral("9FFFB20C0A1B0401\\22003\\Sun\\1\\1.0\\");
    const QString typeB = QStringLiteral("9FFFB20C0A1B0401\\22003\\Sun\\2\\1.0\\");
};
