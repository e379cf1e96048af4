/*
 * Turns a list of readers into a text file and back. StateText writes a version line and then one
 * line per reader, whose binary record ReaderBytes packs and Hex spells out; ParseState undoes
 * each step with FromHex and ReaderFromBytes. Every Put function has a reading counterpart that
 * must take the same fields in the same order, since the record carries no field names. Loading is
 * all or nothing: one bad line refuses the whole file. A caller takes the lock first, then loads,
 * then saves.
 */
#include "StateFile.h"

#include "Protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klx45r::sim {
namespace {

// Version 2 adds each reader's script; a version 1 file is still read.
const char* const kFirstLine = "klx45r-sim state 2";
const char* const kFirstLineBeforeScripts = "klx45r-sim state 1";
// The space belongs to the tag, so the hex digits start right behind it.
const char* const kReaderTag = "reader ";
// Far above what a bus of 254 readers takes; a bigger file is not ours.
constexpr std::size_t kLargestFile = 1 << 20;

// The length goes first, so the text may hold any byte, even a line end. It must fit 16 bits.
void PutText(ByteWriter& out, const std::string& text) {
    out.Put16(static_cast<std::uint16_t>(text.size()));
    out.PutBytes(text.data(), text.size());
}

// The stored length is checked before anything is allocated, so a damaged length ends in false and
// not in a large buffer.
bool GetText(ByteReader& in, std::size_t longest, std::string& text) {
    const std::uint16_t size = in.Get16();
    if (size > longest) {
        return false;
    }
    text.assign(size, '\0');
    in.GetBytes(text.data(), size);
    return in.Ok();
}

// Copies the struct as it lies in memory, padding and byte order included. Changing a member of
// such a struct therefore changes the file format, and older files no longer fit.
template <typename Record> void PutRecord(ByteWriter& out, const Record& record) {
    out.PutBytes(&record, sizeof record);
}

// GetParams reads these fields back by position: a field added or moved here must be added or
// moved there too.
void PutParams(ByteWriter& out, const ReaderParams& params) {
    out.Put16(params.mode);
    for (const ChannelState& channel : params.channels) {
        out.Put16(channel.active);
        out.Put16(channel.memTime);
        out.Put16(channel.dumping);
        PutRecord(out, channel.access);
        PutRecord(out, channel.radio);
    }
    out.Put16(params.relays.active12);
    out.Put16(params.relays.active34);
    out.Put16(params.relays.time1);
    out.Put16(params.relays.time2);
}

void PutScript(ByteWriter& out, const ReaderScript& script) {
    // The flag keeps "no interval of its own" apart from an interval of 0: none is written as 0, 0
    // and an interval of 250 as 1, 250.
    out.Put8(script.trafficIntervalMs ? 1 : 0);
    out.Put32(script.trafficIntervalMs.value_or(0));
    out.Put8(script.trafficChannels);
    out.Put16(script.frozenInputs);
    for (const std::vector<std::uint8_t>& shares : script.radioShares) {
        // The configuration gives at most a hundred.
        const std::size_t count = std::min<std::size_t>(shares.size(), 0xFF);
        // The count must fit one byte and match the bytes that follow, or all later fields would
        // shift.
        out.Put8(static_cast<std::uint8_t>(count));
        out.PutBytes(shares.data(), count);
    }
}

// Checks only ranges: shares up to 100, channels 1 to 3, the flag 0 or 1. Whether the bytes
// sufficed is left to ReaderFromBytes, which asks the ByteReader at the end.
bool GetScript(ByteReader& in, ReaderScript& script) {
    const std::uint8_t ownPace = in.Get8();
    const std::uint32_t intervalMs = in.Get32();
    script.trafficIntervalMs = ownPace != 0 ? std::optional(intervalMs) : std::nullopt;
    script.trafficChannels = in.Get8();
    script.frozenInputs = in.Get16();
    // The number of lists is not stored; as many are read as the script already holds.
    for (std::vector<std::uint8_t>& shares : script.radioShares) {
        shares.assign(in.Get8(), 0);
        if (!shares.empty()) {
            in.GetBytes(shares.data(), shares.size());
        }
        if (std::any_of(shares.begin(), shares.end(),
                        [](std::uint8_t share) { return share > 100; })) {
            return false;
        }
    }
    return ownPace <= 1 && script.trafficChannels >= 1 && script.trafficChannels <= 3;
}

// Reports nothing itself; a record that ends too early is noticed by the caller's final check of
// the ByteReader.
void GetParams(ByteReader& in, ReaderParams& params) {
    params.mode = in.Get16();
    for (ChannelState& channel : params.channels) {
        channel.active = in.Get16();
        channel.memTime = in.Get16();
        channel.dumping = in.Get16();
        in.GetBytes(&channel.access, sizeof channel.access);
        in.GetBytes(&channel.radio, sizeof channel.radio);
    }
    params.relays.active12 = in.Get16();
    params.relays.active34 = in.Get16();
    params.relays.time1 = in.Get16();
    params.relays.time2 = in.Get16();
}

// The script stays last: a version 1 record is the same record ending just before it, which lets
// one function read both.
std::vector<std::uint8_t> ReaderBytes(const ReaderState& r) {
    std::vector<std::uint8_t> bytes;
    ByteWriter out(bytes);
    out.Put16(r.address);
    PutRecord(out, r.version);
    out.PutBytes(r.serial.data(), r.serial.size());
    PutParams(out, r.params);
    PutParams(out, r.factory);
    PutRecord(out, r.network);
    PutText(out, r.name);
    PutText(out, r.webPassword);
    // The signed offset is split as unsigned words, the low one first: -1 becomes 0xFFFFFFFF twice
    // and is joined to -1 again on reading.
    const auto offset = static_cast<std::uint64_t>(r.clockOffsetMs);
    out.Put32(static_cast<std::uint32_t>(offset & 0xFFFFFFFFu));
    out.Put32(static_cast<std::uint32_t>(offset >> 32));
    out.Put8(r.fixedClockWords ? 1 : 0);
    // Absent clock words still take their place as zeros, so the fields after them do not move.
    const auto words = r.fixedClockWords.value_or(std::array<std::uint32_t, 2>{});
    out.Put32(words[0]);
    out.Put32(words[1]);
    out.Put16(r.inputs);
    out.Put16(r.tags[0]);
    out.Put16(r.tags[1]);
    PutScript(out, r.script);
    return bytes;
}

bool ReaderFromBytes(const std::vector<std::uint8_t>& bytes, bool withScript, ReaderState& r) {
    ByteReader in(bytes);
    r.address = in.Get16();
    in.GetBytes(&r.version, sizeof r.version);
    in.GetBytes(r.serial.data(), r.serial.size());
    GetParams(in, r.params);
    GetParams(in, r.factory);
    in.GetBytes(&r.network, sizeof r.network);
    if (!GetText(in, KLX_NAME_BUFFER - 1, r.name) ||
        !GetText(in, KLX_PASSWORD_BUFFER - 1, r.webPassword)) {
        return false;
    }
    // The low word is read in a statement of its own, because the order of two reads within one
    // expression is not fixed. The two clock words below are read apart for the same reason.
    const std::uint64_t low = in.Get32();
    r.clockOffsetMs = static_cast<std::int64_t>(low | (std::uint64_t{in.Get32()} << 32));
    const std::uint8_t fixed = in.Get8();
    const std::uint32_t timeWord = in.Get32();
    const std::uint32_t dateWord = in.Get32();
    r.fixedClockWords =
        fixed != 0 ? std::optional(std::array<std::uint32_t, 2>{timeWord, dateWord}) : std::nullopt;
    r.inputs = in.Get16();
    r.tags[0] = in.Get16();
    r.tags[1] = in.Get16();
    if (withScript && !GetScript(in, r.script)) {
        return false;
    }
    // AtEnd also refuses leftover bytes, such as a script in a record under a version 1 first
    // line.
    return in.Ok() && in.AtEnd() && fixed <= 1 && r.address != 0;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

// Appends to bytes, so the caller passes an empty vector. Only the lower-case digits that Hex
// writes are taken: "4f" gives 4 * 16 + 15 = 79, while "4F" is refused.
bool FromHex(const std::string& text, std::vector<std::uint8_t>& bytes) {
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (text.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = value(text[i]);
        const int low = value(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

// Reads errno at the moment of the call, so it belongs right after the call that failed.
std::string ErrnoText() {
    return std::strerror(errno);
}

} // namespace

// The text also serves for comparison: StateKeeper in main.cpp writes the file only when this text
// differs from the one last saved.
std::string StateText(const std::vector<ReaderState>& readers) {
    std::string text = std::string(kFirstLine) + "\n";
    for (const ReaderState& reader : readers) {
        text += kReaderTag + Hex(ReaderBytes(reader)) + "\n";
    }
    return text;
}

// A file with the first line alone is valid and gives an empty list, not a failure.
std::optional<std::vector<ReaderState>> ParseState(const std::string& text, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || (line != kFirstLine && line != kFirstLineBeforeScripts)) {
        error = "line 1: not a state file of this emulator";
        return std::nullopt;
    }
    // Settled before the loop, which reuses line for the readers.
    const bool withScripts = line == kFirstLine;
    std::vector<ReaderState> readers;
    for (int number = 2; std::getline(lines, line); ++number) {
        const std::string tag = kReaderTag;
        std::vector<std::uint8_t> bytes;
        ReaderState reader;
        // The tag is compared first: a line shorter than the tag fails there, so substr is never
        // asked for a start beyond the end. A blank line is refused in the same way.
        if (line.compare(0, tag.size(), tag) != 0 || !FromHex(line.substr(tag.size()), bytes) ||
            !ReaderFromBytes(bytes, withScripts, reader)) {
            error = "line " + std::to_string(number) + ": not a reader";
            return std::nullopt;
        }
        readers.push_back(reader);
    }
    return readers;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    // A new file of a name nobody could know beforehand, readable by its
    // owner only: nothing planted beside the state file is ever written
    // through.
    std::string temporary = path + ".XXXXXX";
    // mkostemp replaces the X's in the string itself, so later messages and the unlink use the
    // real name.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = path + ".XXXXXX: " + ErrnoText();
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    // write may take only a part: if 4096 of 10000 bytes go out, the next round offers the
    // remaining 5904. An interrupted call is simply repeated.
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    // The contents must be on disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    ok = ok && fsync(fd) == 0;
    if (!ok) {
        error = temporary + ": " + ErrnoText();
    }
    // Closed in either case, but a close error counts only if nothing failed before, so the first
    // reason is the one reported.
    if (close(fd) != 0 && ok) {
        error = temporary + ": " + ErrnoText();
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": " + ErrnoText();
        ok = false;
    }
    // A failed save removes its temporary file and leaves the old state file as it was.
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself lasts only once the folder is synced.
    const std::string::size_type slash = path.rfind('/');
    // The slash is kept so that a file in the root works: "/state" gives "/", "a/state" gives
    // "a/", and a bare name gives ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

int LockStateFile(const std::string& path, std::string& error) {
    const std::string lockPath = path + ".lock";
    // O_NOFOLLOW refuses a symbolic link in the lock's place. O_CLOEXEC keeps a program started
    // from here from inheriting the descriptor, and with it the lock.
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = lockPath + ": " + ErrnoText();
        return -1;
    }
    // LOCK_NB fails at once instead of waiting for the other holder. The lock lasts while the
    // descriptor is open, so the caller must keep it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = lockPath + ": " +
                (errno == EWOULDBLOCK ? std::string("another emulator keeps its state there")
                                      : ErrnoText());
        close(fd);
        return -1;
    }
    return fd;
}

// readers is assigned only for Loaded, and error is set only for Damaged.
LoadResult LoadStateFile(const std::string& path, std::vector<ReaderState>& readers,
                         std::string& error) {
    struct stat info {};
    // Only ENOENT means there is no file yet. Any other stat failure goes on to the open, so it is
    // not mistaken for a first start.
    if (stat(path.c_str(), &info) != 0 && errno == ENOENT) {
        return LoadResult::Missing;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return LoadResult::Damaged;
    }
    // One byte more than allowed is asked for, which shows an oversized file without trusting its
    // reported size: 1048576 bytes pass, 1048577 do not.
    std::string text(kLargestFile + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kLargestFile) {
        error = path + ": larger than any state file";
        return LoadResult::Damaged;
    }
    const auto parsed = ParseState(text, error);
    if (!parsed) {
        error = path + ", " + error;
        return LoadResult::Damaged;
    }
    readers = *parsed;
    return LoadResult::Loaded;
}

} // namespace klx45r::sim
