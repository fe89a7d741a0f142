#pragma once

#include <QString>
#include <memory>

namespace lns {
class AppDevice;
class LonMarkObject;
class NetworkVariable;
class Object;
} // namespace lns

namespace datapoints {

// The fixed interface of the VARDEK device: twenty LonMark objects in a fixed order and 52 NVs.
// The LNS collection item of an object or NV is its index + 1.
namespace DeviceLayout {
enum : qint16 {
    NodeObject = 0,
    FirstSensor = 1, // BlindsSwitch[0..5]
    FirstController = 7, // BlindsController[0..5]
    SharedInputs = 13, // type 20016: shared inputs and the service NV pair
    FirstActuator = 14, // BlindsActrSMI[0..5]
    ObjectCount = 20,
    BlockCount = 6,

    SensorType = 20010,
    ControllerType = 22003,
    SharedInputsType = 20016,
    ActuatorType = 20015,

    NvCount = 52,
    NviService = 38,
    NvoService = 39,
};
} // namespace DeviceLayout

// Display name of a device NV (0 to 51) or of a pseudo input source of the controller's input
// states (62 to 65 and 100 to 102, language texts); gInvalidText() for anything else.
QString GetNvName(qint16 iSelector, bool bFlag);

// The first NV of the object whose LonMarkMemberIndex equals iMember; none when nothing matches
// or the object cannot be read.
std::shared_ptr<lns::NetworkVariable> GetNvByLonmarkMemberIndex(
    const std::shared_ptr<lns::LonMarkObject> &oObject, qint16 iMember);

// " (alias)" for a device or LonMark object the host gave an alias, else "".
QString GetObjectTypeText(const std::shared_ptr<lns::Object> &oObject);
QString GetTypeTextByKey(const QString &strName);

// The device's state as the CP writes use it. We read it and answer 3 whatever it is, so no
// target device is ever taken offline for a write.
qint16 GetDeviceState(const std::shared_ptr<lns::AppDevice> &oDevice);
void SetDeviceState(const std::shared_ptr<lns::AppDevice> &oDevice, qint32 lState);

} // namespace datapoints
