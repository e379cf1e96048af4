/*
 * Holds the built-in texts, keyed by the same records that callers use to ask for them, and the
 * function that turns a record into display text. Each table row takes its number from the record
 * through Id, so the number itself is written in TxtConst.h alone. ResText hands the record, which
 * carries the address of HInstance, to platform::LoadResString and cleans what comes back.
 * Placeholders and word lists are returned unexpanded; the caller goes on with FormatText or
 * PickWord.
 */
#include "TxtConst.h"

#include "StrngUtils.h"

namespace {

// Reads only the number of a record, never its module, so the table can be built from records that
// point at the very object under construction. Identifier is filled from a std::uintptr_t, which
// is wider than unsigned on 64-bit platforms, hence the explicit cast; the ids of this program lie
// between 64500 and 65167 and lose nothing by it.
constexpr unsigned Id(const platform::TResStringRec& rec) {
    return static_cast<unsigned>(rec.Identifier);
}

} // namespace

// Kept in step with docs/resource-strings.md; a test compares the two.
const platform::TModule HInstance{
    {Id(SStatusWords),
     "OK Invalid_Param Invalid_Command Bad_CRC Timeout Interface_Error Data_Error"},
    {Id(SStatusCaption), "Status:"},
    {Id(SModeNames), "Monitoring One_Touch Registration No_Gate Standard"},
    {Id(SNoYes), "No Yes"},
    {Id(SInterfaceCaption), "Interface:"},
    {Id(SEthernet), "Ethernet"},
    {Id(SRs485), "RS-485"},
    {Id(SAddressCaption), "Address:"},
    {Id(SErrorReadNetParams), "ERROR READ READER NETWORK PARAMS"},
    {Id(SConfirmDefaults), "All reader senngs will be cleared. Continue?"},
    {Id(STestInProgress), "TEST IN PROGRESS..."},
    {Id(STestStopped), "Test stopped..."},
    {Id(STestNotStart), "Test not start"},
    {Id(SErrorStartRadioTest), "Error start radiotest - check reader connection"},
    {Id(SSensorStates), "off ON"},
    {Id(SReaderFound), "Addr=%s [Version %s.%s]"},
    {Id(SPasswordCharacters),
     "The WEB password can only hold characters with codes up to 255 (Latin-1)."},
    {Id(SInvalidIpField),
     "In the field \u201c%s\u201d each of the four numbers must lie between 0 and 255."},
    {Id(SNetNameCharacters),
     "The reader network name can only hold characters with codes up to 255 (Latin-1)."},
    {Id(SAskingAddress), "Asking address %s..."},
    {Id(SSearchFinished), "Search finished: %s reader(s) found."},
    {Id(SAddressesHeldBack),
     "The program connects over Ethernet once the host and reader IP addresses are corrected "
     "under \u201c%s\u201d, \u201c%s\u201d."},
    {Id(SRelayTimesOutOfRange), "Relay time on the reader outside %s..%s s: %s"},
    {Id(SRelayTimeRead), "relay %s = %s s"},
    {Id(SNotWritten), "%s was not written: %s"},
    {Id(SNotRead), "%s could not be read: %s"},
    {Id(SFailed), "%s failed: %s"},
    {Id(SLaterNotSent), "What was to follow it was not sent."},
    {Id(SWriteUnread),
     "The reader's values could not be read, so the window shows values the reader did not "
     "give. Write them to the reader all the same?"},
    {Id(SErrorStopRadioTest),
     "Error stop radiotest - the reader may still be testing. Check the reader connection and "
     "stop the test again."},
    {Id(SValueUnknown), "--"},
    {Id(SNameActivity), "Activity of channel %s"},
    {Id(SNameMemTime), "Tag memory time of channel %s"},
    {Id(SNameDumping), "Dumping of channel %s"},
    {Id(SNameAccess), "Access configuration of channel %s"},
    {Id(SNameMode), "Reader mode"},
    {Id(SNameReset), "Reset to the default parameters"},
    {Id(SNameServerIp), "Setting the host IP address"},
    {Id(SNameReaderIp), "Setting the reader IP address"},
    {Id(SNameInterfaceStart), "Start of the interface"},
    {Id(SNameNetName), "Reader network name"},
    {Id(SNameNetConfig), "Network configuration"},
    {Id(SNameRsAddress), "RS-485 address"},
    {Id(SNameDateTime), "Date and time"},
    {Id(SNameRelayConfig), "Relay configuration"},
    {Id(SNameRelayTime), "Relay %s time"},
    {Id(SNameRelayActivity), "Relay activity"},
    {Id(SUnknown), "<unknown>"},
    {Id(SUnableToWrite), "Unable to write to %s"},
    {Id(SInvalidInteger), "'%s' is not a valid integer value"},
    {Id(SInvalidIpOctet), "'%s' is not a valid number in the IP address '%s'"},
    {Id(SInvalidIpAddress), "Invalid IP address: %s"},
    {Id(SIpOctetTooLarge), "'%s' is above 255 in the IP address '%s'"},
    {Id(SBadAddressSetting), "The setting %s in %s is not an IP address: %s"},
    {Id(SEvtNewTagFound), "New tag found"},
    {Id(SEvtTagLoss), "Tag loss..."},
    {Id(SEvtGateOpened), "Gate opened"},
    {Id(SEvtGateClosed), "Gate closed"},
    {Id(SEvtCarOnSensor), "Car on sensor"},
    {Id(SEvtCarLeaveSensor), "Car leave sensor"},
    {Id(SEvtTagSendToChan1), "Tag send to chan. 1"},
    {Id(SEvtTagSendToChan2), "Tag send to chan. 2"},
    {Id(SEvtIsLocked), "Is locked"},
    {Id(SEvtUnlocked), "Unlocked"},
    {Id(SEvtSetActive), "Set active"},
    {Id(SEvtSetInactive), "Set inactive"},
    {Id(SEvtTagInOpposit), "Tag in opposit"},
    {Id(SEvtStackCleared), "Stack cleared"},
    {Id(SEvtTagDeleted), "Tag deleted"},
    {Id(SEvtWaitCar), "Wait car"},
    {Id(SEvtWaitAccess), "Wait access"},
    {Id(SEvtWaitGate), "Wait gate"},
    {Id(SEvtWaitCloseGate), "Wait close gate"},
    {Id(SEvtAccessFinished), "Access finished"},
    {Id(SEvtCarNotFound), "Car not found"},
    {Id(SEvtGateNotOpened), "Gate not opened"},
    {Id(SEvtGateNotClosed), "Gate not closed"},
    {Id(SEvtAccessDefault), "Access default"},
    {Id(SEvtStackOverflow), "Stack overflow"},
    {Id(SEvtBatteryLow), "Battery low"},
    {Id(SEvtBatteryRestored), "Battery restored"},
    {Id(SEvtControllerOn), "Controller on"},
    {Id(SEvtControllerOff), "Controller off"},
    {Id(SEvtUnknown), "Unknown event"},
};

// The quotes go after loading, so those in a replacement text vanish too, but before FormatText
// runs, so quotes inside an argument such as a file name survive. Only U+0022 is affected: the
// single quotes of SInvalidInteger and the curly ones of SInvalidIpField remain. A "%s" stays in
// the result, so a text with placeholders has to pass through FormatText before it is shown, and
// "_" stays until PickWord replaces it. Nothing is kept between calls; each one asks LoadResString
// again.
QString ResText(const platform::TResStringRec& rec) {
    return RemoveChar(platform::LoadResString(&rec), QLatin1Char('"'));
}
