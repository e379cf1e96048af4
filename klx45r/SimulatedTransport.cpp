/*
 * Delivers requests straight to simulated readers by function call. An exchange first works out
 * which readers the request reaches: none gives a timeout, several give a collision, and exactly
 * one handles it. The transport remembers the last reader reached so that later requests may leave
 * out the address.
 */
#include "Bus.h"
#include "Clock.h"
#include "Transport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace klx45r {
namespace {

class SimulatedTransport final : public Transport {
public:
    SimulatedTransport(Bus& bus, const Clock& clock, Interface interface, std::uint32_t readerIp)
        : bus_(bus), clock_(clock), interface_(interface), readerIp_(readerIp) {}

    Reply Exchange(std::optional<std::uint16_t> address, const Request& request) override {
        const std::vector<Reader*> reached = Route(address);
        if (reached.empty()) {
            // Returned at once with waited left false, which tells the caller that the time-out
            // has not yet passed.
            return StatusReply(dsTimeout);
        }
        if (reached.size() > 1) {
            // Every reader at the IP answers and the answers collide.
            Reply reply = StatusReply(dsDataError);
            reply.note = CollisionNote(reached);
            return reply;
        }
        Reader* reader = reached.front();
        // Checked here because a reader knows nothing of its neighbours; its own handler checks
        // only the range.
        if (request.command == Command::SetReaderAddr && !AddressFree(request, *reader)) {
            return StatusReply(dsInvalidParam);
        }
        Reply reply = reader->Handle(request, clock_.NowMs());
        // Read after Handle so that a successful move is followed: when reader 5 becomes 9, 9 is
        // remembered.
        lastReached_ = reader->Address();
        return reply;
    }

    unsigned TimeoutMs() const override { return bus_.TimeoutMs(); }

private:
    // Over Ethernet the address is ignored and the IP may match several readers; otherwise at most
    // one is returned. With readers 3 and 7 and no address, nothing is reached until one of them
    // has been addressed. A remembered address that has left the bus also reaches nothing.
    std::vector<Reader*> Route(std::optional<std::uint16_t> address) {
        if (interface_ == Interface::Ethernet) {
            return bus_.FindByIp(readerIp_);
        }
        Reader* reader = nullptr;
        if (address) {
            reader = bus_.FindByAddress(*address);
        } else if (bus_.Readers().size() == 1) {
            // Without an address only a lone reader, or the one last talked
            // to, can be meant.
            reader = &bus_.Readers().front();
        } else if (lastReached_) {
            reader = bus_.FindByAddress(*lastReached_);
        }
        return reader != nullptr ? std::vector<Reader*>{reader} : std::vector<Reader*>{};
    }

    // Takes the list by value because it sorts it. Readers 5 and 2 are reported as "readers 2, 5
    // answer at" and the IP.
    std::string CollisionNote(std::vector<Reader*> readers) const {
        std::sort(readers.begin(), readers.end(),
                  [](const Reader* a, const Reader* b) { return a->Address() < b->Address(); });
        std::string addresses;
        for (const Reader* reader : readers) {
            addresses += (addresses.empty() ? "" : ", ") + std::to_string(reader->Address());
        }
        return "readers " + addresses + " answer at " + IpText(readerIp_);
    }

    // Two readers never share a bus address: the move is refused.
    bool AddressFree(const Request& request, const Reader& reader) const {
        // Uses a separate ByteReader, so Handle still decodes the request from its first byte.
        ByteReader in(request.data);
        const std::uint16_t address = in.Get16();
        return bus_.CanTake(address, &reader);
    }

    // Bus and clock are borrowed and must outlive the transport.
    Bus& bus_;
    const Clock& clock_;
    Interface interface_;
    std::uint32_t readerIp_;
    std::optional<std::uint16_t> lastReached_;
};

} // namespace

std::unique_ptr<Transport> OpenSimulatedTransport(Bus& bus, const Clock& clock, Interface interface,
                                                  std::uint32_t readerIp) {
    return std::make_unique<SimulatedTransport>(bus, clock, interface, readerIp);
}

} // namespace klx45r
