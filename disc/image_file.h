#pragma once
// Opening a disc image by its path, in whichever form its name says: .iso, .bin, .cue or
// .chd (the letters in any case).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "disc/sector_source.h"

namespace tarnwick {

struct OpenedImage {
    std::shared_ptr<SectorSource> sectors;
    std::vector<std::string> files;  // every file the image is read from, the named one first
};

// The letters after the name's last dot, lower case; "" when it has none.
std::string LowerExtension(const std::string& path);

// Whether the name ends in one of the image extensions.
bool IsDiscImageName(const std::string& path);

// An operand naming a place inside an image, IMAGE:/path: the image's path and the path
// inside it. Nothing when the operand names no image that way.
struct ImageLocation {
    std::string image;
    std::string inner;  // from its leading '/'
};
std::optional<ImageLocation> ParseImageLocation(const std::string& operand);

// NotThisKind when the name is not an image's, or its bytes are not the form it names. An
// .iso holding raw sectors is read as raw; a .bin without a cue sheet is a Mode 1 data
// track, found by its sectors' addresses, followed by one audio track when more follows.
Result<OpenedImage> OpenDiscImage(const std::string& path);

// The pregaps of the image's audio tracks, in order, as its cue sheet gives them; a BIN read
// without one holds each pregap inside its track; an ISO or a CHD tells none.
Result<std::vector<uint32_t>> ImageAudioPregaps(const std::string& path, const std::vector<DiscTrack>& tracks);

}  // namespace tarnwick
