#pragma once
// Packing a folder into a disc image: a fresh disc laid out from the folder, or a disc made
// like an image, the folder's files taking the places of the image's files of the same
// paths (the folder as unpack wrote it, or any part of it).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "disc/chd_writer.h"

namespace tarnwick {

struct DiscPackRequest {
    std::string folder;
    std::string output;               // .iso, .cue (with its .bin) or .chd
    std::optional<std::string> like;  // the image to make the disc like
    std::vector<std::string> removed; // paths inside the image to take out
    std::string label;                // the volume name of a fresh disc; the folder's name when empty
};

struct DiscPackReport {
    std::vector<std::string> lines;  // a file replaced, added or removed each
    bool staleSignatures = false;
    uint32_t dataSectors = 0;
    int audioTracks = 0;
    int tracksLeftOut = 0;  // audio tracks an ISO cannot hold
};

// Whether the name of an output asks for a disc image.
bool IsDiscOutputName(const std::string& path);

// Refused before anything is written: links, FIFOs and devices in the folder, names over 32
// bytes or holding control bytes, a disc over 80 minutes, a file over 4 GiB, an output
// inside the folder or in place of an input, too little free space, a damaged image.
Result<DiscPackReport> PackDisc(const DiscPackRequest& request, const ChdProgress& progress = {});

}  // namespace tarnwick
