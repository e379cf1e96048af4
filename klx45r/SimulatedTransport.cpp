#include "Bus.h"
#include "Clock.h"
#include "Transport.h"

namespace klx45r {
namespace {

class SimulatedTransport final : public Transport {
public:
    SimulatedTransport(Bus& bus, const Clock& clock, Interface interface, std::uint32_t readerIp)
        : bus_(bus), clock_(clock), interface_(interface), readerIp_(readerIp) {}

    Reply Exchange(std::optional<std::uint16_t> address, const Request& request) override {
        Reader* reader = Route(address);
        if (reader == nullptr) {
            return Reply{dsTimeout, {}};
        }
        if (request.command == Command::SetReaderAddr && !AddressFree(request, *reader)) {
            return Reply{dsInvalidParam, {}};
        }
        Reply reply = reader->Handle(request, clock_.NowMs());
        lastReached_ = reader->Address();
        return reply;
    }

    unsigned TimeoutMs() const override { return bus_.TimeoutMs(); }

private:
    Reader* Route(std::optional<std::uint16_t> address) {
        if (interface_ == Interface::Ethernet) {
            return bus_.FindByIp(readerIp_);
        }
        if (address) {
            return bus_.FindByAddress(*address);
        }
        // Without an address only a lone reader, or the one last talked to,
        // can be meant.
        if (bus_.Readers().size() == 1) {
            return &bus_.Readers().front();
        }
        return lastReached_ ? bus_.FindByAddress(*lastReached_) : nullptr;
    }

    // Two readers never share a bus address: the move is refused.
    bool AddressFree(const Request& request, const Reader& reader) const {
        ByteReader in(request.data);
        const std::uint16_t address = in.Get16();
        return bus_.CanTake(address, reader.AnsweringIp(), &reader);
    }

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
