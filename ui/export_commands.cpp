/*
 * Writes pictures, frames, whole folders of pictures and unpacked archives to the paths that
 * DiscDrive::OutputPath gives. Single pictures go through write() within the call and a failure is
 * thrown to the caller. Folder conversion and extraction run as background jobs: the work lambda
 * fills a result object that the closing lambda then reads, logs and, for extraction, may throw
 * from. Each picture write is told which files its source is read from, so that it can refuse to
 * replace them.
 */
#include "ui/export_commands.h"

#include <QLocale>
#include <exception>
#include <stdexcept>

#include "archive/file_name.h"
#include "core/file_identity.h"
#include "service/extract_run.h"
#include "service/frame_export.h"
#include "service/picture_convert.h"
#include "service/picture_writer.h"
#include "ui/background_job.h"
#include "ui/bitmap.h"
#include "ui/disc_drive.h"
#include "ui/file_browser.h"
#include "ui/folders.h"
#include "ui/loaded_facts.h"
#include "ui/log_panel.h"

namespace tarnwick {

namespace {

}  // namespace

ExportCommands::ExportCommands(const DiscDrive& disc, FileBrowser& browser, LogPanel& log, BackgroundJob& jobs,
                               QObject* parent)
    : QObject(parent), disc_(disc), browser_(browser), log_(log), jobs_(jobs) {}

// The pixels come from `panel`; `shown` gives only the size. Nothing is logged unless WriteBmp
// returns, since it throws on failure.
void ExportCommands::Save(const Picture& shown, Bitmap& panel) {
    const QString fileName = browser_.FileName();
    if (fileName.isEmpty()) return;
    panel.SetSize(shown.width(), shown.height());
    const QString target = disc_.OutputPath(fileName, QStringLiteral(".bmp"));
    WriteBmp(panel, fileName, target);
    log_.AppendLine(QStringLiteral("Cel saved as BMP."));
    sayWritten(fileName, target);
}

// Hands over the picture itself rather than the panel's bitmap, which is how undrawn pixels can
// stay transparent.
void ExportCommands::ExportPng(const Picture& shown) {
    const QString fileName = browser_.FileName();
    if (fileName.isEmpty()) return;
    const QString target = disc_.OutputPath(fileName, QStringLiteral(".png"));
    write(shown, fileName, target, PngPictureWriter());
    log_.AppendLine(QStringLiteral("Picture exported as PNG."));
    sayWritten(fileName, target);
}

// What a folder conversion came to, gathered on the worker and read once it has ended.
struct ExportCommands::ConvertTally {
    int written = 0;
    int skipped = 0;
    // Each entry is a finished message; convertSummary joins them with "; " and counts them by the
    // list's size.
    QStringList damaged;
    QStringList refused;
    bool stopped = false;
};

void ExportCommands::ConvertFolder() {
    // The folder and its names are copied before the job starts, so the worker never asks the
    // browser's widgets and later browsing does not change the run.
    const QString directory = browser_.Directory();
    const QStringList names = browser_.ListedNames();
    // Both lambdas share ownership, so the tally outlives this call and is still there when the
    // closing lambda reads it.
    auto tally = std::make_shared<ConvertTally>();
    const auto work = [this, directory, names, tally](BackgroundJob::Progress& progress) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Cancelling is looked at between files only, so a file once begun is finished first.
            if (progress.Cancelled()) {
                tally->stopped = true;
                return;
            }
            // The log is a widget, so the worker posts the line instead of writing it. The name is
            // copied into the lambda, which then depends on nothing in this loop.
            if (convertOne(JoinPath(directory, names[i]), *tally))
                progress.Post([this, name = names[i]] { log_.AppendLine(name + QStringLiteral(" - Cel saved as BMP.")); });
            // Files that were skipped or failed count as steps too, so an uncancelled run reaches
            // the full total.
            progress.Step(static_cast<int>(i + 1), static_cast<int>(names.size()));
        }
    };
    jobs_.Start(tr("Convert Current Dir"), work, [this, directory, tally] {
        log_.AppendLine(convertSummary(*tally));
        const QString folder = JoinPath(directory, QString());
        // One line tells where the whole run's files went, and only if there are some.
        if (tally->written > 0) SayWhereWritten(folder, disc_.OutputPath(folder, QString()));
    });
}

// Runs on the job's worker: touches only the drive, which is shared with other threads.
bool ExportCommands::convertOne(const QString& path, ConvertTally& tally) const {
    const QString name = path.section('/', -1);
    Result<std::shared_ptr<ByteSource>> source = disc_.OpenSource(path);
    if (!source) {
        tally.damaged << name + QStringLiteral(": ") + QString::fromStdString(source.error().cause);
        return false;
    }
    std::string target;
    InputIdentities inputs;
    // A path that cannot be used is caught here and noted under this file, so the rest of the
    // folder is still converted.
    try {
        target = LocalPath(disc_.OutputPath(path, QStringLiteral(".bmp")));
        for (const std::string& input : disc_.FilesBehind(path)) inputs.Add(input);
    } catch (const std::exception& e) {
        tally.refused << QString::fromUtf8(e.what());
        return false;
    }
    const PictureWriter writer = BmpPictureWriter();
    // The target is passed without its extension, cut by length alone, so writer.extension has to
    // be the ending that the target was given above.
    const ConvertOutcome outcome = ConvertPictureFile(std::move(*source), target.substr(0, target.size() - writer.extension.size()),
                                                      writer, inputs);
    if (outcome.kind == ConvertOutcome::Kind::Converted) {
        ++tally.written;
        return true;
    }
    // Any outcome other than Converted is read as carrying an error. Trouble with the output
    // counts as refused, a file of another kind is only counted, and everything else is listed as
    // damaged.
    const Error& error = *outcome.error;
    if (error.code == ErrorCode::WriteFailed || error.code == ErrorCode::Refused)
        tally.refused << QString::fromStdString("Cannot create file \"" + target + "\". " + error.cause);
    else if (error.code == ErrorCode::NotThisKind)
        ++tally.skipped;
    else
        tally.damaged << name + QStringLiteral(": ") + RefusalText(error);
    return false;
}

void ExportCommands::Extract() {
    const QString path = browser_.FileName();
    if (path.isEmpty()) return;
    // An archive inside an image is read in place; its folder goes where the window's other
    // outputs of that file go.
    ArchiveToExtract toExtract;
    Result<std::shared_ptr<ByteSource>> source = disc_.OpenSource(path);
    if (source) {
        // The name is read before the source is moved out of the result on the next line.
        toExtract.path = (*source)->Name();
        toExtract.source = std::move(source).value();
    } else {
        toExtract.path = LocalPath(path);
        // A failed open is not raised here but travels into the job with the archive, so it is
        // told when the job ends.
        toExtract.openError = std::move(source).error();
    }
    // With an empty suffix this is the bare output path; the archive's name and its folder are
    // both derived from it.
    const std::string base = LocalPath(disc_.OutputPath(path, QString()));
    toExtract.name = ExtractFileName(base);
    toExtract.folder = ExtractFolderPath(base);
    toExtract.inputFiles = disc_.FilesBehind(path);
    // The copy cannot stop part-way without leaving half an archive, so it has no Cancel.
    auto outcome = std::make_shared<ArchiveOutcome>();
    // The worker gets its own copy of all it needs and does not touch the window. One archive goes
    // in, so front() is its outcome.
    const auto work = [toExtract = std::move(toExtract), outcome](BackgroundJob::Progress&) {
        *outcome = ExtractArchives({toExtract}).archives.front();
    };
    jobs_.Start(tr("Extract"), work, [this, path, outcome] {
        if (outcome->report)
            log_.AppendLine(tr("Extracted %n files, %1, into %2", nullptr, outcome->report->filesWritten)
                                .arg(QLocale().formattedDataSize(outcome->report->bytesWritten, 1,
                                                                 QLocale::DataSizeTraditionalFormat),
                                     QString::fromStdString(outcome->report->folder)));
        // The new folder shows in the folder list; the archive stays selected.
        browser_.UpdateFolders();
        // The lists are brought up to date before the throw below, so a failed extraction
        // refreshes them as well. Report and error are tested separately: with both set, the
        // counts are logged first.
        browser_.Select(path);
        if (outcome->error) throw std::runtime_error(outcome->error->Message());
    }, false);
}

// The bitmap is turned into a Picture first, as write() takes nothing else; a failure there throws
// before any file is touched.
void ExportCommands::WriteBmp(const Bitmap& picture, const QString& source, const QString& target) const {
    Result<Picture> copy = picture.ToPicture();
    if (!copy) throw std::runtime_error(copy.error().Message());
    write(*copy, source, target, BmpPictureWriter());
}

void ExportCommands::write(const Picture& picture, const QString& source, const QString& target,
                           const PictureWriter& writer) const {
    // Gathers what the source is read from (for a file in an image, that is up to FilesBehind) for
    // the writer to compare with the target.
    InputIdentities inputs;
    for (const std::string& input : disc_.FilesBehind(source)) inputs.Add(input);
    const std::string path = LocalPath(target);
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
    // Only frame 0 is logged, so a long run of frames gives one line at most.
    if (number == 0) SayWhereWritten(base, target);
}

void ExportCommands::SayWhereWritten(const QString& source, const QString& written) {
    if (disc_.Holds(source)) log_.AppendLine(tr("Written beside the image: %1").arg(written));
}

// Exactly one line comes out: the "beside the image" wording for a source in an image, the plain
// one otherwise.
void ExportCommands::sayWritten(const QString& source, const QString& written) {
    if (disc_.Holds(source))
        SayWhereWritten(source, written);
    else
        log_.AppendLine(tr("Written: %1").arg(written));
}

// Written and skipped are told even when zero, the other parts only when they apply. Three
// written, two skipped, one damaged and a cancel give "Convert Current Dir: 3 written, 2 not a
// picture, 1 damaged: a.cel: cause, cancelled".
QString ExportCommands::convertSummary(const ConvertTally& tally) const {
    QString line = tr("Convert Current Dir: %n written", nullptr, tally.written) +
                   tr(", %n not a picture", nullptr, tally.skipped);
    if (!tally.damaged.isEmpty())
        line += tr(", %n damaged: ", nullptr, static_cast<int>(tally.damaged.size())) + tally.damaged.join(QStringLiteral("; "));
    if (!tally.refused.isEmpty())
        line += tr(", %n not written: ", nullptr, static_cast<int>(tally.refused.size())) + tally.refused.join(QStringLiteral("; "));
    if (tally.stopped) line += tr(", cancelled");
    return line;
}

}  // namespace tarnwick
