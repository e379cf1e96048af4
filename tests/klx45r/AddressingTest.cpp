#include "Klx45rFixture.h"

namespace klx45r_tests {
namespace {

using klx45r::test::AddReader;
using klx45r::test::FindReader;

class AddressingTest : public Klx45rTest {};

// Also serves to check silence: with dsTimeout expected, callers ignore the returned byte, which
// means something only after dsOK.
uint8_t MinorVersionAt(uint16_t address, DeviceStatus expected = dsOK) {
    TReaderVersion version{};
    EXPECT_EQ(GetVersion(address, &version), expected) << "address " << address;
    return version.Bytes[6];
}

TEST_F(AddressingTest, EthernetReachesTheReaderAtTheIpWhateverTheAddress) {
    ASSERT_TRUE(AddReader(OtherReader(9, 50)));
    StartEthernet(0xC0A80032); // 192.168.0.50
    // Neither 77 nor 1 is this reader's address, which is 9. The IP alone selects it.
    EXPECT_EQ(MinorVersionAt(77), 9);
    EXPECT_EQ(MinorVersionAt(1), 9);
    uint8_t address = 0;
    ASSERT_EQ(GetReaderAddr(&address), dsOK);
    EXPECT_EQ(address, 9);
}

TEST_F(AddressingTest, EthernetWithAnUnknownIpTimesOut) {
    StartEthernet(0xC0A80063);
    MinorVersionAt(1, dsTimeout);
    uint8_t address = 0;
    EXPECT_EQ(GetReaderAddr(&address), dsTimeout);
}

TEST_F(AddressingTest, Rs485ReachesEachReaderByItsAddress) {
    ASSERT_TRUE(AddReader(OtherReader(3, 3)));
    ASSERT_TRUE(AddReader(OtherReader(7, 7)));
    StartRs485();
    EXPECT_EQ(MinorVersionAt(1), 12);
    EXPECT_EQ(MinorVersionAt(3), 3);
    EXPECT_EQ(MinorVersionAt(7), 7);
    MinorVersionAt(2, dsTimeout);
    MinorVersionAt(254, dsTimeout);
}

TEST_F(AddressingTest, Rs485GetReaderAddrAnswersTheLoneReader) {
    // The address is changed in the simulated reader directly, so no call has reached it before
    // GetReaderAddr asks.
    ASSERT_TRUE(klx45r::test::UpdateReader(1, [](klx45r::ReaderState& r) { r.address = 7; }));
    StartRs485();
    uint8_t address = 0;
    ASSERT_EQ(GetReaderAddr(&address), dsOK);
    EXPECT_EQ(address, 7);
}

TEST_F(AddressingTest, Rs485GetReaderAddrAmongSeveralAnswersTheLastReached) {
    ASSERT_TRUE(AddReader(OtherReader(5, 5)));
    StartRs485();
    uint8_t address = 0;
    EXPECT_EQ(GetReaderAddr(&address), dsTimeout) << "nobody addressed yet";
    MinorVersionAt(5);
    ASSERT_EQ(GetReaderAddr(&address), dsOK);
    EXPECT_EQ(address, 5);
    MinorVersionAt(9, dsTimeout);
    ASSERT_EQ(GetReaderAddr(&address), dsOK);
    EXPECT_EQ(address, 5) << "a silent address changes nothing";
}

TEST_F(AddressingTest, SetReaderAddrMovesTheReaderAtOnce) {
    StartRs485();
    ASSERT_EQ(SetReaderAddr(1, 7), dsOK);
    MinorVersionAt(1, dsTimeout);
    EXPECT_EQ(MinorVersionAt(7), 12);
    uint8_t address = 0;
    ASSERT_EQ(GetReaderAddr(&address), dsOK);
    EXPECT_EQ(address, 7);
}

TEST_F(AddressingTest, SetReaderAddrRefusesAnAddressInUse) {
    ASSERT_TRUE(AddReader(OtherReader(7, 7)));
    StartRs485();
    EXPECT_EQ(SetReaderAddr(1, 7), dsInvalidParam);
    EXPECT_EQ(MinorVersionAt(1), 12);
    EXPECT_EQ(MinorVersionAt(7), 7);
}

// Fresh readers keep the factory IP: only the RS-485 address must differ.
TEST_F(AddressingTest, ReadersCannotShareAnAddressButMayShareAnIp) {
    // The fixture's reader already has address 1.
    EXPECT_FALSE(AddReader(OtherReader(1, 60)));
    EXPECT_FALSE(AddReader(OtherReader(0, 61)));
    // 198 is the last byte of the fixture reader's IP, so these two share 192.168.0.198.
    EXPECT_TRUE(AddReader(OtherReader(3, 198)));
    EXPECT_TRUE(AddReader(OtherReader(2, 62)));
    EXPECT_TRUE(klx45r::test::RemoveReader(2));
    EXPECT_FALSE(FindReader(2).has_value());
}

TEST_F(AddressingTest, StoppedLibraryTimesOutAndReportsItself) {
    EXPECT_EQ(DllStarted(), 0);
    MinorVersionAt(1, dsTimeout);
    StartRs485();
    EXPECT_EQ(DllStarted(), 1);
    EXPECT_EQ(MinorVersionAt(1), 12);
    ASSERT_EQ(DllStop(), dsOK);
    EXPECT_EQ(DllStarted(), 0);
    MinorVersionAt(1, dsTimeout);
    uint16_t mode = 0;
    // The mode written here must be lost, not kept for later: after the restart the reader still
    // answers 0.
    EXPECT_EQ(SetDeviceMode(1, 2), dsTimeout);
    StartRs485();
    ASSERT_EQ(GetDeviceMode(1, &mode), dsOK);
    EXPECT_EQ(mode, 0) << "the write while stopped never arrived";
}

TEST_F(AddressingTest, StartingAgainSwitchesTheInterface) {
    ASSERT_TRUE(AddReader(OtherReader(4, 4)));
    StartEthernet();
    // Address 4 is asked on both interfaces. Ethernet ignores it, RS-485 selects by it.
    EXPECT_EQ(MinorVersionAt(4), 12) << "Ethernet: the reader at 192.168.0.198";
    StartRs485();
    EXPECT_EQ(MinorVersionAt(4), 4);
}

TEST_F(AddressingTest, NewReaderIpTakesEffectAtTheNextStart) {
    StartEthernet();
    NetworkConfigRecord network{};
    ASSERT_EQ(GetNetworkConfig(1, &network), dsOK);
    network.ReaderIp[3] = 77;
    ASSERT_EQ(SetNetworkConfig(1, &network, 30), dsOK);
    uint8_t name[KLX_NAME_BUFFER] = {'A'};
    EXPECT_EQ(SetWebName(1, name, 2), dsOK) << "the session goes on at the old IP";

    // The old IP is used once more, and now nobody answers there. The new last byte, 77, is 0x4D
    // in the address below.
    StartEthernet();
    MinorVersionAt(1, dsTimeout);
    StartEthernet(0xC0A8004D); // 192.168.0.77
    EXPECT_EQ(MinorVersionAt(1), 12);
}

} // namespace
} // namespace klx45r_tests
