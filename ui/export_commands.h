#pragma once
// What the window writes beside the files it shows: Save (the shown picture as BMP), Export
// as PNG, Convert Current Dir (every listed picture as BMP) and Extract (the selected BIG
// archive's entries into a folder). Each is told in the log.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace tarnwick {

class BackgroundJob;
class Bitmap;
class DiscDrive;
class FileBrowser;
class LogPanel;
class Picture;
struct PictureWriter;

class ExportCommands : public QObject {
    Q_OBJECT
public:
    ExportCommands(const DiscDrive& disc, FileBrowser& browser, LogPanel& log, BackgroundJob& jobs, QObject* parent);

    // `panel` as <file>.bmp beside the selected file, at the size of `shown`.
    void Save(const Picture& shown, Bitmap& panel);
    // `shown`, its undrawn pixels transparent, as <file>.png beside the selected file.
    void ExportPng(const Picture& shown);
    // Every listed file that loads as a picture, as BMP, in the background; the log tells
    // each file written and ends with what the run came to.
    void ConvertFolder();
    // The entries of the selected BIG archive into a folder beside it (beside the image, for
    // one inside an image).
    void Extract();
    // `frame` as frame `number` (0 the first) of `channel` (empty for a file without several),
    // named as the frames command names it, beside the selected file (in the listed folder
    // when none is); where the first went is logged. Throws std::runtime_error when it
    // cannot be written.
    void WriteFrame(const Bitmap& frame, const QString& channel, int32_t number);

private:
    // `picture` as `target`, made from the file at `source`, never over the files that file
    // is read from; throws std::runtime_error when it cannot be written.
    void WriteBmp(const Bitmap& picture, const QString& source, const QString& target) const;
    // Logs where a file made from `source` went, when `source` is inside an image.
    void SayWhereWritten(const QString& source, const QString& written);
    // Logs the file written, wherever `source` is.
    void sayWritten(const QString& source, const QString& written);
    void write(const Picture& picture, const QString& source, const QString& target,
               const PictureWriter& writer) const;
    struct ConvertTally;
    // Whether the picture of the file at `path` was written; what stopped it goes to `tally`.
    bool convertOne(const QString& path, ConvertTally& tally) const;
    QString convertSummary(const ConvertTally& tally) const;

    const DiscDrive& disc_;
    FileBrowser& browser_;
    LogPanel& log_;
    BackgroundJob& jobs_;
};

}  // namespace tarnwick
