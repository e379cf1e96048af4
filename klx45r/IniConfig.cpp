/*
 * Finds, reads and parses the configuration file into a BusConfig. The text is first split into
 * sections of key and value entries; each section is then matched by name and its entries are run
 * through a table that maps a key to a function which checks the value and stores it. Readers are
 * gathered in a list of their own, because clashes and missing serials can be settled only by
 * comparing them, and move into the result at the end. A bad line, key or section becomes a
 * message and parsing goes on; a file that cannot be read gives the defaults or an empty result,
 * depending on the entry point.
 */
#include "IniConfig.h"

#include "Endpoint.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace klx45r {
namespace {

const char* const kConfigName = "KLX45R.ini";
constexpr std::size_t kLongestLine = 1024;
constexpr std::size_t kMostMessages = 100;
// One mebibyte, 1048576 bytes; ReadBusConfigFile cuts a longer file here.
constexpr std::size_t kLargestFile = 1 << 20;
constexpr unsigned kLongestTimeoutMs = 60000;
constexpr unsigned kLongestTrafficIntervalS = 3600;
constexpr std::size_t kMostRadioShares = 100;

// The key is trimmed and in lower case, the value trimmed with its case kept; line counts from 1
// and is used in messages.
struct Entry {
    std::string key;
    std::string value;
    int line = 0;
};

struct Section {
    std::string name;
    int line = 0;
    std::vector<Entry> entries;
    // Where each key is in entries: a file of many keys is read in n log n,
    // not in n squared.
    std::map<std::string, std::size_t> keyIndex;
};

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char above 0x7F can have.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // For blank text, first is the end and last the beginning, so the test fails and the result is
    // empty instead of a reversed range.
    return first < last ? std::string(first, last) : std::string();
}

// A value as it can be shown in a message: printable and short.
std::string Printable(const std::string& text) {
    std::string shown;
    for (unsigned char c : text.substr(0, 40)) {
        // Works byte by byte, so a two-byte UTF-8 letter shows as two question marks.
        shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return text.size() > 40 ? shown + "..." : shown;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // compare stops at the end of a shorter text and then finds it unequal, so "read" does not
    // start with "reader".
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Reports the first kMostMessages problems and then how many more there were:
// a file of nothing but bad lines would otherwise give dozens of bytes of
// messages for each of its bytes.
class Reporter {
public:
    // Keeps references, so the file name and the message list must outlive the reporter.
    Reporter(const std::string& fileName, std::vector<std::string>& messages)
        : fileName_(fileName), messages_(messages) {}
    void At(int line, const std::string& message) {
        // Counts past the limit too, since Finish needs the total: 103 problems give 100 messages
        // and then "3 more problems not reported".
        if (++count_ <= kMostMessages) {
            messages_.push_back(fileName_ + ":" + std::to_string(line) + ": " + message);
        }
    }
    // After the last problem.
    void Finish() {
        if (count_ > kMostMessages) {
            messages_.push_back(fileName_ + ": " + std::to_string(count_ - kMostMessages) +
                                " more problems not reported");
        }
    }

private:
    const std::string& fileName_;
    std::vector<std::string>& messages_;
    std::size_t count_ = 0;
};

// Sections in file order; a repeated section or key merges into the first.
std::vector<Section> SplitSections(const std::string& text, Reporter& report) {
    std::vector<Section> sections;
    // Maps a section's name to its index in sections; an index stays right when the vector grows
    // and moves its elements, where a pointer would not.
    std::map<std::string, std::size_t> sectionIndex;
    Section* current = nullptr;
    // An editor's byte-order mark is no part of the first section's name.
    static const std::string kByteOrderMark = "\xEF\xBB\xBF";
    std::istringstream lines(StartsWith(text, kByteOrderMark) ? text.substr(kByteOrderMark.size())
                                                              : text);
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number) {
        if (raw.size() > kLongestLine) {
            report.At(number,
                      "line longer than " + std::to_string(kLongestLine) + " characters; ignored");
            continue;
        }
        const std::string line = Trim(raw);
        // A comment has to be a line of its own: a ';' or '#' further along a line is part of the
        // value. Trim has already removed the carriage return of a Windows line ending.
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        // A single character cannot be both brackets, so the line has at least two characters here
        // and size() - 2 does not wrap. "[]" gives a section with an empty name.
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = Lower(Trim(line.substr(1, line.size() - 2)));
            const auto known = sectionIndex.find(name);
            if (known != sectionIndex.end()) {
                report.At(number, "section [" + Printable(name) +
                                      "] appears again; its keys join the first one");
                current = &sections[known->second];
                continue;
            }
            sectionIndex[name] = sections.size();
            sections.push_back(Section{name, number, {}, {}});
            // Set again after each push_back, which may have moved the sections that the old
            // pointer pointed into.
            current = &sections.back();
            continue;
        }
        // The first '=' divides the line, so "a = b=c" is key "a" with value "b=c". The line is
        // trimmed, so a '=' at position 0 is the case of an absent key.
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            report.At(number, "line \"" + Printable(line) + "\" is not key = value; ignored");
            continue;
        }
        if (current == nullptr) {
            report.At(number, "key outside any section; ignored");
            continue;
        }
        Entry entry{Lower(Trim(line.substr(0, equals))), Trim(line.substr(equals + 1)), number};
        // emplace leaves a known key as it is, and known->second is then the position of the
        // earlier entry; for a new key it is the position the entry gets in the push_back below.
        const auto [known, added] = current->keyIndex.emplace(entry.key, current->entries.size());
        if (added) {
            current->entries.push_back(std::move(entry));
        } else {
            report.At(number, "key " + Printable(entry.key) + " repeated in [" +
                                  Printable(current->name) + "]; the later value is used");
            // Takes the earlier entry's place with its own line number, so a message about the
            // value points to the line that counts.
            current->entries[known->second] = std::move(entry);
        }
    }
    return sections;
}

bool ParseNumber(const std::string& text, unsigned long min, unsigned long max,
                 unsigned long& value) {
    // Digits alone are let through because stoul would also accept leading blanks and a sign,
    // turning "-1" into a huge number. Leading zeros are allowed and stay decimal: "007" is 7.
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return false;
    }
    // Set even when the number is out of range, so callers pass a local variable and copy it to
    // its target after success.
    value = std::stoul(text);
    return value >= min && value <= max;
}

// Makes a setter for a key table. It holds a reference to target, so it must not be called after
// target is gone or moved from. A bad value leaves target unchanged, and max has to fit T, as the
// cast would cut off higher bits.
template <typename T>
std::function<bool(const std::string&)> Number(T& target, unsigned long min, unsigned long max) {
    return [&target, min, max](const std::string& text) {
        unsigned long value = 0;
        if (!ParseNumber(text, min, max, value)) {
            return false;
        }
        target = static_cast<T>(value);
        return true;
    };
}

// Like Number, but the target stays empty until a good value arrives, so a key given as 0 can be
// told from a key not given.
template <typename T>
std::function<bool(const std::string&)> OptionalNumber(std::optional<T>& target, unsigned long min,
                                                       unsigned long max) {
    return [&target, min, max](const std::string& text) {
        T value{};
        if (!Number(value, min, max)(text)) {
            return false;
        }
        target = value;
        return true;
    };
}

// Numbers in min..max separated by commas, at most `most` of them.
bool ParseList(const std::string& text, unsigned long min, unsigned long max, std::size_t most,
               std::vector<unsigned long>& values) {
    std::size_t start = 0;
    for (;;) {
        // Without a further comma, comma - start is larger than the rest of the text, and substr
        // stops at the end.
        const std::size_t comma = text.find(',', start);
        unsigned long value = 0;
        // The size is tested before another value is taken: with most 2, "1,2,1" fails at its
        // third number. An empty piece, as in "1,,2" or after a closing comma, fails in
        // ParseNumber. On failure, values may hold the numbers read so far.
        if (values.size() == most ||
            !ParseNumber(Trim(text.substr(start, comma - start)), min, max, value)) {
            return false;
        }
        values.push_back(value);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

// "1", "2" or "1,2" into bit 0 for channel 1 and bit 1 for channel 2.
std::function<bool(const std::string&)> Channels(std::uint8_t& target) {
    return [&target](const std::string& text) {
        std::vector<unsigned long> channels;
        if (!ParseList(text, 1, 2, 2, channels)) {
            return false;
        }
        std::uint8_t mask = 0;
        for (const unsigned long channel : channels) {
            const auto bit = static_cast<std::uint8_t>(1u << (channel - 1));
            // "1,2" and "2,1" both give mask 3; "1,1" is refused because its bit is already set.
            if ((mask & bit) != 0) {
                return false;
            }
            mask |= bit;
        }
        target = mask;
        return true;
    };
}

// Percentages, one for each radio test in turn: "90" or "30, 60, 95".
std::function<bool(const std::string&)> Shares(std::vector<std::uint8_t>& target) {
    return [&target](const std::string& text) {
        std::vector<unsigned long> shares;
        if (!ParseList(text, 0, 100, kMostRadioShares, shares)) {
            return false;
        }
        // Replaces the whole list at once, after the last number has proved good, so a bad list
        // leaves the old one in place.
        target.assign(shares.begin(), shares.end());
        return true;
    };
}

// "a.b.c.d" into four bytes in text order.
std::function<bool(const std::string&)> Ip(std::uint8_t (&target)[4]) {
    return [&target](const std::string& text) {
        std::uint8_t octets[4] = {};
        std::size_t start = 0;
        for (int i = 0; i < 4; ++i) {
            // The first three numbers end at a dot and the fourth takes all the rest, so "1.2.3"
            // fails for want of a dot and "1.2.3.4.5" because "4.5" is not a number.
            const std::size_t end = i < 3 ? text.find('.', start) : text.size();
            unsigned long value = 0;
            if (end == std::string::npos ||
                !ParseNumber(Trim(text.substr(start, end - start)), 0, 255, value)) {
                return false;
            }
            octets[i] = static_cast<std::uint8_t>(value);
            start = end + 1;
        }
        // The four bytes are gathered in octets first, so that an address bad in its last number
        // does not leave half of it in target.
        std::copy(octets, octets + 4, target);
        return true;
    };
}

// Hexadecimal bytes, optionally separated by blanks, '-' or ':'.
std::function<bool(const std::string&)> HexBytes(std::uint8_t* target, std::size_t count) {
    // target must have room for count bytes for as long as the setter is used. Separators may
    // stand anywhere, but an 'x' is refused, so a "0x" prefix is a bad value.
    return [target, count](const std::string& text) {
        std::string digits;
        for (unsigned char c : text) {
            if (std::isxdigit(c)) {
                digits += static_cast<char>(c);
            } else if (c != ' ' && c != '-' && c != ':') {
                return false;
            }
        }
        // Checked before the first byte is written, so target changes as a whole or not at all.
        // With count 2, "0A-1B" gives the four digits 0A1B and the bytes 0x0A and 0x1B.
        if (digits.size() != count * 2) {
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            target[i] = static_cast<std::uint8_t>(std::stoul(digits.substr(i * 2, 2), nullptr, 16));
        }
        return true;
    };
}

// longest counts bytes. ReaderKeys passes one less than the buffer size, which leaves room for a
// terminating zero; a zero inside the text would end it early as a C string and is refused.
std::function<bool(const std::string&)> Text(std::string& target, std::size_t longest) {
    return [&target, longest](const std::string& text) {
        if (text.size() > longest || text.find('\0') != std::string::npos) {
            return false;
        }
        target = text;
        return true;
    };
}

std::function<bool(const std::string&)> Version(TReaderVersion& target) {
    return [&target](const std::string& text) {
        const auto dot = text.find('.');
        unsigned long major = 0;
        unsigned long minor = 0;
        // The part after the dot is a whole number, not a fraction: "2.15" stores 2 and 15, and
        // "2.5" and "2.05" both store 2 and 5. A second dot ends up in the minor part and fails
        // there.
        if (dot == std::string::npos || !ParseNumber(text.substr(0, dot), 0, 255, major) ||
            !ParseNumber(text.substr(dot + 1), 0, 255, minor)) {
            return false;
        }
        target.Bytes[5] = static_cast<std::uint8_t>(major);
        target.Bytes[6] = static_cast<std::uint8_t>(minor);
        return true;
    };
}

std::function<bool(const std::string&)> Count(Fault& fault) {
    return [&fault](const std::string& text) {
        const std::string word = Lower(text);
        unsigned long times = 0;
        // Both words set remaining to 1, and the flag tells them apart. A number from 1 to 1000000
        // clears the flag and becomes remaining; 0 is refused.
        if (word == "always" || word == "once") {
            fault.always = word == "always";
            fault.remaining = 1;
            return true;
        }
        if (!ParseNumber(text, 1, 1000000, times)) {
            return false;
        }
        fault.always = false;
        fault.remaining = static_cast<unsigned>(times);
        return true;
    };
}

std::function<bool(const std::string&)> Operation(Fault& fault) {
    return [&fault](const std::string& text) {
        // Stored before it is tested: a name that comes back empty leaves the operation empty, and
        // AddFault then leaves the whole section out.
        fault.operation = CanonicalOperationName(text);
        return !fault.operation.empty();
    };
}

std::function<bool(const std::string&)> Emulator(std::string& target) {
    return [&target](const std::string& text) {
        // An empty value is accepted and stored. Other text must parse as an endpoint, but it is
        // the text that is kept, not the parsed form.
        if (!text.empty() && !ParseEndpoint(text)) {
            return false;
        }
        target = text;
        return true;
    };
}

using KeyTable = std::map<std::string, std::function<bool(const std::string&)>>;

// The setters refer to config, so the table may be used only while config stays where it is.
KeyTable BusKeys(BusConfig& config) {
    return {{"timeout_ms", Number(config.timeoutMs, 0, kLongestTimeoutMs)},
            {"traffic_interval_s", Number(config.trafficIntervalS, 0, kLongestTrafficIntervalS)},
            {"traffic_interval_ms",
             Number(config.trafficIntervalMs, 0, kLongestTrafficIntervalS * 1000)},
            {"emulator", Emulator(config.emulator)}};
}

// A reader of the file, with what its serial and its pace are to be made of.
struct ReaderSection {
    ReaderState state;
    std::string name;
    bool serialGiven = false;
    // Both intervals are kept apart from the state until every key is read, so their order in the
    // file does not matter.
    std::optional<unsigned> trafficIntervalS;
    std::optional<unsigned> trafficIntervalMs;
};

// The setters refer to parts of section, so the table has to be used before section is moved.
// AddReader uses it up in one ApplyKeys call and moves the reader afterwards.
KeyTable ReaderKeys(ReaderSection& section) {
    ReaderState& r = section.state;
    ReaderParams& p = r.params;
    NetworkConfigRecord& n = r.network;
    ReaderScript& script = r.script;
    return {{"address", Number(r.address, 1, 254)},
            {"ip", Ip(n.ReaderIp)},
            {"gateway", Ip(n.GateIp)},
            {"mask", Ip(n.NetMask)},
            {"host", Ip(n.HostIp)},
            {"dns1", Ip(n.PriDns)},
            {"dns2", Ip(n.SecDns)},
            {"mac", HexBytes(n.Mac, sizeof n.Mac)},
            {"serial",
             [&section, set = HexBytes(r.serial.data(), r.serial.size())](const std::string& text) {
                 // Given even when it is the default reader's serial.
                 section.serialGiven = set(text);
                 // A serial that does not parse leaves this false, so GiveSerials makes one for
                 // the reader. Seven bytes take 14 hexadecimal digits.
                 return section.serialGiven;
             }},
            {"version", Version(r.version)},
            {"name", Text(r.name, KLX_NAME_BUFFER - 1)},
            {"web_password", Text(r.webPassword, KLX_PASSWORD_BUFFER - 1)},
            {"mode", Number(p.mode, 0, 0xFFFF)},
            {"channel1_active", Number(p.channels[0].active, 0, 0xFFFF)},
            {"channel2_active", Number(p.channels[1].active, 0, 0xFFFF)},
            {"mem_time1", Number(p.channels[0].memTime, 0, 0xFFFF)},
            {"mem_time2", Number(p.channels[1].memTime, 0, 0xFFFF)},
            {"dumping1", Number(p.channels[0].dumping, 0, 0xFFFF)},
            {"dumping2", Number(p.channels[1].dumping, 0, 0xFFFF)},
            {"relay1_time", Number(p.relays.time1, 0, 0xFFFF)},
            {"relay2_time", Number(p.relays.time2, 0, 0xFFFF)},
            {"relay12_active", Number(p.relays.active12, 0, 0xFFFF)},
            {"relay34_active", Number(p.relays.active34, 0, 0xFFFF)},
            {"inputs", Number(r.inputs, 0, 0xFFFF)},
            {"tags1", Number(r.tags[0], 0, 0xFFFF)},
            {"tags2", Number(r.tags[1], 0, 0xFFFF)},
            {"traffic_interval_s",
             OptionalNumber(section.trafficIntervalS, 0, kLongestTrafficIntervalS)},
            {"traffic_interval_ms",
             OptionalNumber(section.trafficIntervalMs, 0, kLongestTrafficIntervalS * 1000)},
            {"traffic_channels", Channels(script.trafficChannels)},
            {"frozen_inputs", Number(script.frozenInputs, 0, 0xFFFF)},
            {"radio_share1", Shares(script.radioShares[0])},
            {"radio_share2", Shares(script.radioShares[1])}};
}

// A status of 0 is refused as a bad value. The address stays empty unless the section gives a good
// one.
KeyTable FaultKeys(Fault& fault) {
    return {{"operation", Operation(fault)},
            {"status", Number(fault.status, 1, 0xFFFF)},
            {"count", Count(fault)},
            {"address", OptionalNumber(fault.address, 1, 254)}};
}

// Entries are handled one by one in file order, and a bad one does not stop the rest. The setters
// leave their target alone on a bad number, list or text, which is how the earlier value survives.
void ApplyKeys(const Section& section, const KeyTable& keys, Reporter& report) {
    for (const Entry& entry : section.entries) {
        const auto handler = keys.find(entry.key);
        if (handler == keys.end()) {
            report.At(entry.line, "unknown key " + Printable(entry.key) + " in [" +
                                      Printable(section.name) + "]; ignored");
        } else if (!handler->second(entry.value)) {
            report.At(entry.line, "bad value \"" + Printable(entry.value) + "\" for key " +
                                      Printable(entry.key) + " in [" + Printable(section.name) +
                                      "]; the default is kept");
        }
    }
}

void AddReader(const Section& section, std::vector<ReaderSection>& readers, Reporter& report) {
    ReaderSection reader;
    reader.state = DefaultReaderState();
    reader.name = section.name;
    ReaderState& state = reader.state;
    // A bad address leaves the reader without one rather than at the
    // default, where it would take another reader's place.
    if (section.keyIndex.count("address") != 0) {
        state.address = 0;
    }
    ApplyKeys(section, ReaderKeys(reader), report);
    // Milliseconds win over seconds, as in [bus].
    if (reader.trafficIntervalMs) {
        state.script.trafficIntervalMs = *reader.trafficIntervalMs;
    } else if (reader.trafficIntervalS) {
        state.script.trafficIntervalMs = *reader.trafficIntervalS * 1000;
    }
    // Copied after the keys are applied, so the factory parameters are those of the file and not
    // the built-in ones.
    state.factory = state.params;
    const std::string name = "[" + Printable(section.name) + "]";
    if (state.address == 0) {
        report.At(section.line, name + " has no RS-485 address 1..254; left out");
        return;
    }
    // The first reader in the file wins. A section with no address key has the default address, so
    // of two such sections the second is left out.
    for (const ReaderSection& other : readers) {
        if (other.state.address == state.address) {
            report.At(section.line, name + " has the RS-485 address " +
                                        std::to_string(state.address) + " of [" +
                                        Printable(other.name) + "]; left out");
            return;
        }
        // Compared only when the file gives both serials; a reader without one still holds the
        // default serial here, which GiveSerials replaces.
        if (reader.serialGiven && other.serialGiven && other.state.serial == state.serial) {
            report.At(section.line,
                      name + " has the serial of [" + Printable(other.name) + "]; left out");
            return;
        }
    }
    readers.push_back(std::move(reader));
}

// A serial of its own for each reader the file gives none: made from the
// section's name, so it is the same in every run, and never one that another
// reader has.
void GiveSerials(std::vector<ReaderSection>& readers) {
    std::set<std::array<std::uint8_t, 7>> taken;
    // The given serials are collected before any is made, so a made one cannot clash with a given
    // one further down the file.
    for (const ReaderSection& reader : readers) {
        if (reader.serialGiven) {
            taken.insert(reader.state.serial);
        }
    }
    for (ReaderSection& reader : readers) {
        if (reader.serialGiven) {
            continue;
        }
        // FNV-1a of the name in the four bytes the text form shows apart.
        std::uint32_t hash = 2166136261u;
        // Section names are in lower case by now, so changing the case of a heading does not
        // change the serial.
        for (const unsigned char c : reader.name) {
            hash = (hash ^ c) * 16777619u;
        }
        std::array<std::uint8_t, 7>& serial = reader.state.serial;
        do {
            for (int i = 0; i < 4; ++i) {
                // Lowest byte first: hash 0x11223344 gives 44 33 22 11 in the first four bytes.
                // The last three keep their default values.
                serial[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(hash >> (8 * i));
            }
            ++hash;
        } while (!taken.insert(serial).second);
    }
}

void AddFault(const Section& section, BusConfig& config, Reporter& report) {
    Fault fault;
    // Set before the keys are applied, so that a section with no count, or a bad one, keeps it; a
    // good count overrides it.
    fault.always = true;
    ApplyKeys(section, FaultKeys(fault), report);
    if (fault.operation.empty()) {
        report.At(section.line, "[" + Printable(section.name) + "] names no operation; left out");
        return;
    }
    // Faults are kept in file order, and several may name the same operation.
    config.faults.push_back(fault);
}

std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return std::string();
    }
    // readlink writes no terminating zero, so the length it returns sets the end of the string.
    path.resize(static_cast<std::size_t>(length));
    // Keeps the last slash, as FindConfigFile appends the file name directly: "/usr/bin/app" gives
    // "/usr/bin/".
    return path.substr(0, path.rfind('/') + 1);
}

bool FileExists(const std::string& path) {
    // Asks for existence, not for the right to read: a file that is there but cannot be opened is
    // still chosen, and the reading step then reports it.
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

// The user's configuration folder by the XDG rule: $XDG_CONFIG_HOME when it
// is an absolute path, else ~/.config. The library decides this on its own,
// as the program it serves does, since it includes nothing of the program.
std::string UserConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/";
    }
    const char* home = std::getenv("HOME");
    // An unset or relative HOME falls back to the home folder in the user database. getpwuid may
    // return shared storage, so the path is copied into a string before anything else can
    // overwrite it.
    if (home == nullptr || home[0] != '/') {
        const passwd* user = getpwuid(geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    // Ends with a slash like the branch above, or is empty when no absolute folder is known.
    return home != nullptr && home[0] == '/' ? std::string(home) + "/.config/" : std::string();
}

} // namespace

BusConfig ParseBusConfig(const std::string& text, const std::string& fileName,
                         std::vector<std::string>& messages) {
    Reporter report(fileName, messages);
    BusConfig config;
    // Set by the mere presence of a reader section: when each of them is left out, the bus has no
    // readers and does not fall back to the default one.
    bool readerSections = false;
    std::vector<ReaderSection> readers;
    // The text is split completely before the first section is applied, so messages about the form
    // of lines come before those about keys and values.
    for (const Section& section : SplitSections(text, report)) {
        if (section.name == "bus") {
            ApplyKeys(section, BusKeys(config), report);
        } else if (StartsWith(section.name, "reader")) {
            readerSections = true;
            AddReader(section, readers, report);
        } else if (StartsWith(section.name, "fault")) {
            AddFault(section, config, report);
        } else {
            report.At(section.line, "unknown section [" + Printable(section.name) + "]; ignored");
        }
    }
    // Has to follow the loop, because it needs the serials of all accepted readers, and come
    // before the states are moved out below.
    GiveSerials(readers);
    for (ReaderSection& reader : readers) {
        config.readers.push_back(std::move(reader.state));
    }
    if (!readerSections) {
        config.readers.push_back(DefaultReaderState());
    }
    report.Finish();
    return config;
}

std::optional<BusConfig> ReadBusConfigFile(const std::string& path,
                                           std::vector<std::string>& messages) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // The open descriptor is examined, not the path, so the file tested is the file read even if
    // the path is changed in between.
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // errno has a meaning here only when open failed; for something opened that is not a
        // regular file, a fitting code is chosen. It is saved before close can change errno.
        const int error = fd < 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        messages.push_back(path + ": cannot be read: " + std::strerror(error));
        if (fd >= 0) {
            close(fd);
        }
        return std::nullopt;
    }
    // One byte more than the limit tells a file of exactly 1048576 bytes, taken whole, from a
    // longer one, which is cut and reported below.
    std::string text(kLargestFile + 1, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        // read may return fewer bytes than asked for, so the loop goes on until the end of the
        // file or a full buffer.
        const ssize_t n = read(fd, text.data() + size, text.size() - size);
        if (n == 0) {
            break;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            messages.push_back(path + ": cannot be read: " + std::strerror(errno));
            close(fd);
            return std::nullopt;
        }
        size += static_cast<std::size_t>(n);
    }
    close(fd);
    text.resize(size);
    if (text.size() > kLargestFile) {
        text.resize(kLargestFile);
        messages.push_back(path + ": larger than " + std::to_string(kLargestFile) +
                           " bytes; the rest is ignored");
    }
    return ParseBusConfig(text, path, messages);
}

BusConfig LoadBusConfigFile(const std::string& path, std::vector<std::string>& messages) {
    std::optional<BusConfig> config = ReadBusConfigFile(path, messages);
    if (!config) {
        // There is a last message to extend, since ReadBusConfigFile adds one on each path that
        // returns no configuration.
        messages.back() += "; the defaults are used";
        return DefaultBusConfig();
    }
    return *config;
}

// The file beside the program wins over the user's own, and the two are not merged. programFolder
// must end with a slash or be empty, which skips that place; the result is empty when neither file
// exists.
std::string FindConfigFile(const std::string& programFolder) {
    const std::string beside = programFolder.empty() ? std::string() : programFolder + kConfigName;
    if (FileExists(beside)) {
        return beside;
    }
    const std::string folder = UserConfigFolder();
    const std::string user =
        folder.empty() ? std::string() : folder + "klx45r-setup/" + kConfigName;
    return FileExists(user) ? user : std::string();
}

BusConfig LoadProgramConfig() {
    const std::string path = FindConfigFile(ProgramFolder());
    // Having no file is a normal case: the defaults apply without a message.
    if (path.empty()) {
        return DefaultBusConfig();
    }
    std::vector<std::string> messages;
    BusConfig config = LoadBusConfigFile(path, messages);
    // Problems go to standard error and do not stop the start; the configuration is returned with
    // whatever could be used.
    for (const std::string& message : messages) {
        std::fprintf(stderr, "KLX45R: %s\n", message.c_str());
    }
    return config;
}

} // namespace klx45r
