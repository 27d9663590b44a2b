#pragma once
// Writing a planned disc in one of three forms: an ISO of 2048-byte sectors (the data track
// alone), a BIN of raw sectors with the cue sheet that lays out its tracks, or a CHD.

#include <cstdint>
#include <optional>
#include <string>

#include "core/error.h"
#include "disc/chd_writer.h"
#include "disc/disc_plan.h"

namespace tarnwick {

enum class DiscForm { Iso, BinCue, Chd };

// The form the name of an output asks for (.iso, .cue or .chd, in any case); nothing else
// names a disc to write.
std::optional<DiscForm> DiscFormOf(const std::string& path);

// The BIN file a cue sheet written at `cuePath` names: beside it, the same name.
std::string BinPathFor(const std::string& cuePath);

// The bytes the output takes on disk before it is written; 0 for a CHD, whose size is
// known only once its hunks are compressed.
uint64_t DiscOutputBytes(const DiscPlan& plan, DiscForm form);

// Writes `plan` to `path`, whole or not at all; a cue sheet's BIN is written and put in
// place before the cue sheet is. `progress` hears of the frames done.
Status WriteDisc(const DiscPlan& plan, const std::string& path, DiscForm form, const ChdProgress& progress = {});

}  // namespace tarnwick
