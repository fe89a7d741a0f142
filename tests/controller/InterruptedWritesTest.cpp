// A controller description written by the tool's routine or by the loader page, ended after each
// single database transaction as a killed process would end it: every block is left as it was or
// claiming no type, never naming a type whose four automaton CPs it does not hold.
#include "controller/formConfigLoad.h"
#include "controllerfile/AutomatonCp.h"
#include "controllerfile/ControllerDescriptionFile.h"
#include "controllerfile/ControllerMatrix.h"
#include "core/BaseRes.h"
#include "core/ShellServices.h"
#include "lns/NetworkDb.h"
#include "sensor/SensorFixture.h"
#include "support/FullDisk.h"
#include "support/TestDialogs.h"

#include <QCheckBox>
#include <QHash>
#include <iostream>

namespace {

const QString kOld = QStringLiteral(CONTROLLER_TEST_DATA "/Sunshade.INI");
const QString kNew = QStringLiteral(VARDEK_DEVICES_DIR "/SunBlind.INI");
const controllerfile::AutomatonCp *const kCps[]
    = { &controllerfile::InputStateCp, &controllerfile::TransitConditionCp,
          &controllerfile::OutputStateCp, &controllerfile::HeartbeatReactionCp };

class InterruptedWritesTest : public SensorTest
{
protected:
    void SetUp() override
    {
        SensorTest::SetUp();
        OpenDevices(2);
    }
    void TearDown() override
    {
        lns::NetworkDb::EndChangesAfter(-1);
        ClearTypes();
        SensorTest::TearDown();
    }
    // No type records, no claims, fresh automaton CPs.
    static void ClearTypes()
    {
        for (const auto &record : core::gSystem()->Extensions()->Items())
            core::gSystem()->Extensions()->Remove(record->Key());
        for (int d = 1; d <= 2; ++d) {
            datapoints::WithdrawMatrixClaim(Object(d, 7));
            for (const controllerfile::AutomatonCp *cp : kCps)
                CpOf(d, *cp)->SetRawValues(
                    0, cp->Dimension, QByteArray::fromHex(cp->DefaultValue().toLatin1()));
        }
    }
    static std::shared_ptr<lns::ConfigProperty> CpOf(
        int device, const controllerfile::AutomatonCp &cp)
    {
        for (const auto &p : *Object(device, 7)->ConfigProperties())
            if (p->TypeIndex() == cp.TypeIndex && p->Dimension() == cp.Dimension)
                return p;
        return nullptr;
    }
    // The four automaton CPs as a description encodes them (once per file), or as a block holds
    // them.
    static QStringList Encoded(const QString &path)
    {
        static QHash<QString, QStringList> encoded;
        if (!encoded.contains(path)) {
            const auto file = controllerfile::ControllerDescription::Load(path);
            QStringList cps;
            for (const controllerfile::AutomatonCp *cp : kCps) {
                QString all;
                for (int e = 0; e < cp->Dimension; ++e)
                    all += controllerfile::EncodeDescriptionElement(file, cp->TypeIndex, e);
                cps << all;
            }
            encoded.insert(path, cps);
        }
        return encoded.value(path);
    }
    static QStringList Held(int device)
    {
        QStringList cps;
        for (const controllerfile::AutomatonCp *cp : kCps)
            cps << QString::fromLatin1(CpOf(device, *cp)->RawValue().toHex().toUpper());
        return cps;
    }
    // How a write is cut short after its first transactions: the process ends there, or the
    // disk is full from there on.
    enum class Cut { ProcessEnds, DiskFull };
    // Both blocks run the old type, then `write` runs, cut after `steps` transactions when
    // steps >= 0. Gives the transactions it made.
    template <class Write> qint64 RunEndedAfter(int steps, Write write, Cut cut = Cut::ProcessEnds)
    {
        // The old type as its write leaves it.
        ClearTypes();
        const controllerfile::ControllerTypeDescription type
            = controllerfile::ControllerDescription::Load(kOld).TypeDescription();
        datapoints::StoreMatrixRecord(
            *core::gSystem(), { type.Identity, type.Inputs, type.States });
        for (int d = 1; d <= 2; ++d) {
            for (int i = 0; i < 4; ++i)
                CpOf(d, *kCps[i])
                    ->SetRawValues(
                        0, kCps[i]->Dimension, QByteArray::fromHex(Encoded(kOld).at(i).toLatin1()));
            datapoints::SetMatrixClaim(Object(d, 7), type.Identity);
        }
        const qint64 start = lns::NetworkDb::Commits();
        if (cut == Cut::DiskFull && steps >= 0) {
            const FullDisk full([end = start + steps] { return lns::NetworkDb::Commits() >= end; });
            write();
        } else {
            lns::NetworkDb::EndChangesAfter(steps);
            write();
            lns::NetworkDb::EndChangesAfter(-1);
        }
        return lns::NetworkDb::Commits() - start;
    }
    // A block is true when it claims no type, or a stored type whose CPs it holds.
    struct Tally
    {
        int steps = 0, blocks = 0, falseClaims = 0, claimsLeft = 0;
    };
    void Check(Tally &tally, int steps)
    {
        const QString oldType = controllerfile::ControllerDescription::Load(kOld).Identity();
        const QString newType = controllerfile::ControllerDescription::Load(kNew).Identity();
        for (int d = 1; d <= 2; ++d) {
            ++tally.blocks;
            const QString claim = core::GetMatrixExtension(Object(d, 7));
            if (claim.isEmpty())
                continue;
            ++tally.claimsLeft;
            const bool holds = datapoints::GetMatrixRecordData(claim) == claim
                && ((claim == oldType && Held(d) == Encoded(kOld))
                    || (claim == newType && Held(d) == Encoded(kNew)));
            if (!holds) {
                ++tally.falseClaims;
                ADD_FAILURE() << "ended after " << steps << " steps, block " << d << " claims "
                              << claim.toStdString();
            }
        }
    }
    static void Report(const char *what, const Tally &tally)
    {
        std::cout << what << ": " << tally.steps << " steps interrupted, " << tally.blocks
                  << " blocks checked, " << tally.falseClaims << " false claims\n";
    }
};

} // namespace

TEST_F(InterruptedWritesTest, TheToolsWriteEndedAfterAnyStepLeavesNoFalseClaim)
{
    Tally tally;
    const auto write = [] {
        try {
            controllerfile::WriteDescriptionIntoBlock(
                core::gSystem(), Object(1, 7), controllerfile::ControllerDescription::Load(kNew));
        } catch (const lns::LnsError &) {
        }
    };
    // Withdraw, four CPs, the type record, the claim's record and its identity.
    const qint64 all = RunEndedAfter(-1, write);
    EXPECT_EQ(all, 8);
    for (int steps = 0; steps < all; ++steps) {
        EXPECT_EQ(RunEndedAfter(steps, write), steps);
        ++tally.steps;
        Check(tally, steps);
    }
    EXPECT_EQ(tally.falseClaims, 0);
    // Uninterrupted, the block runs the new type and the other one keeps the old.
    RunEndedAfter(-1, write);
    EXPECT_EQ(core::GetMatrixExtension(Object(1, 7)),
        controllerfile::ControllerDescription::Load(kNew).Identity());
    EXPECT_EQ(Held(1), Encoded(kNew));
    EXPECT_EQ(core::GetMatrixExtension(Object(2, 7)),
        controllerfile::ControllerDescription::Load(kOld).Identity());
    Report("load-description", tally);
}

TEST_F(InterruptedWritesTest, ALoaderPageWriteEndedAfterAnyStepLeavesNoFalseClaim)
{
    Tally tally;
    const auto write = [] {
        ui::Select("BCoTypeFile00000");
        auto *loader = ui::Page<controller::formConfigLoad>("formConfigLoad");
        ASSERT_NE(loader, nullptr);
        platformwidgets::DialogScript::expectOpenFile(kNew);
        ui::ClickOn(loader->btnSelect);
        for (int row = 1; row <= 12; ++row)
            ui::Tick(row, row == 1); // controller 0 of the first device; the other one stays
        DialogFailureCapture failedBlocks; // each block that failed is named in a message
        ui::ClickOn(loader->btnWrite);
    };
    const qint64 all = RunEndedAfter(-1, write);
    EXPECT_EQ(all, 8); // as the tool's, the page writing the CPs
    QCoreApplication::processEvents(); // the tree's rebuild
    for (int steps = 0; steps < all; ++steps) {
        RunEndedAfter(steps, write);
        ++tally.steps;
        Check(tally, steps);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(tally.falseClaims, 0);
    RunEndedAfter(-1, write);
    QCoreApplication::processEvents();
    EXPECT_EQ(core::GetMatrixExtension(Object(1, 7)),
        controllerfile::ControllerDescription::Load(kNew).Identity());
    EXPECT_EQ(Held(1), Encoded(kNew));
    EXPECT_EQ(core::GetMatrixExtension(Object(2, 7)),
        controllerfile::ControllerDescription::Load(kOld).Identity());
    Report("description loader page", tally);
}

// The disk fills up after any step of the tool's write: the error names the full disk, as
// load-description prints it, and the block is left as it was or claiming no type.
TEST_F(InterruptedWritesTest, TheToolsWriteOnADiskThatFillsUpNamesTheFullDisk)
{
    Tally tally;
    QString failure, cause;
    const auto write = [&] {
        failure.clear();
        cause.clear();
        try {
            controllerfile::WriteDescriptionIntoBlock(
                core::gSystem(), Object(1, 7), controllerfile::ControllerDescription::Load(kNew));
        } catch (const lns::LnsError &e) {
            failure = e.description();
            cause = e.cause();
        }
    };
    for (int steps = 0; steps < 8; ++steps) {
        RunEndedAfter(steps, write, Cut::DiskFull);
        ++tally.steps;
        Check(tally, steps);
        EXPECT_EQ(cause, lns::kDiskFull)
            << "after " << steps << " steps: " << failure.toStdString();
        EXPECT_TRUE(failure.contains(lns::kDiskFull)) << failure.toStdString();
    }
    EXPECT_EQ(tally.falseClaims, 0);
    Report("load-description on a full disk", tally);
}

// On the loader page the message that names the block names the full disk too, and the status
// line ends with it beside the error picture, after whichever step the disk filled up.
TEST_F(InterruptedWritesTest, ALoaderPageWriteOnADiskThatFillsUpNamesTheFullDisk)
{
    const QString diskFull
        = core::GetResString(1425, { QStringLiteral("%1"), core::GetResString(1426) });
    Tally tally;
    QString status;
    int picture = 0;
    const auto write = [&] {
        ui::Select("BCoTypeFile00000");
        auto *loader = ui::Page<controller::formConfigLoad>("formConfigLoad");
        ASSERT_NE(loader, nullptr);
        platformwidgets::DialogScript::expectOpenFile(kNew);
        ui::ClickOn(loader->btnSelect);
        for (int row = 1; row <= 12; ++row)
            ui::Tick(row, row == 1);
        platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK,
            core::GetResString(
                1397, { QStringLiteral("%1"), controllerfile::ObjectTitle(Object(1, 7)) })
                + u'\n' + diskFull);
        ui::ClickOn(loader->btnWrite);
        status = mainwindow::MainWindow()->StatusText(1);
        picture = mainwindow::MainWindow()->StatusPicture();
    };
    for (int steps = 0; steps < 8; ++steps) {
        SCOPED_TRACE(testing::Message() << "disk full after " << steps << " steps");
        RunEndedAfter(steps, write, Cut::DiskFull);
        EXPECT_EQ(platformwidgets::DialogScript::finish(), QStringList());
        EXPECT_EQ(status, diskFull);
        EXPECT_EQ(picture, 3);
        ++tally.steps;
        Check(tally, steps);
        QCoreApplication::processEvents(); // the tree's rebuild
    }
    EXPECT_EQ(tally.falseClaims, 0);
    Report("description loader page on a full disk", tally);
}
