/*
 * Decodes each fuzz input as UTF-8 and passes the text to fourteen text helpers and codecs in
 * turn. Each call runs inside a guard that swallows only VbError, so one call that rejects the
 * text does not stop the ones after it. Any other exception, or a crash, ends the run and counts
 * as a finding.
 */
#include "datapoints/HexText.h"
#include "datapoints/SingleCodecs.h"
#include "datapoints/ValueCodecs.h"
#include "platform/VbError.h"

#include <QString>

// The text helpers and codecs take any text: a result or a VbError, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 sequences become replacement characters, so the helpers always get well-formed
    // text, never the raw bytes.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // A generic lambda, so each call below can be a different closure type.
    const auto guarded = [](auto call) {
        try {
            call();
        } catch (const platform::VbError &) {
        }
    };
    guarded([&] { (void)datapoints::TabListToHex(text); });
    guarded([&] { (void)datapoints::HexToTabList(text); });
    guarded([&] { (void)datapoints::HexToDecimalTabList(text); });
    guarded([&] { (void)datapoints::HexToByteArray(text); });
    guarded([&] { (void)datapoints::GetDelimitedField(text, 2, QStringLiteral("\\")); });
    guarded([&] { (void)datapoints::IsThirdFieldZero(text); });
    guarded([&] { (void)datapoints::HasBits18(text); });
    guarded([&] { (void)datapoints::MapSNVTsettingToHex(text); });
    guarded([&] { (void)datapoints::MapSNVTsceneToHex(text); });
    guarded([&] { (void)datapoints::IsValidSceneText(text); });
    guarded([&] { (void)datapoints::EncodeZb(text); });
    guarded([&] { (void)datapoints::HexToSingle(text); });
    guarded([&] { (void)datapoints::DecodeRecordAngle1(text); });
    guarded([&] { (void)datapoints::MapHexToSNVTsetting(text); });
    // libFuzzer expects 0 back for every input it runs.
    return 0;
}
