// The program's resource strings: every text the program composes at run time
// is one of these records and is fetched through platform::LoadResString, so a
// language file can replace it. The built-in texts live in HInstance's table.
//
// Ids: 65120..65131, 65136..65151, 65166 and 65167 are the reader event texts,
// 65152..65165 the other texts of the windows. Texts this program has beyond
// those take blocks of their own: 65000..65009 library-level texts
// (messages of conversions and files), 65010..65039 further window texts,
// 64900..64979 reader configurations (value names, problems of their file,
// the texts of their Save and Apply commands).
// 64800..64899 the fleet inventory (its window and the notes of its records).
// 64980..64999 the names of what a failed reader call did not read or write.
// 65040..65059 further failure texts and names.
// 65080..65099 what a read, an apply and a reader search came to, as the
// command line and the windows both report it.
// 64700..64799 the commissioning report.
// 64500..64599 the commissioning wizard.
// docs/resource-strings.md lists every id with its text.
#pragma once

#include "ResString.h"

#include <QString>

// The program's own string table.
extern const platform::TModule HInstance;

namespace txt_detail {
// Joins an id to the address of HInstance. That address is a constant expression although the
// table is defined in TxtConst.cpp, so the records are ready before any run-time initialiser. The
// table's contents need not be: a static initialiser in another file can't count on fetching a
// text. Two records with the same id would be equal in content and stand for the same text, so an
// id has to be unique across all the blocks below.
constexpr platform::TResStringRec Res(std::uintptr_t id) {
    return {&HInstance, id};
}
} // namespace txt_detail

// Word lists (pick a word with PickWord / PickWord01).
inline constexpr platform::TResStringRec SStatusWords = txt_detail::Res(65152);
// Position is the meaning: 0 is "Monitoring" and 4 is "Standard". PickWord shows word 1,
// "One_Touch", as "One Touch", and gives empty text for 5. A translation has to keep five words in
// this order and write "_" for a blank inside a name, or the later words shift.
inline constexpr platform::TResStringRec SModeNames = txt_detail::Res(65154);
// Word 0 is "No" and word 1 is "Yes". Through PickWord01 a value of 2 or 255 also reads "Yes" and
// a negative one "No", where PickWord would give empty text.
inline constexpr platform::TResStringRec SNoYes = txt_detail::Res(65155);
// The words are "off" for 0 and "ON" for 1. The id lies in the block for further window texts
// because 65152..65165 are all taken.
inline constexpr platform::TResStringRec SSensorStates = txt_detail::Res(65010);

// Status bar texts.
inline constexpr platform::TResStringRec SStatusCaption = txt_detail::Res(65153);
// The built-in text ends at the colon, without a blank, so code that puts a value after it
// supplies the blank, as StatusText does after SStatusCaption.
inline constexpr platform::TResStringRec SInterfaceCaption = txt_detail::Res(65156);
// SEthernet and SRs485 are two records rather than one word list, so the caller chooses a record,
// not an index.
inline constexpr platform::TResStringRec SEthernet = txt_detail::Res(65157);
inline constexpr platform::TResStringRec SRs485 = txt_detail::Res(65158);
inline constexpr platform::TResStringRec SAddressCaption = txt_detail::Res(65159);
// The ids jump from 65159 to 65162 because 65160 and 65161 belong to the messages below: records
// are grouped by use, not by number.
inline constexpr platform::TResStringRec STestInProgress = txt_detail::Res(65162);
inline constexpr platform::TResStringRec STestStopped = txt_detail::Res(65163);
inline constexpr platform::TResStringRec STestNotStart = txt_detail::Res(65164);

// Messages.
inline constexpr platform::TResStringRec SErrorReadNetParams = txt_detail::Res(65160);
// Worded as a question, so whatever shows it has to offer a way to decline before anything is
// cleared.
inline constexpr platform::TResStringRec SConfirmDefaults = txt_detail::Res(65161);
// Has the last id of the 65152..65165 block; the next number, 65166, is already an event text.
inline constexpr platform::TResStringRec SErrorStartRadioTest = txt_detail::Res(65165);
// Three placeholders in a fixed order, the address and then the two parts of the version: "5", "1"
// and "2" give "Addr=5 [Version 1.2]". FormatText goes by position alone, so a translation that
// swaps placeholders swaps the values too. Numbers have to be turned into text first.
inline constexpr platform::TResStringRec SReaderFound = txt_detail::Res(65011);
// Puts into words the limit that FitsInBytes tests: code 255 passes, code 256 does not. If that
// limit changes, this text and SNetNameCharacters have to change with it.
inline constexpr platform::TResStringRec SPasswordCharacters = txt_detail::Res(65012);

// Network, reader search and clock windows.
inline constexpr platform::TResStringRec SInvalidIpField = txt_detail::Res(65020);
inline constexpr platform::TResStringRec SNetNameCharacters = txt_detail::Res(65021);
// Takes the address as text: "7" gives "Asking address 7...".
inline constexpr platform::TResStringRec SAskingAddress = txt_detail::Res(65022);
// Takes the count as text: "3" gives "Search finished: 3 reader(s) found." The "(s)" serves one
// reader and several alike, so no second text is needed for the singular.
inline constexpr platform::TResStringRec SSearchFinished = txt_detail::Res(65023);
// Both placeholders stand inside curly quotes, which ResText leaves alone since it removes only
// the straight one. With one argument too few FormatText doesn't fail; the second pair of quotes
// just stays empty.
inline constexpr platform::TResStringRec SAddressesHeldBack = txt_detail::Res(65024);

// Relay window.
inline constexpr platform::TResStringRec SRelayTimesOutOfRange = txt_detail::Res(65025);
// Takes the relay number and then its time: "2" and the TenthsText of 35 give "relay 2 = 3.5 s".
// The unit is part of the text, so the argument is the bare number. The two limits in
// SRelayTimesOutOfRange are likewise passed without a unit.
inline constexpr platform::TResStringRec SRelayTimeRead = txt_detail::Res(65026);

// Failures of reader calls: what was not done and the status word.
inline constexpr platform::TResStringRec SNotWritten = txt_detail::Res(65030);
// SNotWritten, SNotRead and SFailed take the same arguments in the same order, what was not done
// and then the status word, which lets FailureText accept any of the three. "Reader mode" and
// status 4 give "Reader mode could not be read: Timeout", as the status words count from 0. A
// translation has to keep that order.
inline constexpr platform::TResStringRec SNotRead = txt_detail::Res(65031);
inline constexpr platform::TResStringRec SFailed = txt_detail::Res(65032);
// Has no placeholder. Its "it" points back to a call already named, so it makes sense only after a
// failure message.
inline constexpr platform::TResStringRec SLaterNotSent = txt_detail::Res(65033);
// A question, unlike the reports around it: the write has to wait for the answer.
inline constexpr platform::TResStringRec SWriteUnread = txt_detail::Res(65034);
// A failed stop leaves it open whether the test still runs, so the text asks for another attempt.
// A window that shows it therefore has to keep the stop command available.
inline constexpr platform::TResStringRec SErrorStopRadioTest = txt_detail::Res(65035);
// A display mark, not a value: TryStrToInt refuses "--", so reading a field that shows it fails
// instead of yielding 0.
inline constexpr platform::TResStringRec SValueUnknown = txt_detail::Res(65036);
// This record and the three after it take their ids from 65040..65059, where 65040..65043 belong
// to four of the names below. They are not in numeric order, 65044 coming third, so look for the
// highest number, 65047, and not the last line of a group when choosing a new id.
inline constexpr platform::TResStringRec SNotSentList = txt_detail::Res(65045);
inline constexpr platform::TResStringRec SSentAfterFailure = txt_detail::Res(65046);
inline constexpr platform::TResStringRec SNotReadMark = txt_detail::Res(65044);
inline constexpr platform::TResStringRec SNetRecordUnread = txt_detail::Res(65047);
// The question before a file is saved over (65060 to 65079: the windows' own).
inline constexpr platform::TResStringRec SReplaceFile = txt_detail::Res(65060);

// Names of what a reader call reads or writes, for the failure messages.
inline constexpr platform::TResStringRec SNameActivity = txt_detail::Res(64980);
// The four names with ids 64980..64983 hold a placeholder for the channel, which NumberedName
// fills: 2 gives "Tag memory time of channel 2". Fill it before the name becomes an argument of a
// failure message, since FormatText does not look for placeholders inside arguments and a leftover
// "%s" would reach the screen.
inline constexpr platform::TResStringRec SNameMemTime = txt_detail::Res(64981);
inline constexpr platform::TResStringRec SNameDumping = txt_detail::Res(64982);
inline constexpr platform::TResStringRec SNameAccess = txt_detail::Res(64983);
// From here to SNameRelayActivity the names are complete, except SNameRelayTime, which needs a
// number. They start with a capital because they open the sentence in SNotWritten, SNotRead and
// SFailed.
inline constexpr platform::TResStringRec SNameMode = txt_detail::Res(64984);
inline constexpr platform::TResStringRec SNameReset = txt_detail::Res(64985);
inline constexpr platform::TResStringRec SNameServerIp = txt_detail::Res(64986);
inline constexpr platform::TResStringRec SNameReaderIp = txt_detail::Res(64987);
inline constexpr platform::TResStringRec SNameInterfaceStart = txt_detail::Res(64988);
inline constexpr platform::TResStringRec SNameNetName = txt_detail::Res(64989);
inline constexpr platform::TResStringRec SNameNetConfig = txt_detail::Res(64990);
inline constexpr platform::TResStringRec SNameRsAddress = txt_detail::Res(64991);
inline constexpr platform::TResStringRec SNameDateTime = txt_detail::Res(64992);
inline constexpr platform::TResStringRec SNameRelayConfig = txt_detail::Res(64993);
// Takes the relay number through NumberedName. For relay 1 and status 1, SNotWritten then reads
// "Relay 1 time was not written: Invalid Param".
inline constexpr platform::TResStringRec SNameRelayTime = txt_detail::Res(64994);
inline constexpr platform::TResStringRec SNameRelayActivity = txt_detail::Res(64995);
// The ids move on to 65040..65043, in the block for further failure texts and names, although
// 64996..64999 have no record here. An id range therefore doesn't tell whether a record is such a
// name.
inline constexpr platform::TResStringRec SNameSetWebPwd = txt_detail::Res(65040);
inline constexpr platform::TResStringRec SNameClearWebPwd = txt_detail::Res(65041);
inline constexpr platform::TResStringRec SNameClearTransactions = txt_detail::Res(65042);
inline constexpr platform::TResStringRec SNameRadioConfig = txt_detail::Res(65043);

// Library-level texts.
inline constexpr platform::TResStringRec SUnknown = txt_detail::Res(65000);
// Its placeholder is the file name, which Write in Settings.cpp supplies for ESettingsWriteError.
inline constexpr platform::TResStringRec SUnableToWrite = txt_detail::Res(65001);
// The single quotes show where the refused text begins and ends, so blanks at its edges can be
// seen and an empty text still reads as "''". They survive ResText, which removes double quotes
// only.
inline constexpr platform::TResStringRec SInvalidInteger = txt_detail::Res(65002);
// The octet comes first, then the whole address: "'x' is not a valid number in the IP address
// '10.x.0.1'". SIpOctetTooLarge has the same order, so both can be filled by the same arguments.
inline constexpr platform::TResStringRec SInvalidIpOctet = txt_detail::Res(65003);
// Takes the whole text, with no octet singled out. For an untouched mask, "...", it reads "Invalid
// IP address: ...", where the dots are the text itself and not an ellipsis.
inline constexpr platform::TResStringRec SInvalidIpAddress = txt_detail::Res(65004);
inline constexpr platform::TResStringRec SIpOctetTooLarge = txt_detail::Res(65005);
// Takes the key, the file and the reason, in the order BadAddressSettings passes them. The reason
// is itself a finished message from IpTextError, so the line ends with a second sentence after the
// colon, such as "Invalid IP address: ...".
inline constexpr platform::TResStringRec SBadAddressSetting = txt_detail::Res(65006);

// Reader configurations: field names, file problems, the Save and Apply windows.
inline constexpr platform::TResStringRec SCfgChannelPrefix = txt_detail::Res(64900);
// The ids run without a gap from 64900 to 64930. A new record takes an unused number instead of
// pushing the others along, because docs/resource-strings.md lists the texts by id.
inline constexpr platform::TResStringRec SCfgChannelFields = txt_detail::Res(64901);
inline constexpr platform::TResStringRec SCfgAccessFields = txt_detail::Res(64902);
inline constexpr platform::TResStringRec SCfgRadioFields = txt_detail::Res(64903);
inline constexpr platform::TResStringRec SCfgOtherFields = txt_detail::Res(64904);
inline constexpr platform::TResStringRec SCfgRecordNames = txt_detail::Res(64905);
inline constexpr platform::TResStringRec SCfgDirectionWords = txt_detail::Res(64906);
inline constexpr platform::TResStringRec SCfgCommModeWords = txt_detail::Res(64907);
inline constexpr platform::TResStringRec SCfgReadCallWords = txt_detail::Res(64908);
inline constexpr platform::TResStringRec SCfgNotAsked = txt_detail::Res(64909);
inline constexpr platform::TResStringRec SCfgProblemLine = txt_detail::Res(64910);
inline constexpr platform::TResStringRec SCfgProblemLineKey = txt_detail::Res(64911);
inline constexpr platform::TResStringRec SCfgProblemKey = txt_detail::Res(64912);
inline constexpr platform::TResStringRec SCfgMoreProblems = txt_detail::Res(64913);
// Ten SCfgErr records have the ids 64914..64923, but SCfgErrNotUtf8 has 65082, so a test on the id
// range would not find them all.
inline constexpr platform::TResStringRec SCfgErrSyntax = txt_detail::Res(64914);
inline constexpr platform::TResStringRec SCfgErrUnknownSection = txt_detail::Res(64915);
inline constexpr platform::TResStringRec SCfgErrUnknownKey = txt_detail::Res(64916);
inline constexpr platform::TResStringRec SCfgErrDuplicate = txt_detail::Res(64917);
inline constexpr platform::TResStringRec SCfgErrBadValue = txt_detail::Res(64918);
inline constexpr platform::TResStringRec SCfgErrMissingKey = txt_detail::Res(64919);
inline constexpr platform::TResStringRec SCfgErrVersion = txt_detail::Res(64920);
inline constexpr platform::TResStringRec SCfgErrNoVersion = txt_detail::Res(64921);
inline constexpr platform::TResStringRec SCfgErrOutsideSection = txt_detail::Res(64922);
inline constexpr platform::TResStringRec SCfgErrTooLarge = txt_detail::Res(64923);
inline constexpr platform::TResStringRec SCfgExpectFlag = txt_detail::Res(64924);
inline constexpr platform::TResStringRec SCfgExpectSeconds = txt_detail::Res(64925);
inline constexpr platform::TResStringRec SCfgExpectNumber = txt_detail::Res(64926);
inline constexpr platform::TResStringRec SCfgExpectChoice = txt_detail::Res(64927);
inline constexpr platform::TResStringRec SCfgExpectAddress = txt_detail::Res(64928);
inline constexpr platform::TResStringRec SCfgExpectName = txt_detail::Res(64929);
inline constexpr platform::TResStringRec SCfgExpectIdentity = txt_detail::Res(64930);
// The numbering resumes at 64940 after 64930; 64931..64939 have no record here.
inline constexpr platform::TResStringRec SCfgFileFilter = txt_detail::Res(64940);
inline constexpr platform::TResStringRec SCfgReadingStep = txt_detail::Res(64941);
inline constexpr platform::TResStringRec SCfgWritingStep = txt_detail::Res(64942);
inline constexpr platform::TResStringRec SCfgVerifyingStep = txt_detail::Res(64943);
inline constexpr platform::TResStringRec SCfgReadIncomplete = txt_detail::Res(64944);
inline constexpr platform::TResStringRec SCfgNothingRead = txt_detail::Res(64945);
inline constexpr platform::TResStringRec SCfgSaveFailed = txt_detail::Res(64946);
inline constexpr platform::TResStringRec SCfgSaved = txt_detail::Res(64947);
inline constexpr platform::TResStringRec SCfgFileUnusable = txt_detail::Res(64948);
inline constexpr platform::TResStringRec SCfgUnreadable = txt_detail::Res(64949);
inline constexpr platform::TResStringRec SCfgNoDifferences = txt_detail::Res(64950);
inline constexpr platform::TResStringRec SCfgDifferences = txt_detail::Res(64951);
// The SCfgApply records are split as well: seven lie at 64952..64958, and SCfgApplyVerifyStopped
// and SCfgApplyVerifyFailed at 65083 and 65084.
inline constexpr platform::TResStringRec SCfgApplyVerified = txt_detail::Res(64952);
inline constexpr platform::TResStringRec SCfgApplyUnchanged = txt_detail::Res(64953);
inline constexpr platform::TResStringRec SCfgApplyWriteFailed = txt_detail::Res(64954);
inline constexpr platform::TResStringRec SCfgApplyWritten = txt_detail::Res(64955);
inline constexpr platform::TResStringRec SCfgApplyNotWritten = txt_detail::Res(64956);
inline constexpr platform::TResStringRec SCfgApplyMismatch = txt_detail::Res(64957);
inline constexpr platform::TResStringRec SCfgApplyStopped = txt_detail::Res(64958);
inline constexpr platform::TResStringRec SCfgNetworkExcluded = txt_detail::Res(64959);
// The highest id of this group. Further ones can go up to 64979 only, as 64980 is SNameActivity.
inline constexpr platform::TResStringRec SCfgMismatchLine = txt_detail::Res(64960);

// The fleet inventory window and its records.
inline constexpr platform::TResStringRec SFleetNotRecorded = txt_detail::Res(64800);
// The fleet ids run without a gap from 64800 to 64822, in the order of the lines, so the next one
// in this block is 64823.
inline constexpr platform::TResStringRec SFleetUnreachable = txt_detail::Res(64801);
inline constexpr platform::TResStringRec SFleetReading = txt_detail::Res(64802);
inline constexpr platform::TResStringRec SFleetReaderCount = txt_detail::Res(64803);
inline constexpr platform::TResStringRec SFleetReaderColumns = txt_detail::Res(64804);
inline constexpr platform::TResStringRec SFleetHistoryColumns = txt_detail::Res(64805);
inline constexpr platform::TResStringRec SFleetCompareColumns = txt_detail::Res(64806);
inline constexpr platform::TResStringRec SFleetDrift = txt_detail::Res(64807);
inline constexpr platform::TResStringRec SFleetNoDrift = txt_detail::Res(64808);
inline constexpr platform::TResStringRec SFleetAllSites = txt_detail::Res(64809);
inline constexpr platform::TResStringRec SFleetVersionEntry = txt_detail::Res(64810);
inline constexpr platform::TResStringRec SFleetVersionCause = txt_detail::Res(64811);
inline constexpr platform::TResStringRec SFleetEventDone = txt_detail::Res(64812);
inline constexpr platform::TResStringRec SFleetEventFailed = txt_detail::Res(64813);
inline constexpr platform::TResStringRec SFleetVersionOf = txt_detail::Res(64814);
inline constexpr platform::TResStringRec SFleetNoDifferences = txt_detail::Res(64815);
inline constexpr platform::TResStringRec SFleetChooseTwo = txt_detail::Res(64816);
inline constexpr platform::TResStringRec SFleetChooseVersion = txt_detail::Res(64817);
inline constexpr platform::TResStringRec SFleetExported = txt_detail::Res(64818);
inline constexpr platform::TResStringRec SFleetLabelNotStored = txt_detail::Res(64819);
// A record separate from SReplaceFile, 65060: changing or translating one leaves the other as it
// was.
inline constexpr platform::TResStringRec SFleetReplaceFile = txt_detail::Res(64820);
inline constexpr platform::TResStringRec SFleetCompared = txt_detail::Res(64821);
inline constexpr platform::TResStringRec SFleetEventKinds = txt_detail::Res(64822);
// What a read, an apply and a reader search came to.
inline constexpr platform::TResStringRec SCfgNoAnswer = txt_detail::Res(65080);
// The ids 65080..65089 are shared by subject, not by prefix: SCfg, SReader and SSearch names stand
// side by side. Look here too before adding a text to the configuration or search groups above.
inline constexpr platform::TResStringRec SCfgMoreNotAsked = txt_detail::Res(65081);
inline constexpr platform::TResStringRec SCfgErrNotUtf8 = txt_detail::Res(65082);
inline constexpr platform::TResStringRec SCfgApplyVerifyStopped = txt_detail::Res(65083);
inline constexpr platform::TResStringRec SCfgApplyVerifyFailed = txt_detail::Res(65084);
inline constexpr platform::TResStringRec SReaderAnsweredError = txt_detail::Res(65085);
// Separate from SSearchFinished, 65023, so a change of wording in one has to be considered for the
// other.
inline constexpr platform::TResStringRec SSearchFinishedErrors = txt_detail::Res(65086);
inline constexpr platform::TResStringRec SSearchStopped = txt_detail::Res(65087);
inline constexpr platform::TResStringRec SSearchNotStarted = txt_detail::Res(65088);
inline constexpr platform::TResStringRec SCfgNotRegularFile = txt_detail::Res(65089);

// The commissioning wizard.
inline constexpr platform::TResStringRec SCmsCaption = txt_detail::Res(64500);
// The wizard's ids fall into two runs. This first one goes from 64500 to 64536 without a gap,
// which leaves 64537..64549 before the second begins.
inline constexpr platform::TResStringRec SCmsStepLine = txt_detail::Res(64501);
inline constexpr platform::TResStringRec SCmsWaiting = txt_detail::Res(64502);
inline constexpr platform::TResStringRec SCmsNoResult = txt_detail::Res(64503);
inline constexpr platform::TResStringRec SCmsSkipReason = txt_detail::Res(64504);
inline constexpr platform::TResStringRec SCmsSkip = txt_detail::Res(64505);
inline constexpr platform::TResStringRec SCmsIdentityTitle = txt_detail::Res(64506);
inline constexpr platform::TResStringRec SCmsIdentityText = txt_detail::Res(64507);
inline constexpr platform::TResStringRec SCmsSerial = txt_detail::Res(64508);
inline constexpr platform::TResStringRec SCmsModel = txt_detail::Res(64509);
inline constexpr platform::TResStringRec SCmsFirmware = txt_detail::Res(64510);
inline constexpr platform::TResStringRec SCmsSite = txt_detail::Res(64511);
inline constexpr platform::TResStringRec SCmsGate = txt_detail::Res(64512);
inline constexpr platform::TResStringRec SCmsInstaller = txt_detail::Res(64513);
inline constexpr platform::TResStringRec SCmsReadAgain = txt_detail::Res(64514);
inline constexpr platform::TResStringRec SCmsConfigTitle = txt_detail::Res(64515);
inline constexpr platform::TResStringRec SCmsConfigText = txt_detail::Res(64516);
inline constexpr platform::TResStringRec SCmsApplyFile = txt_detail::Res(64517);
inline constexpr platform::TResStringRec SCmsActiveChannels = txt_detail::Res(64518);
inline constexpr platform::TResStringRec SCmsNoChannel = txt_detail::Res(64519);
inline constexpr platform::TResStringRec SCmsNameConfig = txt_detail::Res(64520);
inline constexpr platform::TResStringRec SCmsClockTitle = txt_detail::Res(64521);
inline constexpr platform::TResStringRec SCmsClockText = txt_detail::Res(64522);
inline constexpr platform::TResStringRec SCmsReaderClock = txt_detail::Res(64523);
inline constexpr platform::TResStringRec SCmsComputerClock = txt_detail::Res(64524);
inline constexpr platform::TResStringRec SCmsDifference = txt_detail::Res(64525);
inline constexpr platform::TResStringRec SCmsSynchronise = txt_detail::Res(64526);
inline constexpr platform::TResStringRec SCmsClockOff = txt_detail::Res(64527);
inline constexpr platform::TResStringRec SCmsReadClock = txt_detail::Res(64528);
inline constexpr platform::TResStringRec SCmsSummaryTitle = txt_detail::Res(64529);
inline constexpr platform::TResStringRec SCmsSummaryText = txt_detail::Res(64530);
inline constexpr platform::TResStringRec SCmsSaveReport = txt_detail::Res(64531);
inline constexpr platform::TResStringRec SCmsReportFilter = txt_detail::Res(64532);
inline constexpr platform::TResStringRec SCmsReportSaved = txt_detail::Res(64533);
inline constexpr platform::TResStringRec SCmsReportNotSaved = txt_detail::Res(64534);
inline constexpr platform::TResStringRec SCmsReportNone = txt_detail::Res(64535);
inline constexpr platform::TResStringRec SCmsNotIdentified = txt_detail::Res(64536);
// The commissioning wizard: sensors, radio and vehicle steps.
inline constexpr platform::TResStringRec SCmsSensorsTitle = txt_detail::Res(64550);
// The second run goes from 64550 to 64571 without a gap. The block ends at 64599, so new wizard
// texts can follow from 64572.
inline constexpr platform::TResStringRec SCmsSensorsHint = txt_detail::Res(64551);
inline constexpr platform::TResStringRec SCmsChannel = txt_detail::Res(64552);
inline constexpr platform::TResStringRec SCmsInputNames = txt_detail::Res(64553);
inline constexpr platform::TResStringRec SCmsSensorProgress = txt_detail::Res(64554);
inline constexpr platform::TResStringRec SCmsNameInputs = txt_detail::Res(64555);
inline constexpr platform::TResStringRec SCmsRadioTitle = txt_detail::Res(64556);
inline constexpr platform::TResStringRec SCmsRadioHint = txt_detail::Res(64557);
inline constexpr platform::TResStringRec SCmsEtalonTag = txt_detail::Res(64558);
inline constexpr platform::TResStringRec SCmsTestTag = txt_detail::Res(64559);
inline constexpr platform::TResStringRec SCmsCycleText = txt_detail::Res(64560);
inline constexpr platform::TResStringRec SCmsNameStartRadio = txt_detail::Res(64561);
inline constexpr platform::TResStringRec SCmsNameStopRadio = txt_detail::Res(64562);
inline constexpr platform::TResStringRec SCmsPlotName = txt_detail::Res(64563);
inline constexpr platform::TResStringRec SCmsFinishChannel = txt_detail::Res(64564);
inline constexpr platform::TResStringRec SCmsVehicleTitle = txt_detail::Res(64565);
inline constexpr platform::TResStringRec SCmsVehicleHint = txt_detail::Res(64566);
inline constexpr platform::TResStringRec SCmsTransactionColumns = txt_detail::Res(64567);
inline constexpr platform::TResStringRec SCmsNameTransaction = txt_detail::Res(64568);
inline constexpr platform::TResStringRec SCmsChannelSeen = txt_detail::Res(64569);
inline constexpr platform::TResStringRec SCmsRunning = txt_detail::Res(64570);
inline constexpr platform::TResStringRec SCmsStart = txt_detail::Res(64571);

// The commissioning report.
inline constexpr platform::TResStringRec SRptTitle = txt_detail::Res(64700);
// The report ids run without a gap from 64700 to 64722. They are a block of their own although the
// wizard and the report share a subject, so a text used by both still needs one home.
inline constexpr platform::TResStringRec SRptHeaderFields = txt_detail::Res(64701);
inline constexpr platform::TResStringRec SRptReaderHeading = txt_detail::Res(64702);
inline constexpr platform::TResStringRec SRptIdentityFields = txt_detail::Res(64703);
inline constexpr platform::TResStringRec SRptConfigHeading = txt_detail::Res(64704);
inline constexpr platform::TResStringRec SRptSectionNames = txt_detail::Res(64705);
inline constexpr platform::TResStringRec SRptStepsHeading = txt_detail::Res(64706);
inline constexpr platform::TResStringRec SRptStepNames = txt_detail::Res(64707);
inline constexpr platform::TResStringRec SRptResultWords = txt_detail::Res(64708);
inline constexpr platform::TResStringRec SRptChannelStep = txt_detail::Res(64709);
inline constexpr platform::TResStringRec SRptStepColumns = txt_detail::Res(64710);
inline constexpr platform::TResStringRec SRptReason = txt_detail::Res(64711);
inline constexpr platform::TResStringRec SRptMeasureNames = txt_detail::Res(64712);
inline constexpr platform::TResStringRec SRptPlotTitle = txt_detail::Res(64713);
inline constexpr platform::TResStringRec SRptPlotLegend = txt_detail::Res(64714);
inline constexpr platform::TResStringRec SRptPlotCycle = txt_detail::Res(64715);
inline constexpr platform::TResStringRec SRptSignatures = txt_detail::Res(64716);
inline constexpr platform::TResStringRec SRptSignatureLine = txt_detail::Res(64717);
inline constexpr platform::TResStringRec SRptPage = txt_detail::Res(64718);
inline constexpr platform::TResStringRec SRptNoValues = txt_detail::Res(64719);
inline constexpr platform::TResStringRec SRptFontMissing = txt_detail::Res(64720);
inline constexpr platform::TResStringRec SRptNotWritten = txt_detail::Res(64721);
inline constexpr platform::TResStringRec SRptDuration = txt_detail::Res(64722);

// Reader event texts (see EventText).
inline constexpr platform::TResStringRec SEvtNewTagFound = txt_detail::Res(65166);
// The 30 event records follow no single run of ids: 65166 and 65167 come first, then 65136..65151,
// then 65120..65131. An event text can therefore not be found by adding an event's position to a
// base number; after 65167 such a sum would give 65168, while the next record, SEvtGateOpened, is
// 65136. Choose the record by name.
inline constexpr platform::TResStringRec SEvtTagLoss = txt_detail::Res(65167);
inline constexpr platform::TResStringRec SEvtGateOpened = txt_detail::Res(65136);
inline constexpr platform::TResStringRec SEvtGateClosed = txt_detail::Res(65137);
inline constexpr platform::TResStringRec SEvtCarOnSensor = txt_detail::Res(65138);
inline constexpr platform::TResStringRec SEvtCarLeaveSensor = txt_detail::Res(65139);
// The channel number is part of the text here and in SEvtTagSendToChan2, unlike SNameActivity with
// its placeholder. Each of the two records is complete as loaded and takes no argument.
inline constexpr platform::TResStringRec SEvtTagSendToChan1 = txt_detail::Res(65140);
inline constexpr platform::TResStringRec SEvtTagSendToChan2 = txt_detail::Res(65141);
inline constexpr platform::TResStringRec SEvtIsLocked = txt_detail::Res(65142);
inline constexpr platform::TResStringRec SEvtUnlocked = txt_detail::Res(65143);
inline constexpr platform::TResStringRec SEvtSetActive = txt_detail::Res(65144);
inline constexpr platform::TResStringRec SEvtSetInactive = txt_detail::Res(65145);
inline constexpr platform::TResStringRec SEvtTagInOpposit = txt_detail::Res(65146);
inline constexpr platform::TResStringRec SEvtStackCleared = txt_detail::Res(65147);
inline constexpr platform::TResStringRec SEvtTagDeleted = txt_detail::Res(65148);
inline constexpr platform::TResStringRec SEvtWaitCar = txt_detail::Res(65149);
inline constexpr platform::TResStringRec SEvtWaitAccess = txt_detail::Res(65150);
inline constexpr platform::TResStringRec SEvtWaitGate = txt_detail::Res(65151);
// The ids drop from 65151 to 65120 because 65152 is already SStatusWords, so the middle run could
// not go on.
inline constexpr platform::TResStringRec SEvtWaitCloseGate = txt_detail::Res(65120);
inline constexpr platform::TResStringRec SEvtAccessFinished = txt_detail::Res(65121);
inline constexpr platform::TResStringRec SEvtCarNotFound = txt_detail::Res(65122);
inline constexpr platform::TResStringRec SEvtGateNotOpened = txt_detail::Res(65123);
inline constexpr platform::TResStringRec SEvtGateNotClosed = txt_detail::Res(65124);
inline constexpr platform::TResStringRec SEvtAccessDefault = txt_detail::Res(65125);
inline constexpr platform::TResStringRec SEvtStackOverflow = txt_detail::Res(65126);
inline constexpr platform::TResStringRec SEvtBatteryLow = txt_detail::Res(65127);
inline constexpr platform::TResStringRec SEvtBatteryRestored = txt_detail::Res(65128);
inline constexpr platform::TResStringRec SEvtControllerOn = txt_detail::Res(65129);
inline constexpr platform::TResStringRec SEvtControllerOff = txt_detail::Res(65130);
// The fallback that EventText gives for codes the reader does not define, so an unfamiliar code
// still yields a readable line. It also has the last id of the 65120..65131 run.
inline constexpr platform::TResStringRec SEvtUnknown = txt_detail::Res(65131);

// The text of a resource string as windows show it: fetched through
// LoadResString, double quotes removed.
QString ResText(const platform::TResStringRec& rec);
