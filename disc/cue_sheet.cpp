/*
 * Turns the text of a cue sheet into files, each with its tracks in order, in one pass over the
 * lines. Words splits a line, the first word picks the branch, and Number and Frames read the
 * figures, using -1 for malformed ones. FILE opens a file, TRACK adds to the newest file, and
 * INDEX and PREGAP fill in the newest track, so the order of lines decides what each one belongs
 * to. The first fault ends the parse with an error, and no partial sheet is returned.
 */
#include "disc/cue_sheet.h"

#include <optional>

#include "core/escaped_name.h"

namespace tarnwick {

namespace {

// Highest track number taken, the most that two digits can write.
constexpr int kMaxTracks = 99;

// The words of one line: separated by blanks, a double-quoted word taken whole.
std::optional<std::vector<std::string>> Words(std::string_view line) {
    // A blank line gives an empty list, while nullopt means a quote was left open. A closing quote
    // ends its word even with no blank after it, so "a b"BINARY is two words, and "" is one empty
    // word.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) return words;
        std::string word;
        if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            word = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        words.push_back(std::move(word));
    }
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "MM:SS:FF" as frames; -1 when malformed.
int64_t Frames(const std::string& text) {
    // Minutes, seconds and frames, in that order.
    int64_t parts[3] = {};
    std::size_t part = 0, digits = 0;
    for (char c : text) {
        if (c == ':') {
            // Each colon needs digits before it, and a third colon returns here before part could
            // index past the array.
            if (digits == 0 || ++part > 2) return -1;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 4) {
            parts[part] = parts[part] * 10 + (c - '0');
            ++digits;
        } else {
            return -1;
        }
    }
    // Seconds stop at 59 and frames at 74, since 75 frames make a second. 00:02:00 gives (0 * 60 +
    // 2) * 75 + 0 = 150. Minutes are bounded only by their four digits.
    if (part != 2 || digits == 0 || parts[1] >= 60 || parts[2] >= 75) return -1;
    return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

// A small decimal number, or -1.
int Number(const std::string& text) {
    // Three digits at most keep the value under 1000, so it cannot overflow. Leading zeros are
    // fine: 01 gives 1.
    if (text.empty() || text.size() > 3) return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Both kinds of slash are refused whatever the platform. The cast to unsigned matters where char
// is signed: without it the bytes of UTF-8 names, 0x80 and up, would be negative and fail as
// control characters.
bool PlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

}  // namespace

Result<CueSheet> ParseCueSheet(std::string_view text) {
    if (text.size() > kCueSheetLimit) return MakeError(ErrorCode::TooLarge, "the cue sheet is over 64 KiB");
    // A UTF-8 byte order mark would otherwise stick to the first command and make it unknown.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    CueSheet sheet;
    // Runs across files: numbering does not restart at a new FILE.
    int lastTrack = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The line is cut off before it is parsed, so a continue below cannot loop on it. A last
        // line without a newline takes all that is left.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto fail = [&](const std::string& why) {
            return MakeError(ErrorCode::BadData, "cue sheet line " + std::to_string(lineNumber) + ": " + why);
        };
        const std::optional<std::vector<std::string>> words = Words(line);
        if (!words) return fail("a quoted name is not closed");
        if (words->empty()) continue;
        const std::string command = Upper((*words)[0]);
        const std::size_t argc = words->size() - 1;
        // Looked up afresh for each line, because adding a file or track can move the vectors'
        // contents. It is null straight after a FILE, so an INDEX there cannot reach back into the
        // previous file.
        CueTrack* track = sheet.files.empty() || sheet.files.back().tracks.empty() ? nullptr
                                                                                    : &sheet.files.back().tracks.back();
        if (command == "FILE") {
            if (argc != 2) return fail("FILE takes a name and a kind");
            if (!PlainName((*words)[1]))
                return MakeError(ErrorCode::Refused, "cue sheet line " + std::to_string(lineNumber) +
                                                         ": the file is not named as a file beside the cue sheet");
            if (Upper((*words)[2]) != "BINARY")
                return MakeError(ErrorCode::Unsupported, "cue sheet line " + std::to_string(lineNumber) +
                                                             ": only BINARY files are read, not " + EscapeName((*words)[2]));
            sheet.files.push_back({(*words)[1], {}});
        } else if (command == "TRACK") {
            if (sheet.files.empty()) return fail("TRACK before any FILE");
            if (argc != 2) return fail("TRACK takes a number and a mode");
            const int number = Number((*words)[1]);
            // Gaps are allowed, so 1 then 3 passes. A malformed number is -1 and fails here too,
            // as lastTrack is never below 0.
            if (number <= lastTrack || number > kMaxTracks) return fail("track numbers must rise from 1 to 99");
            // Checks the previous track of the same file; the last track of each file is left to
            // the loop at the end.
            if (track && track->index1 < 0) return fail("track " + std::to_string(track->number) + " has no INDEX 01");
            const std::string mode = Upper((*words)[2]);
            CueTrack next;
            next.number = number;
            // The struct's default of 0 is a real position, so -1 has to mark INDEX 01 as not
            // given yet.
            next.index1 = -1;
            if (mode == "MODE1/2048")
                next.mode = CueTrackMode::Mode1Cooked;
            else if (mode == "MODE1/2352")
                next.mode = CueTrackMode::Mode1Raw;
            else if (mode == "AUDIO")
                next.mode = CueTrackMode::Audio;
            else
                return MakeError(ErrorCode::Unsupported, "cue sheet line " + std::to_string(lineNumber) +
                                                             ": tracks of mode " + EscapeName((*words)[2]) + " are not read");
            sheet.files.back().tracks.push_back(next);
            lastTrack = number;
        } else if (command == "INDEX") {
            if (!track) return fail("INDEX outside a track");
            if (argc != 2) return fail("INDEX takes a number and a time");
            const int number = Number((*words)[1]);
            const int64_t at = Frames((*words)[2]);
            if (number < 0 || number > 99 || at < 0) return fail("malformed INDEX");
            // Indexes rise through a file, and each track holds at least one sector.
            const std::vector<CueTrack>& tracks = sheet.files.back().tracks;
            // The lowest position allowed: this track's own latest kept index, else one frame past
            // the previous track's INDEX 01, else the start of the file. If track 1 has INDEX 01
            // at 00:02:00, frame 150, the first index of track 2 must be 151 or more.
            const int64_t floor = track->index1 >= 0   ? track->index1
                                  : track->index0 >= 0 ? track->index0
                                  : tracks.size() > 1  ? tracks[tracks.size() - 2].index1 + 1
                                                       : 0;
            if (at < floor) return fail("the index lies before the one above it");
            if (number == 0) {
                if (track->index0 >= 0 || track->index1 >= 0) return fail("INDEX 00 must come first");
                track->index0 = at;
            } else if (number == 1) {
                if (track->index1 >= 0) return fail("INDEX 01 given twice");
                track->index1 = at;
            } else if (track->index1 < 0) {
                // Indexes from 02 up have their time checked but are not stored.
                return fail("INDEX " + EscapeName((*words)[1]) + " before INDEX 01");
            }
        } else if (command == "PREGAP") {
            if (!track || track->index1 >= 0 || argc != 1) return fail("PREGAP belongs before a track's indexes");
            track->pregap = Frames((*words)[1]);
            if (track->pregap < 0) return fail("malformed PREGAP");
        } else if (command != "REM" && command != "CATALOG" && command != "CDTEXTFILE" && command != "FLAGS" &&
                   command != "ISRC" && command != "PERFORMER" && command != "POSTGAP" &&
                   command != "SONGWRITER" && command != "TITLE") {
            // The commands listed in the condition pass with their arguments unread.
            return fail("unknown command " + EscapeName((*words)[0]));
        }
    }
    // Also the answer for an empty text or one of remarks only.
    if (lastTrack == 0) return MakeError(ErrorCode::BadData, "the cue sheet names no track");
    for (const CueFile& file : sheet.files) {
        if (file.tracks.empty()) return MakeError(ErrorCode::BadData, "the cue sheet names " + EscapeName(file.name) + " for no track");
        // Only the last track can still lack its INDEX 01, since each TRACK line checked the one
        // before it in the file.
        if (file.tracks.back().index1 < 0)
            return MakeError(ErrorCode::BadData, "track " + std::to_string(file.tracks.back().number) + " has no INDEX 01");
    }
    return sheet;
}

}  // namespace tarnwick
