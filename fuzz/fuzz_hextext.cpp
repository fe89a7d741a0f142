#include "datapoints/HexText.h"
#include "datapoints/SingleCodecs.h"
#include "datapoints/ValueCodecs.h"
#include "platform/VbError.h"

#include <QString>

// The text helpers and codecs take any text: a result or a VbError, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto guarded = [](auto call) {
        try {
            call();
        } catch (const platform::VbError &) {
        }
    };
    guarded([&] { (void)TabListToHex(text); });
    guarded([&] { (void)HexToTabList(text); });
    guarded([&] { (void)HexToDecimalTabList(text); });
    guarded([&] { (void)HexToByteArray(text); });
    guarded([&] { (void)GetDelimitedField(text, 2, QStringLiteral("\\")); });
    guarded([&] { (void)IsThirdFieldZero(text); });
    guarded([&] { (void)HasBits18(text); });
    guarded([&] { (void)MapSNVTsettingToHex(text); });
    guarded([&] { (void)MapSNVTsceneToHex(text); });
    guarded([&] { (void)IsValidSceneText(text); });
    guarded([&] { (void)EncodeZb(text); });
    guarded([&] { (void)HexToSingle(text); });
    guarded([&] { (void)DecodeRecordAngle1(text); });
    guarded([&] { (void)MapHexToSNVTsetting(text); });
    return 0;
}
