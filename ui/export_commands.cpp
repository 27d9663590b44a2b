#include "ui/export_commands.h"

#include <QApplication>
#include <QLocale>
#include <exception>
#include <stdexcept>

#include "archive/file_name.h"
#include "core/file_identity.h"
#include "service/extract_run.h"
#include "service/frame_export.h"
#include "service/picture_convert.h"
#include "service/picture_writer.h"
#include "ui/bitmap.h"
#include "ui/disc_drive.h"
#include "ui/file_browser.h"
#include "ui/folders.h"
#include "ui/log_panel.h"

namespace tarnwick {

namespace {

// The busy cursor, shown until the scope ends whichever way it ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QString WhatWasThrown(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

}  // namespace

ExportCommands::ExportCommands(const DiscDrive& disc, FileBrowser& browser, LogPanel& log, QObject* parent)
    : QObject(parent), disc_(disc), browser_(browser), log_(log) {}

void ExportCommands::Save(const Picture& shown, Bitmap& panel) {
    const QString fileName = browser_.FileName();
    if (fileName.isEmpty()) return;
    panel.SetSize(shown.width(), shown.height());
    const QString target = disc_.OutputPath(fileName, QStringLiteral(".bmp"));
    WriteBmp(panel, fileName, target);
    log_.AppendLine(QStringLiteral("Cel saved as BMP."));
    SayWhereWritten(fileName, target);
}

void ExportCommands::ExportPng(const Picture& shown) {
    const QString fileName = browser_.FileName();
    if (fileName.isEmpty()) return;
    const QString target = disc_.OutputPath(fileName, QStringLiteral(".png"));
    write(shown, fileName, target, PngPictureWriter());
    log_.AppendLine(QStringLiteral("Picture exported as PNG."));
    SayWhereWritten(fileName, target);
}

void ExportCommands::ConvertFolder(const std::function<bool(const QString& path)>& show, const Bitmap& panel) {
    const BusyCursor busy;
    int written = 0, skipped = 0;
    QStringList refused;
    const QString directory = browser_.Directory();
    for (const QString& name : browser_.ListedNames()) {
        const QString path = JoinPath(directory, name);
        if (!show(path)) {
            ++skipped;
            continue;
        }
        // A file that cannot be written is told in the summary; the others are still converted.
        try {
            WriteBmp(panel, path, disc_.OutputPath(path, QStringLiteral(".bmp")));
        } catch (...) {
            refused << WhatWasThrown(std::current_exception());
            continue;
        }
        ++written;
        log_.AppendLine(name + QStringLiteral(" - Cel saved as BMP."));
    }
    log_.AppendLine(convertSummary(written, skipped, refused));
    const QString folder = JoinPath(directory, QString());
    if (written > 0) SayWhereWritten(folder, disc_.OutputPath(folder, QString()));
}

void ExportCommands::Extract() {
    const QString path = browser_.FileName();
    if (path.isEmpty()) return;
    // An archive inside an image is read in place; its folder goes where the window's other
    // outputs of that file go.
    ArchiveToExtract toExtract;
    Result<std::shared_ptr<ByteSource>> source = disc_.OpenSource(path);
    if (source) {
        toExtract.path = (*source)->Name();
        toExtract.source = std::move(source).value();
    } else {
        toExtract.path = path.toStdString();
        toExtract.openError = std::move(source).error();
    }
    const std::string base = disc_.OutputPath(path, QString()).toStdString();
    toExtract.name = ExtractFileName(base);
    toExtract.folder = ExtractFolderPath(base);
    toExtract.inputFiles = disc_.FilesBehind(path);
    const ArchiveOutcome outcome = ExtractArchives({toExtract}).archives.front();
    if (outcome.report)
        log_.AppendLine(tr("Extracted %n files, %1, into %2", nullptr, outcome.report->filesWritten)
                            .arg(QLocale().formattedDataSize(outcome.report->bytesWritten, 1,
                                                             QLocale::DataSizeTraditionalFormat),
                                 QString::fromStdString(outcome.report->folder)));
    // The new folder shows in the folder list; the archive stays selected.
    browser_.UpdateFolders();
    browser_.Select(path);
    if (outcome.error) throw std::runtime_error(outcome.error->Message());
}

void ExportCommands::WriteBmp(const Bitmap& picture, const QString& source, const QString& target) const {
    Result<Picture> copy = picture.ToPicture();
    if (!copy) throw std::runtime_error(copy.error().Message());
    write(*copy, source, target, BmpPictureWriter());
}

void ExportCommands::write(const Picture& picture, const QString& source, const QString& target,
                           const PictureWriter& writer) const {
    InputIdentities inputs;
    for (const std::string& input : disc_.FilesBehind(source)) inputs.Add(input);
    const std::string path = target.toStdString();
    if (const Status written = WritePictureFile(picture, path, writer, inputs); !written)
        throw std::runtime_error("Cannot create file \"" + path + "\". " + written.error().cause);
}

// With no file selected the name is the listed folder's, so frame files land there; from an
// image, beside it.
void ExportCommands::WriteFrame(const Bitmap& frame, const QString& channel, int32_t number) {
    const QString base = browser_.FileName().isEmpty() ? JoinPath(browser_.Directory(), QString()) : browser_.FileName();
    const QString suffix = QString::fromStdString(FrameFileSuffix(channel.toStdString(), number));
    const QString target = disc_.OutputPath(base, suffix + QStringLiteral(".bmp"));
    WriteBmp(frame, base, target);
    if (number == 0) SayWhereWritten(base, target);
}

void ExportCommands::SayWhereWritten(const QString& source, const QString& written) {
    if (disc_.Holds(source)) log_.AppendLine(tr("Written beside the image: %1").arg(written));
}

QString ExportCommands::convertSummary(int written, int skipped, const QStringList& refused) const {
    QString line = tr("Convert Current Dir: %n written", nullptr, written) + tr(", %n not a picture", nullptr, skipped);
    if (!refused.isEmpty())
        line += tr(", %n not written: ", nullptr, static_cast<int>(refused.size())) + refused.join(QStringLiteral("; "));
    return line;
}

}  // namespace tarnwick
