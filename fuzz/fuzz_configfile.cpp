/*
 * Fuzz entry that parses arbitrary bytes as a device configuration file and calls abort whenever a
 * result breaks its rule, so the fuzzer records a crash. Accepted files are probed through two
 * fixed object names, their matrix block, an NV named n and three CP keys.
 */
#include "configfiles/DeviceConfigFile.h"

#include <QByteArray>
#include <cstdlib>

// Any bytes as a device configuration file: refused, or looked up without a crash, and a value
// is either whole or none.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using configfiles::DeviceConfigFile;
    // fromRawData wraps the fuzzer's buffer without copying it, so nothing built from bytes may
    // outlive this call.
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const configfiles::DeviceConfigFile file = configfiles::DeviceConfigFile::Parse(bytes);
    if (!file.IsValid()) {
        if (!file.Lines().isEmpty())
            std::abort(); // a refused file offers nothing to look in
        return 0;
    }
    for (const QString &name : { QStringLiteral("C"), QStringLiteral("BlindsController[0]") }) {
        const auto object = file.FindObject(name);
        if (!object)
            continue;
        const auto block = file.ReadMatrixBlock(*object);
        // A found matrix record's identity must never contain a carriage return.
        if (block.status == configfiles::DeviceConfigFile::MatrixBlock::Found
            && block.record.identity.contains(u'\r'))
            std::abort();
        const auto nv = file.FindNv(*object, QStringLiteral("n"));
        // Each CP lookup runs twice: on the object and on its NV, or on the object again when n is
        // absent.
        for (const auto &owner : { *object, nv.value_or(*object) }) {
            const struct
            {
                int type, dimension, length;
            } keys[] = { { 1, 1, 1 }, { 28, 4, 2 }, { 22, 3, 8 } };
            for (const auto &k : keys)
                for (int occurrence = 0; occurrence < 2; ++occurrence) {
                    const auto v
                        = file.FindCpValue(owner, k.type, k.dimension, k.length, occurrence);
                    // A found value must hold dimension times length bytes, e.g. 3 × 8 = 24 for
                    // type 22; any other status must yield no bytes.
                    const qsizetype expected
                        = v.status == configfiles::DeviceConfigFile::CpValue::Found
                        ? qsizetype(k.dimension) * k.length
                        : 0;
                    if (v.bytes.size() != expected)
                        std::abort();
                }
        }
    }
    return 0;
}
