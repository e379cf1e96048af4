/*
 * Turns an answer frame into the caller's reply, after checking that it echoes the request's
 * operation, route, address and reader IP.
 */
#include "AnswerReader.h"

namespace klx45r {

Reply ReplyToRequest(const wire::Frame& request, const wire::Frame& answer) {
    Reply reply;
    if (answer.kind != wire::Kind::Answer || answer.operation != request.operation ||
        answer.route != request.route || answer.address != request.address ||
        answer.readerIp != request.readerIp || answer.status > dsDataError) {
        reply.status = dsDataError;
        return reply;
    }
    reply.status = answer.status;
    // A failed answer's payload is dropped.
    if (reply.status == dsOK) {
        reply.data = answer.payload;
    }
    return reply;
}

} // namespace klx45r
