/*
 * Answers the clients' frames from one simulated bus. Handle passes a request to Serve, which
 * opens a session, gives back a configured fault or sends the command through the session's
 * transport, and then turns the reply into bytes as a real line would deliver them. The sessions
 * share the bus, the clock and the fault table, while each keeps its own transport and route.
 * Nothing here locks, so calls must come one after another.
 */
#include "Emulator.h"

#include "Protocol.h"
#include "Reader.h"

namespace klx45r::sim {
namespace {

std::string BytesText(const std::vector<std::uint8_t>& bytes) {
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += (i == 0 ? "" : " ") + std::to_string(bytes[i]);
    }
    return text + "]";
}

// Start and Resume have numbers of their own outside the command range. A number that fits nothing
// still gets a name, 200 becoming "Operation200", so a rejected request can be traced too.
std::string OperationText(std::uint8_t operation) {
    if (operation == wire::kStart) {
        return "Start";
    }
    if (operation == wire::kResume) {
        return "Resume";
    }
    return operation < kCommandCount ? CommandName(static_cast<Command>(operation))
                                     : "Operation" + std::to_string(operation);
}

// For session 2, sequence 7, a Resume with no route flags and no payload, the line begins "2:7
// Resume - [] -> " and goes on with the status. Over Ethernet the reader's IP stands in place of
// the address.
std::string TraceLine(const Session& session, const wire::Frame& request, const Reply& reply,
                      bool silent) {
    std::string line = std::to_string(session.id) + ":" + std::to_string(request.sequence) + " " +
                       OperationText(request.operation) + " ";
    if ((request.route & wire::kEthernet) != 0) {
        line += IpText(request.readerIp);
    } else {
        line += (request.route & wire::kHasAddress) != 0 ? std::to_string(request.address) : "-";
    }
    // A password never reaches the trace.
    const bool secret = request.operation == static_cast<std::uint8_t>(Command::SetWebPassword);
    line += " " + (secret ? std::string("***") : BytesText(request.payload)) + " -> " +
            std::to_string(reply.status);
    if (silent) {
        line += " (no answer)";
    } else if (!reply.data.empty()) {
        line += " " + BytesText(reply.data);
    }
    return reply.note.empty() ? line : line + " (" + reply.note + ")";
}

} // namespace

// The traffic intervals are kept because Restore has to build a whole configuration again. The
// faults go into a table of their own, which Restore leaves as it is.
Emulator::Emulator(const BusConfig& config)
    : trafficIntervalS_(config.trafficIntervalS), trafficIntervalMs_(config.trafficIntervalMs) {
    bus_.Reset(config, clock_.NowMs());
    for (const Fault& fault : config.faults) {
        faults_.Add(fault);
    }
}

// Keeps the session's transport as long as route and reader IP stay the same, and opens another
// when either changes. Only the Ethernet bit is compared: the address goes with each Exchange, so
// a new address needs no new transport.
Transport& Emulator::TransportFor(Session& session, const wire::Frame& request) {
    const std::uint8_t route = request.route & wire::kEthernet;
    if (!session.transport || session.route != route || session.readerIp != request.readerIp) {
        session.transport = OpenSimulatedTransport(
            bus_, clock_, route != 0 ? Interface::Ethernet : Interface::Rs485, request.readerIp);
        session.route = route;
        session.readerIp = request.readerIp;
    }
    return *session.transport;
}

Reply Emulator::Serve(Session& session, const wire::Frame& request) {
    if (request.kind != wire::Kind::Request) {
        return StatusReply(dsInvalidCommand);
    }
    if (request.operation == wire::kStart || request.operation == wire::kResume) {
        // A start is where readers take up changed network settings.
        if (request.operation == wire::kStart) {
            bus_.ApplyNetwork();
        }
        // Without the reset, TransportFor would keep the old transport when the session is opened
        // again with the same route and reader.
        session.transport.reset();
        TransportFor(session, request);
        Reply reply;
        ByteWriter(reply.data).Put32(bus_.TimeoutMs());
        return reply;
    }
    // Must stay ahead of the cast: from here on the number is used as a Command and looked up by
    // name.
    if (request.operation >= kCommandCount) {
        return StatusReply(dsInvalidCommand);
    }
    const auto command = static_cast<Command>(request.operation);
    const std::optional<std::uint16_t> address = (request.route & wire::kHasAddress) != 0
                                                     ? std::optional<std::uint16_t>(request.address)
                                                     : std::nullopt;
    // A fault is looked up before the transport is touched, so a call that draws one never reaches
    // a reader.
    if (const auto fault = faults_.Take(CommandName(command), address)) {
        return StatusReply(*fault);
    }
    return TransportFor(session, request).Exchange(address, Request{command, request.payload});
}

std::vector<std::uint8_t> Emulator::Handle(Session& session, const wire::Frame& request,
                                           std::string* trace) {
    ++session.calls;
    const Reply reply = Serve(session, request);
    // The answer starts as a copy of the request, so sequence, route, address and reader IP go
    // back unchanged.
    wire::Frame answer = request;
    answer.kind = wire::Kind::Answer;
    answer.status = reply.status;
    answer.payload = reply.data;
    // A Timeout, a Bad_CRC and a Data_Error show as what a real line would
    // carry: no answer (the client waits out the time-out), a damaged frame,
    // an answer to another operation.
    const bool silent = reply.status == dsTimeout;
    if (trace != nullptr) {
        *trace = TraceLine(session, request, reply, silent);
    }
    if (silent) {
        return {};
    }
    if (reply.status == dsDataError) {
        // Request 5 comes back as operation 6 with status dsOK, so the mismatch shows in the
        // operation and not in the status.
        answer.status = dsOK;
        answer.operation = static_cast<std::uint8_t>(request.operation + 1);
    }
    std::vector<std::uint8_t> bytes = wire::Encode(answer);
    if (reply.status == dsBadCrc) {
        // The last byte belongs to the checksum. Changing it after encoding leaves header and
        // length sound, so a FrameReader reports BadCrc rather than Malformed.
        bytes.back() ^= 0xFF;
    }
    return bytes;
}

std::vector<ReaderState> Emulator::Readers() {
    std::vector<ReaderState> readers;
    for (Reader& reader : bus_.Readers()) {
        readers.push_back(reader.State());
    }
    return readers;
}

// The time-out is read from the bus before the reset replaces its settings. bus_ is reset in place
// because the sessions' transports were opened on this very object.
void Emulator::Restore(const std::vector<ReaderState>& readers) {
    BusConfig config;
    config.timeoutMs = bus_.TimeoutMs();
    config.trafficIntervalS = trafficIntervalS_;
    config.trafficIntervalMs = trafficIntervalMs_;
    config.readers = readers;
    bus_.Reset(config, clock_.NowMs());
}

} // namespace klx45r::sim
