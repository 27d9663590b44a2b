#pragma once
// What one file looks like in the thumbnail grid: a small picture (a picture, the first frame
// of anything with frames, a sound's waveform), or the kind of a file that has none.

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <string>

#include "core/byte_source.h"

namespace tarnwick {

enum class ThumbnailState {
    Pending,  // not decoded yet
    Picture,  // a picture or first frame
    Sound,    // a waveform
    Archive,  // a BIG archive: no picture, its kind and member count
    Disc,     // a disc image: no picture, its volume name
    Unknown,  // no reader takes it
    Failed,   // a reader took it and refused it, or it is cut short; `detail` tells why
};

struct Thumbnail {
    ThumbnailState state = ThumbnailState::Pending;
    QImage image;  // opaque, at most the box given; null without a picture (a cut file may have one)
    QString kind;  // "CEL · 75 × 75", "BIG archive · 12 members", "not a 3DO resource"
    QString detail;  // the refusal of a file that failed
};

// Reads the file opened as `source` as the window would (the loader's pictures, frames and
// sound, then BIG archives); a file that failed to open is told as failed. Safe to run on
// any thread: it touches no widget and no shared state.
Thumbnail DecodeThumbnail(const Result<std::shared_ptr<ByteSource>>& source, QSize box);

// The disc image at `path` as its volume name, or failed when it does not read. Safe to run
// on any thread.
Thumbnail DiscImageThumbnail(const std::string& path);

// `bitmap` (32-bit words, blue low, the fourth byte 0xFF where a CEL left a pixel undrawn) as an
// opaque picture no larger than `box`: undrawn pixels over a checkerboard, a small picture
// enlarged by a whole factor with sharp pixels, a large one reduced by averaging the area of
// the picture each of its pixels covers.
QImage ThumbnailImage(const QImage& bitmap, QSize box);

}  // namespace tarnwick
