// NAL scanning and the frame queue's intake on any media messages, pushed and popped in any order with
// resynchronisations between: the type mask matches a plain byte-by-byte scan, every packet released is
// one that was pushed, unchanged and in order, the queue stays within its limits, and after a
// resynchronisation the first packet released starts a picture that can be decoded.
#include "fuzz_check.h"

#include "cast/video/framequeue.h"

#include <map>

namespace {

std::uint32_t plainNalMask(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t mask = 0;
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 1 && bytes[i - 1] == 0 && bytes[i - 2] == 0)
            mask |= 1u << (bytes[i + 1] & 0x1f);
    }
    return mask;
}

// A message of up to 63 bytes from the input, led by a start code and a NAL type when asked.
std::vector<std::uint8_t> messageOf(kvfuzz::Input& input, std::uint8_t op)
{
    std::vector<std::uint8_t> bytes;
    if (op & 0x10) {
        bytes = {0, 0, 0, 1};
        bytes.push_back(static_cast<std::uint8_t>(0x60 | (op & 0x20 ? kvcast::kNalIdr : input.byte() & 0x1f)));
    }
    const std::string_view body = input.bytes(input.byte() % 64);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::Input input(data, size);
    const kvcast::QueueLimits limits{std::size_t(64) + input.byte() * 4u, std::size_t(1) + input.byte() % 16};
    const std::atomic<bool> running{true};
    kvcast::FrameQueue queue(running, limits);

    std::map<std::uint64_t, std::vector<std::uint8_t>> pushed;
    std::uint64_t lastPushed = 0;
    std::uint64_t lastPopped = 0;
    while (!input.empty()) {
        const std::uint8_t op = input.byte();
        switch (op & 0x7) {
        case 0:
        case 1:
        case 2:
        case 3: {
            std::vector<std::uint8_t> bytes = messageOf(input, op);
            FUZZ_CHECK(kvcast::nalTypeMask(bytes.data(), bytes.size()) == plainNalMask(bytes));
            const bool key = kvcast::isKeyMask(plainNalMask(bytes));
            const kvcast::FrameQueue::Pushed result = queue.pushPacket(bytes);
            FUZZ_CHECK(result.seq == lastPushed + 1 && result.key == key);
            lastPushed = result.seq;
            pushed.emplace(result.seq, std::move(bytes));
            FUZZ_CHECK(queue.size() <= limits.maxPackets);
            break;
        }
        case 4: {
            const bool awaiting = queue.awaitingIdr();
            const kvcast::FrameQueue::Popped popped = queue.popPacket(std::chrono::milliseconds(0));
            FUZZ_CHECK(popped.queued == queue.size());
            if (!popped.ok)
                break;
            const auto found = pushed.find(popped.packet.seq);
            FUZZ_CHECK(found != pushed.end() && found->second == popped.packet.bytes);
            FUZZ_CHECK(popped.packet.seq > lastPopped);
            FUZZ_CHECK(popped.packet.nalTypes == plainNalMask(popped.packet.bytes));
            FUZZ_CHECK(popped.resumed == awaiting);
            if (popped.resumed) {
                FUZZ_CHECK(popped.dropped >= 0);
                FUZZ_CHECK(popped.packet.hasNal(kvcast::kNalIdr) || popped.packet.hasNal(kvcast::kNalSps)
                           || popped.packet.hasNal(kvcast::kNalPps));
            }
            lastPopped = popped.packet.seq;
            pushed.erase(pushed.begin(), std::next(found));
            break;
        }
        case 5:
            FUZZ_CHECK(queue.beginAwaitIdr() == queue.size());
            FUZZ_CHECK(queue.awaitingIdr());
            break;
        case 6:
            queue.markNewestAsStale();
            break;
        case 7:
            queue.clear();
            FUZZ_CHECK(queue.size() == 0);
            break;
        }
    }
    return 0;
}
