/*
 * Tries the combinations one by one through identifyMeter, which closes the link after an
 * unanswered try, so the next starts afresh. Five baud rates make at most 3 * 2 * 5 = 30 tries; an
 * empty list makes none and ends as exhausted.
 */
#include "meter/meter_search.h"

#include "meter/meter_link.h"

MeterSearchEnd searchMeter(MeterLinkSession& link, std::span<const std::int32_t> bauds, char* reply,
                           std::int16_t replySize,
                           const std::function<void(const MeterSearchTry&)>& trying,
                           const std::function<bool()>& goOn) {
    for (std::int16_t parity = 0; parity <= 2; ++parity) {
        for (std::int16_t port = 0; port <= 1; ++port) {
            for (std::int32_t baud : bauds) {
                const MeterSearchTry t{port, baud, parity};
                if (trying) {
                    trying(t);
                }
                if (link.identifyMeter(t.portNumber, t.baud, t.parity, reply, replySize,
                                       LINK_TRANSMIT_BUFFER_SIZE, LINK_RECEIVE_BUFFER_SIZE) == 0) {
                    return MeterSearchEnd::answered;
                }
                // Also asked after the last combination, so a refusal there gives stopped, not
                // exhausted.
                if (goOn && !goOn()) {
                    return MeterSearchEnd::stopped;
                }
            }
        }
    }
    return MeterSearchEnd::exhausted;
}
