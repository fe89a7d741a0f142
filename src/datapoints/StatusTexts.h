#pragma once

namespace datapoints {

// Language texts of the status line that the NV and CP collections show while they work.
enum DataPointStatusText : int {
    TextConvertError = 931,
    TextSending = 932,
    TextSent = 933,
    TextSendError = 934,
    TextNothingChanged = 1439, // nothing was written: no value was changed
    TextNoMatchingTarget = 1442, // the change was not written: no target has a value for it
    TextReading = 1007,
    TextRead = 1008,
    TextReadError = 1009,
};

} // namespace datapoints
