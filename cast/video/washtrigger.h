// When decoding has gone wrong often enough to resynchronise ("wash") the decoder.
#pragma once

#include <string_view>

namespace kvcast {

enum class DecodeResult : int {
    Accepted = 0,  // frames presented as available
    NothingToDo = 1,  // no decoder, no data, no packet could be allocated, or parameter sets only
    Stalled = 2,  // the decoder still refused input after the retries
    Rejected = 3,  // the packet was refused with an error
    DeviceLost = 4,  // the presenting device is gone until it is rebuilt
};

class WashTrigger {
public:
    // The wash reason this result calls for ("device", "stall", "send_packet"), or empty. Before the
    // first frame only rejected IDR packets count: a stream joined mid-way rejects what precedes its
    // first IDR, which is no fault.
    std::string_view onResult(DecodeResult result, bool frameShown, bool packetHasIdr);

private:
    int stalls_ = 0;
    int errors_ = 0;
};

}  // namespace kvcast
