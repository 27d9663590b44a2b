/*
 * Answers for folders and files by looking at the path: one under the open image's root goes to
 * the image, any other to the local file system. The image, its path and the last listing change
 * together under one mutex, while slow reads run outside it on a shared pointer. A reader
 * therefore keeps its image alive even if the window closes or replaces it meanwhile. Methods that
 * return a Result pass a refusal on; the others throw it.
 */
#include "ui/disc_drive.h"

#include <QFileInfo>
#include <stdexcept>

#include "disc/disc_image.h"
#include "disc/entry_name.h"
#include "disc/image_file.h"
#include "service/disc_unpack.h"
#include "ui/folders.h"

namespace tarnwick {

namespace {

// The image /discs/a.iso has the root "/discs/a.iso:", and a file inside it is
// "/discs/a.iso:/Art/x.cel".
QString RootOf(const QString& imagePath) { return imagePath + ':'; }

[[noreturn]] void Refuse(const Error& error) { throw std::runtime_error(error.Message()); }

}  // namespace

bool DiscDrive::IsImageName(const QString& path) { return IsDiscImageName(path.toStdString()); }

QString DiscDrive::Open(const QString& imagePath) {
    const QString absolute = QFileInfo(imagePath).absoluteFilePath();
    // Opened before the lock is taken, so a refused image leaves the earlier one in place and a
    // slow one holds nobody up.
    Result<std::shared_ptr<DiscImage>> opened = DiscImage::Open(LocalPath(absolute));
    if (!opened) Refuse(opened.error());
    const std::lock_guard lock(mutex_);
    image_ = std::move(opened).value();
    imagePath_ = absolute;
    listed_.reset();
    return RootOf(absolute);
}

void DiscDrive::Close() {
    const std::lock_guard lock(mutex_);
    image_.reset();
    imagePath_.clear();
    listed_.reset();
}

// The folder must be inside the open image; callers ask Holds first. The lock is let go while the
// image is read, so two threads may both read the same folder, which costs time but does no harm.
std::shared_ptr<const DiscListing> DiscDrive::Listing(const QString& folder) const {
    std::shared_ptr<DiscImage> image;
    {
        const std::lock_guard lock(mutex_);
        if (listed_ && listedFolder_ == folder) return listed_;
        image = image_;
    }
    Result<DiscListing> listing = image->List(PathInImage(folder).toStdString());
    if (!listing) Refuse(listing.error());
    auto kept = std::make_shared<const DiscListing>(std::move(listing).value());
    const std::lock_guard lock(mutex_);
    // Kept only while the image it came from is still the one open.
    if (image == image_) {
        listed_ = kept;
        listedFolder_ = folder;
    }
    return kept;
}

std::shared_ptr<DiscImage> DiscDrive::Image() const {
    const std::lock_guard lock(mutex_);
    return image_;
}

QString DiscDrive::Root() const {
    const std::lock_guard lock(mutex_);
    return imagePath_.isEmpty() ? QString() : RootOf(imagePath_);
}

QString DiscDrive::Label() const {
    const std::shared_ptr<DiscImage> image = Image();
    if (!image) return {};
    const QString volume = QString::fromStdString(ShownEntryName(image->Label().identifier));
    return QFileInfo(QString::fromStdString(image->Name())).fileName() + "  [" + volume + "]";
}

bool DiscDrive::Holds(const QString& path) const {
    const QString root = Root();
    // The '/' is part of the test, so a path that merely begins with the root's text is not taken
    // as inside.
    return !root.isEmpty() && (path == root || path.startsWith(root + '/'));
}

QString DiscDrive::PathInImage(const QString& path) const {
    if (!Holds(path)) return {};
    // "/discs/a.iso:/Art/x.cel" becomes "/Art/x.cel".
    const QString inner = path.mid(Root().size());
    return inner.isEmpty() ? QStringLiteral("/") : inner;
}

bool DiscDrive::IsFolder(const QString& path) const {
    const QString inner = PathInImage(path);
    if (inner.isEmpty()) return false;
    if (inner == QStringLiteral("/")) return true;
    const Result<DiscEntry> entry = Image()->Find(inner.toStdString());
    return entry && entry->IsFolder();
}

void DiscDrive::CheckFolderReadable(const QString& folder) const {
    if (!Holds(folder)) return tarnwick::CheckFolderReadable(folder);
    // Called for its exception; the listing it keeps then serves SortedNames.
    Listing(folder);
}

QStringList DiscDrive::SortedNames(const QString& folder, QDir::Filters filters) const {
    if (!Holds(folder)) return tarnwick::SortedNames(folder, filters);
    const std::shared_ptr<const DiscListing> listing = Listing(folder);
    QStringList names;
    // Inside an image only the Dirs flag counts: set, it gives folders alone, otherwise files
    // alone.
    const bool folders = filters.testFlag(QDir::Dirs);
    // Shown as the image finds them again: escaped, twins numbered.
    const std::vector<std::string> shown = ShownNames(listing->entries);
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (listing->entries[i].IsFolder() == folders) names << QString::fromStdString(shown[i]);
    SortNames(names);
    return names;
}

// For "/Art/x.cel" in the image the folder is "Art" and the last name "x.cel"; for "/Art/" the
// folder is "Art" and there is no last name. Asking already creates the folders, and throws when
// that fails.
QString DiscDrive::OutputPath(const QString& path, const QString& suffix) const {
    if (!Holds(path)) return path + suffix;
    const QString inner = PathInImage(path);
    QStringList names = inner.split('/', Qt::SkipEmptyParts);
    // A file's own name ends the path; a folder's (written with a '/' last) holds the output.
    const bool folderOutput = inner.endsWith('/') || names.isEmpty();
    // Each name as shown, turned back into its stored bytes; MakeImageOutputFolder makes them
    // safe as unpack does and refuses a link planted on the way.
    const QString last =
        folderOutput ? QString() : ShownLocalPath(SafeEntryName(ParsedEntryName(names.takeLast().toStdString())));
    // Only folders are left in names by now, since takeLast above removed the file's own name.
    std::vector<std::string> folders;
    for (const QString& name : names) folders.push_back(ParsedEntryName(name.toStdString()));
    // Chopping the ':' off the root gives the image's own path on disk.
    const Result<std::string> folder = MakeImageOutputFolder(LocalPath(Root().chopped(1)), folders);
    if (!folder) Refuse(folder.error());
    return JoinPath(ShownLocalPath(*folder), last) + suffix;
}

Result<DiscEntry> DiscDrive::Entry(const QString& path) const {
    const std::shared_ptr<DiscImage> image = Image();
    const QString inner = PathInImage(path);
    if (!image || inner.isEmpty()) return MakeError(ErrorCode::NotFound, "not inside the open image");
    return image->Find(inner.toStdString());
}

Result<std::shared_ptr<ByteSource>> DiscDrive::OpenSource(const QString& path) const {
    // One look at the drive: the thumbnails' threads open files while the window may close the image.
    std::shared_ptr<DiscImage> image;
    QString root;
    {
        const std::lock_guard lock(mutex_);
        image = image_;
        root = imagePath_.isEmpty() ? QString() : RootOf(imagePath_);
    }
    // The same test as Holds, made on the copied root; calling Holds and Image would lock
    // separately and could see two different states.
    if (root.isEmpty() || (path != root && !path.startsWith(root + '/'))) return OpenFileSource(LocalPath(path));
    const QString inner = path.mid(root.size());
    return image->OpenFile(inner.isEmpty() ? std::string("/") : inner.toStdString());
}

// For "/Art/x.cel" the last slash is at 4, so "x.cel" is looked up in the list and "/Art" is the
// folder. Row 0 of three asks for rows 1 and 2; neighbours beyond either end are dropped.
void DiscDrive::ReadAheadAround(const QString& path, const QStringList& listed) const {
    const std::shared_ptr<DiscImage> image = Holds(path) ? Image() : nullptr;
    const QString inner = PathInImage(path);
    const qsizetype slash = inner.lastIndexOf('/');
    const qsizetype row = listed.indexOf(inner.mid(slash + 1));
    if (!image || row < 0) return;
    std::vector<std::string> names;
    for (const qsizetype next : {row + 1, row + 2, row - 1})
        if (next >= 0 && next < listed.size()) names.push_back(listed[next].toStdString());
    image->ReadAhead(inner.left(slash).toStdString(), names);
}

std::vector<std::string> DiscDrive::FilesBehind(const QString& path) const {
    // An image may be spread over several files, so all of them are named, whichever entry is
    // asked about.
    if (const std::shared_ptr<DiscImage> image = Holds(path) ? Image() : nullptr) return image->Files();
    return {LocalPath(path)};
}

}  // namespace tarnwick
