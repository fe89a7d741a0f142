#pragma once

namespace datapoints {

// Language texts of the status line that the NV and CP collections show while they work.
enum DataPointStatusText : int {
    TextConvertError = 931,
    TextSending = 932,
    TextSent = 933,
    TextSendError = 934,
    TextNothingChanged = 1439, // nothing was written: no value was changed
    TextReading = 1007,
    TextRead = 1008,
    TextReadError = 1009,
};

} // namespace datapoints
