#pragma once
// What a load gave, as the status line tells it: kind, size, depth and coding; or why
// nothing was shown.

#include "ui/status_text.h"

namespace tarnwick {

struct FileDescription;
struct Error;
class BigListing;
class DiscImage;

// What the loader told of the file, in the status line's words.
PictureFacts DescribedFacts(const FileDescription& description);
// "BIG archive · 12 members · 1.2 MB".
QString ArchiveSummary(const BigListing& archive);
// "3DO disc image · VOLUME · Enter opens it", for a disc image listed among files.
QString DiscImageSummary(const DiscImage& image);
// Why no reader took the file, in the readers' own words, or "not a 3DO resource".
QString RefusalText(const Error& error);

}  // namespace tarnwick
