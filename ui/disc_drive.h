#pragma once
// Where the listed folders and files come from: the local file system, or a disc image
// opened as a drive. A path inside the image is written IMAGE:/path, as the command line
// takes it, so that every path the window passes around says where its bytes are. One
// image is open at a time, and only while it is shown.

#include <QDir>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"
#include "disc/disc_image.h"

namespace tarnwick {

class DiscImage;
struct DiscListing;

class DiscDrive {
public:
    // Whether `path` names a disc image by its extension (.iso, .bin, .cue, .chd).
    static bool IsImageName(const QString& path);

    // Opens the image at `imagePath` as the drive, closing the one open before; throws with
    // the reader's refusal. Returns the drive's root, IMAGE: (the image's absolute path).
    QString Open(const QString& imagePath);
    // Closes the image, if one is open.
    void Close();
    // The open image's root, or "" with none open.
    QString Root() const;
    // How the drive selector names the open image: its file name and volume name.
    QString Label() const;
    // Whether `path` is the open image's root or inside it.
    bool Holds(const QString& path) const;
    // The path inside the image of `path` ("/" for the root); "" for a path outside it.
    QString PathInImage(const QString& path) const;

    // Whether `path` is a folder inside the image, its root included.
    bool IsFolder(const QString& path) const;
    // Throws when `folder` cannot be listed.
    void CheckFolderReadable(const QString& folder) const;
    // The files (`QDir::Files`) or folders (`QDir::Dirs`) of `folder`, as SortedNames sorts them.
    QStringList SortedNames(const QString& folder, QDir::Filters filters) const;
    // Where a file made from the one at `path` with `suffix` goes: beside a file on disk;
    // beside the image for a file inside it, under IMAGE.files/<path in the image>, whose
    // folders are made. A path ending in '/' is a folder's: the output goes inside it.
    QString OutputPath(const QString& path, const QString& suffix) const;
    // The bytes of the file at `path`, on disk or inside the open image, opened once.
    Result<std::shared_ptr<ByteSource>> OpenSource(const QString& path) const;
    // Lets the open image read ahead, in the background, the files listed after the one at
    // `path` (and the one before it), as stepping through `listed` reaches them next.
    void ReadAheadAround(const QString& path, const QStringList& listed) const;
    // The entry of the image at `path`; refused for a path outside the open image.
    Result<DiscEntry> Entry(const QString& path) const;
    // The files on disk the file at `path` is read from: itself, or the open image's files.
    std::vector<std::string> FilesBehind(const QString& path) const;

private:
    std::shared_ptr<DiscImage> Image() const;
    // The listing of `folder` inside the open image; throws when it cannot be listed. The
    // last one is kept: the folder list and the file list showing a folder read it once.
    std::shared_ptr<const DiscListing> Listing(const QString& folder) const;

    mutable std::mutex mutex_;  // the thumbnails' threads open files while the window browses
    std::shared_ptr<DiscImage> image_;
    QString imagePath_;
    mutable QString listedFolder_;
    mutable std::shared_ptr<const DiscListing> listed_;  // of listedFolder_ in image_
};

}  // namespace tarnwick
