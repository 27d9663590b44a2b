// Loading the selected file, handing it to playback, and the status line that tells it.

#include "ui/main_window.h"

#include <QPushButton>

#include "archive/big_listing.h"
#include "audio/waveform.h"
#include "disc/disc_image.h"
#include "load/loader.h"
#include "ui/disc_drive.h"
#include "ui/file_browser.h"
#include "ui/file_playback.h"
#include "ui/folders.h"
#include "ui/loaded_facts.h"
#include "ui/picture_panel.h"
#include "ui/picture_show.h"
#include "ui/picture_view.h"
#include "ui/properties_panel.h"

namespace tarnwick {

// Turns a change of selection into what the window shows. The selected file is opened through the
// drive, tried as a BIG archive, loaded as a picture or a sound and handed to playback, and the
// outcome is told in the status line. The old panel, facts and listing are cleared before anything
// new is loaded, so a failure leaves nothing of the previous file behind. pictureShown_ and
// shownFacts_ carry the result on to the commands and the status line.
void MainWindow::onFileSelected() {
    const QString fileName = browser_->FileName();
    setCaption(CaptionText() + fileName);
    properties_->ShowFile(fileName);
    archive_.reset();
    std::optional<Result<std::shared_ptr<ByteSource>>> source;
    // An image the drive does not hold is only described, not loaded as a picture. The listing was
    // reset above, so this early return leaves no earlier archive to extract.
    if (DiscDrive::IsImageName(fileName) && !disc_->Holds(fileName)) {
        showDiscImage(fileName);
        return;
    }
    if (!fileName.isEmpty()) {
        source = disc_->OpenSource(fileName);
        // A failed open stays in source, so that showSelected can tell its refusal. A file that is
        // no archive just leaves archive_ empty.
        if (*source)
            if (Result<BigListing> listing = BigListing::Open(***source)) archive_ = std::move(*listing);
    }
    extractButton_->setEnabled(archive_.has_value());
    showSelected(source);
    disc_->ReadAheadAround(fileName, browser_->ListedNames());
}

void MainWindow::showDiscImage(const QString& path) {
    extractButton_->setEnabled(false);
    showSelected(std::nullopt);
    const Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(LocalPath(path));
    // Set after showSelected, which clears shownFacts_ and would wipe the summary.
    shownFacts_.summary = image ? DiscImageSummary(**image) : RefusalText(image.error());
    showStatus();
}

void MainWindow::showSelected(const std::optional<Result<std::shared_ptr<ByteSource>>>& source) {
    picturePanel_->Picture().SetSize(0, 0);
    picturePanel_->PictureChanged();
    pictureShown_ = false;
    shownFacts_ = {};
    // For an archive its summary replaces the loader's refusal, since a BIG file that is no
    // picture is still useful to the user.
    if (source && !showResource(*source, LoadPictureOrSound))
        shownFacts_.summary = archive_ ? ArchiveSummary(*archive_) : refusal_;
    showStatus();
}

bool MainWindow::showResourceFile(const QString& path) {
    return showResource(disc_->OpenSource(path), LoadResourceFile);
}

bool MainWindow::showResource(const Result<std::shared_ptr<ByteSource>>& source, Loader load) {
    pictureShown_ = false;
    // The previous picture and stream go first, whatever the load gives.
    playback_->Clear();
    // A failed open becomes a failed load, so both reach the refusal branch below. The loader is
    // not called without a source.
    Result<LoadedFile> loaded = source ? load(*source) : Result<LoadedFile>(source.error());
    if (loaded && loaded->sound) {
        Result<Picture> waveform = DrawWaveform(*loaded->sound);
        if (waveform) {
            shownFacts_ = DescribedFacts(loaded->description);
            pictureShown_ = true;
            playback_->ShowSound(std::move(*loaded->sound), std::move(waveform).value());
            return true;
        }
        // A sound whose waveform cannot be drawn turns into a failed load here and falls through
        // to the refusal below, with the file's name added to the error.
        loaded = std::move(waveform).error().InFile((*source)->Name());
    }
    if (!loaded) {
        refusal_ = RefusalText(loaded.error());
        shownFacts_ = {};
        showStatus();
        return false;
    }
    shownFacts_ = DescribedFacts(loaded->description);
    pictureShown_ = true;
    // The facts are filled in before this call because playback receives them too.
    playback_->Show(std::move(loaded).value(), *source, shownFacts_);
    return true;
}

void MainWindow::onFramesCounted(int32_t frameCount, bool withSound) {
    shownFacts_.frameCount = frameCount;
    // Sound once found stays: a later count without sound does not take it back.
    shownFacts_.withSound = shownFacts_.withSound || withSound;
}

void MainWindow::onChannelShown(QSize size, int32_t frameCount, const QString& label) {
    shownFacts_.size = size;
    shownFacts_.frameCount = frameCount;
    shownFacts_.channel = label;
}

const Picture* MainWindow::shownPicture() const { return playback_->Shown(); }

void MainWindow::showStatus() {
    ViewFacts view;
    view.zoom = view_->Scale();
    playback_->AddSoundTimes(view);
    const QString text = StatusText(shownFacts_, playback_->Position(), view);
    // Inside an image, the path there comes first.
    const QString inner = disc_->PathInImage(browser_->FileName());
    if (show_->isVisible()) show_->update();
    // The separator stands only between two non-empty parts: "A" and "B" give "A · B", while "A"
    // alone stays "A".
    view_->SetStatus(inner.isEmpty() || text.isEmpty() ? inner + text : inner + QStringLiteral(" · ") + text);
}

}  // namespace tarnwick
