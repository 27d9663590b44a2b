#pragma once
// Cue sheets: the text that names a raw image's files and lays out its tracks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace tarnwick {

// Larger cue sheets are refused unread: 99 tracks need a few kilobytes.
constexpr std::size_t kCueSheetLimit = 64 * 1024;

enum class CueTrackMode { Mode1Cooked, Mode1Raw, Audio };  // MODE1/2048, MODE1/2352, AUDIO

struct CueTrack {
    int number = 0;
    CueTrackMode mode = CueTrackMode::Mode1Raw;
    int64_t index0 = -1;  // frames (1/75 s) from the start of its file; -1 when not given
    int64_t index1 = 0;
    int64_t pregap = 0;   // frames of silence the file does not hold (PREGAP)
};

struct CueFile {
    std::string name;  // a plain file name in the cue sheet's own folder
    std::vector<CueTrack> tracks;
};

struct CueSheet {
    std::vector<CueFile> files;
};

// Refused: a file named with a folder (a cue names its data files beside it, nothing
// else), modes other than the three above, file kinds other than BINARY, tracks out of
// order, a track without INDEX 01, indexes going backwards, unknown commands.
Result<CueSheet> ParseCueSheet(std::string_view text);

}  // namespace tarnwick
