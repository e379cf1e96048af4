// The exported operations: each names its arguments in call order and
// leaves checking, transport, faults and the record to Call.
#include "Call.h"
#include "Klx45Dll.h"
#include "Library.h"

using klx45r::Call;
using klx45r::Command;
using klx45r::Library;

extern "C" {

// The Call is a named object here because the lambda needs it again, to note why a start failed.
KLX45R_API DeviceStatus DllStart(uint16_t ethernet) {
    Call call("DllStart");
    return call.In(ethernet).Local([&call, ethernet](Library& library) -> DeviceStatus {
        // Checked before Start is reached, so a bad value such as 2 leaves a running transport as
        // it was.
        if (ethernet > 1) {
            return dsInvalidParam;
        }
        // Start fills this only on its failing paths; after dsOK the note is empty.
        std::string reason;
        const DeviceStatus status = library.Start(
            ethernet == 1 ? klx45r::Interface::Ethernet : klx45r::Interface::Rs485, reason);
        call.Note(reason);
        return status;
    });
}

// Answers dsOK when already stopped too. The server and reader addresses survive, so a later start
// uses the same readerIp.
KLX45R_API DeviceStatus DllStop(void) {
    return Call("DllStop").Local([](Library& library) -> DeviceStatus {
        library.transport.reset();
        return dsOK;
    });
}

// The result is a flag carried through the status type: 1 while a transport is held, 0 while
// stopped. Don't compare it with dsOK as a success.
KLX45R_API uint16_t DllStarted(void) {
    return Call("DllStarted").Local([](Library& library) -> DeviceStatus {
        return library.transport ? 1 : 0;
    });
}

// Needs no open transport, as it only stores the address. Library::Reset puts it back to 0.
KLX45R_API DeviceStatus SetServerIp(uint32_t ip) {
    return Call("SetServerIp").In(ip).Local([ip](Library& library) -> DeviceStatus {
        library.serverIp = ip;
        return dsOK;
    });
}

// Start hands this address to the transport it opens, so set it before DllStart for that start to
// use it.
KLX45R_API DeviceStatus SetReaderIp(uint32_t ip) {
    return Call("SetReaderIp").In(ip).Local([ip](Library& library) -> DeviceStatus {
        library.readerIp = ip;
        return dsOK;
    });
}

KLX45R_API DeviceStatus GetDeviceMode(uint16_t addr, uint16_t* mode) {
    return Call("GetDeviceMode").Address(addr).Out(mode).Send(Command::GetDeviceMode);
}

KLX45R_API DeviceStatus SetDeviceMode(uint16_t addr, uint16_t mode) {
    return Call("SetDeviceMode").Address(addr).In(mode).Send(Command::SetDeviceMode);
}

// The pointer carries no length; the size comes from the record type, and the caller must provide
// a whole TReaderVersion.
KLX45R_API DeviceStatus GetVersion(uint16_t addr, TReaderVersion* version) {
    return Call("GetVersion")
        .Address(addr)
        .OutBytes(version, sizeof(TReaderVersion))
        .Send(Command::GetVersion);
}

// The caller's array must hold KLX_SERIAL_BUFFER bytes, a size the signature cannot show.
KLX45R_API DeviceStatus ReadSerial(uint16_t addr, uint8_t* serial) {
    return Call("ReadSerial")
        .Address(addr)
        .OutBytes(serial, KLX_SERIAL_BUFFER)
        .Send(Command::ReadSerial);
}

// No Address step, since the address is the answer sought. It comes back in 8 bits, while the
// other operations take addresses as 16 bits.
KLX45R_API DeviceStatus GetReaderAddr(uint8_t* addr) {
    return Call("GetReaderAddr").Out(addr).Send(Command::GetReaderAddr);
}

// addr picks the reader as it is known now; newAddr travels as an ordinary argument.
KLX45R_API DeviceStatus SetReaderAddr(uint16_t addr, uint16_t newAddr) {
    return Call("SetReaderAddr").Address(addr).In(newAddr).Send(Command::SetReaderAddr);
}

KLX45R_API DeviceStatus GetRfChannelsStat(uint16_t addr, uint16_t* active1, uint16_t* active2,
                                          uint16_t* extra1, uint16_t* extra2) {
    return Call("GetRfChannelsStat")
        .Address(addr)
        .Out(active1)
        .Out(active2)
        .Out(extra1)
        .Out(extra2)
        .Send(Command::GetRfChannelsStat);
}

KLX45R_API DeviceStatus GetTagMemTime(uint16_t addr, uint16_t ch, uint16_t* memTime) {
    return Call("GetTagMemTime")
        .Address(addr)
        .Channel(ch)
        .Out(memTime)
        .Send(Command::GetTagMemTime);
}

KLX45R_API DeviceStatus GetDumping(uint16_t addr, uint16_t ch, uint16_t* dumping) {
    return Call("GetDumping").Address(addr).Channel(ch).Out(dumping).Send(Command::GetDumping);
}

KLX45R_API DeviceStatus SetChannelActivity(uint16_t addr, uint16_t ch, uint16_t active) {
    return Call("SetChannelActivity")
        .Address(addr)
        .Channel(ch)
        .In(active)
        .Send(Command::SetChannelActivity);
}

// ChannelState keeps this time in tenths of a second, so 30 means 3 seconds.
KLX45R_API DeviceStatus SetTagMemTime(uint16_t addr, uint16_t ch, uint16_t memTime) {
    return Call("SetTagMemTime").Address(addr).Channel(ch).In(memTime).Send(Command::SetTagMemTime);
}

KLX45R_API DeviceStatus SetDumping(uint16_t addr, uint16_t ch, uint16_t dumping) {
    return Call("SetDumping").Address(addr).Channel(ch).In(dumping).Send(Command::SetDumping);
}

KLX45R_API DeviceStatus GetAccessConfig(uint16_t addr, uint16_t ch, TAccessConfig* config) {
    return Call("GetAccessConfig")
        .Address(addr)
        .Channel(ch)
        .OutBytes(config, sizeof(TAccessConfig))
        .Send(Command::GetAccessConfig);
}

// The whole record is passed, not single fields. To change one field, read the record with
// GetAccessConfig, edit it and send it back.
KLX45R_API DeviceStatus SetAccessConfig(uint16_t addr, uint16_t ch, const TAccessConfig* config) {
    return Call("SetAccessConfig")
        .Address(addr)
        .Channel(ch)
        .InBytes(config, sizeof(TAccessConfig))
        .Send(Command::SetAccessConfig);
}

// What comes back is the ReaderParams group: mode, both channels and the relays. Name, web
// password and network record are kept outside that group.
KLX45R_API DeviceStatus ResetReaderParams(uint16_t addr) {
    return Call("ResetReaderParams").Address(addr).Send(Command::ResetReaderParams);
}

// The buffer is declared at its full KLX_PASSWORD_BUFFER size whatever count says, so even a
// 4-character password needs a full-size buffer behind the pointer. Masked marks these bytes as
// not to be shown plainly.
KLX45R_API DeviceStatus SetWebPassword(uint16_t addr, const uint8_t* password, uint16_t count) {
    return Call("SetWebPassword")
        .Address(addr)
        .InBytes(password, KLX_PASSWORD_BUFFER, Call::Shown::Masked)
        .In(count)
        .Send(Command::SetWebPassword);
}

KLX45R_API DeviceStatus ClearWebPassword(uint16_t addr) {
    return Call("ClearWebPassword").Address(addr).Send(Command::ClearWebPassword);
}

// The untyped pointer gets no compiler check: it must have room for a complete
// NetworkConfigRecord.
KLX45R_API DeviceStatus GetNetworkConfig(uint16_t addr, void* buffer) {
    return Call("GetNetworkConfig")
        .Address(addr)
        .OutBytes(buffer, sizeof(NetworkConfigRecord))
        .Send(Command::GetNetworkConfig);
}

// length is sent as its own argument and does not change how many bytes are taken from config. On
// the simulated bus, changed settings take effect at the next DllStart, where Start calls
// ApplyNetwork.
KLX45R_API DeviceStatus SetNetworkConfig(uint16_t addr, const NetworkConfigRecord* config,
                                         uint16_t length) {
    return Call("SetNetworkConfig")
        .Address(addr)
        .InBytes(config, sizeof(NetworkConfigRecord))
        .In(length)
        .Send(Command::SetNetworkConfig);
}

KLX45R_API DeviceStatus GetWebName(uint16_t addr, uint8_t* buffer) {
    return Call("GetWebName")
        .Address(addr)
        .OutBytes(buffer, KLX_NAME_BUFFER)
        .Send(Command::GetWebName);
}

// As with the password, count is separate from the buffer, which must span KLX_NAME_BUFFER bytes
// even for a short name.
KLX45R_API DeviceStatus SetWebName(uint16_t addr, const uint8_t* buffer, uint16_t count) {
    return Call("SetWebName")
        .Address(addr)
        .InBytes(buffer, KLX_NAME_BUFFER)
        .In(count)
        .Send(Command::SetWebName);
}

// The time word comes first and the date word second, as in SetDateTime. Both are 32 bits wide, so
// swapped pointers would compile.
KLX45R_API DeviceStatus GetDateTime(uint16_t addr, uint32_t* timeWord, uint32_t* dateWord) {
    return Call("GetDateTime").Address(addr).Out(timeWord).Out(dateWord).Send(Command::GetDateTime);
}

// A simulated reader's clock is held as an offset from the host's, so it keeps running after being
// set: five seconds ahead of the host is an offset of 5000 ms.
KLX45R_API DeviceStatus SetDateTime(uint16_t addr, uint32_t timeWord, uint32_t dateWord) {
    return Call("SetDateTime").Address(addr).In(timeWord).In(dateWord).Send(Command::SetDateTime);
}

KLX45R_API DeviceStatus GetInputsState(uint16_t addr, uint16_t* state) {
    return Call("GetInputsState").Address(addr).Out(state).Send(Command::GetInputsState);
}

// On a simulated reader each test takes the next entry of the channel's radioShares, and the last
// one repeats: with 80 and 50, the third test uses 50.
KLX45R_API DeviceStatus StartRadioTest(uint16_t addr, uint16_t ch, uint32_t etalonTag,
                                       uint32_t testTag) {
    return Call("StartRadioTest")
        .Address(addr)
        .Channel(ch)
        .In(etalonTag)
        .In(testTag)
        .Send(Command::StartRadioTest);
}

// The channel is passed by pointer here, hence ChannelAt where other operations use Channel. The
// test tag's count is scripted as a percentage of the etalon's: at the default 90, 100 etalon
// receptions go with 90 of the test tag.
KLX45R_API DeviceStatus StopRadioTest(uint16_t addr, uint16_t* ch, uint16_t* etalonCount,
                                      uint16_t* testCount) {
    return Call("StopRadioTest")
        .Address(addr)
        .ChannelAt(ch)
        .Out(etalonCount)
        .Out(testCount)
        .Send(Command::StopRadioTest);
}

// Mind the order: active34 comes before active12 here, while SetRelayActivity takes active12
// first. All are 16-bit values, so the compiler will not notice a mix-up.
KLX45R_API DeviceStatus GetRelayParams(uint16_t addr, uint16_t* active34, uint16_t* active12,
                                       uint16_t* time1, uint16_t* time2) {
    return Call("GetRelayParams")
        .Address(addr)
        .Out(active34)
        .Out(active12)
        .Out(time1)
        .Out(time2)
        .Send(Command::GetRelayParams);
}

// Sets one relay's time per call and takes it as 32 bits, whereas GetRelayParams returns both
// times together in 16 bits each. Relay times are kept in tenths of a second.
KLX45R_API DeviceStatus SetRelayParams(uint16_t addr, uint16_t relay, uint32_t time) {
    return Call("SetRelayParams").Address(addr).In(relay).In(time).Send(Command::SetRelayParams);
}

KLX45R_API DeviceStatus SetRelayActivity(uint16_t addr, uint16_t active12, uint16_t active34) {
    return Call("SetRelayActivity")
        .Address(addr)
        .In(active12)
        .In(active34)
        .Send(Command::SetRelayActivity);
}

KLX45R_API DeviceStatus GetRadioConfig(uint16_t addr, uint16_t ch, TRadioConfig* config) {
    return Call("GetRadioConfig")
        .Address(addr)
        .Channel(ch)
        .OutBytes(config, sizeof(TRadioConfig))
        .Send(Command::GetRadioConfig);
}

// Like the access record, this one goes out whole, so fields left unset by the caller are sent
// too.
KLX45R_API DeviceStatus SetRadioConfig(uint16_t addr, uint16_t ch, const TRadioConfig* config) {
    return Call("SetRadioConfig")
        .Address(addr)
        .Channel(ch)
        .InBytes(config, sizeof(TRadioConfig))
        .Send(Command::SetRadioConfig);
}

KLX45R_API DeviceStatus GetNumTags(uint16_t addr, uint16_t ch, uint16_t* count) {
    return Call("GetNumTags").Address(addr).Channel(ch).Out(count).Send(Command::GetNumTags);
}

// There is room for a single record, so a backlog is read one call at a time; pendingTransactions
// in ReaderState counts those not yet asked for.
KLX45R_API DeviceStatus AskTransaction(uint16_t addr, TTransactionRec* transaction) {
    return Call("AskTransaction")
        .Address(addr)
        .OutBytes(transaction, sizeof(TTransactionRec))
        .Send(Command::AskTransaction);
}

// Carries nothing but the address; the status is the caller's only answer.
KLX45R_API DeviceStatus ClearTransactions(uint16_t addr) {
    return Call("ClearTransactions").Address(addr).Send(Command::ClearTransactions);
}

} // extern "C"
