#include "cli/batch_progress.h"

#include <cstdio>
#include <iostream>

namespace tarnwick::cli {

BatchProgress::BatchProgress(std::size_t total, bool live)
    : total_(total), live_(live), start_(std::chrono::steady_clock::now()), lastDrawn_(start_) {}

void BatchProgress::Add(const JobResult& result) {
    ++done_;
    switch (result.outcome) {
        case JobOutcome::Done: ++converted_; break;
        case JobOutcome::Skipped: ++notRecognised_; break;
        case JobOutcome::Failed: ++errors_; break;
    }
    if (!result.out.empty() || !result.err.empty()) {
        ClearLine();
        std::cout << result.out;
        // Standard output is flushed only ahead of standard error, which keeps the two in
        // order when they share a terminal or a file, without a write per line otherwise.
        if (!result.err.empty()) std::cout << std::flush;
        std::cerr << result.err;
    }
    DrawLine();
}

void BatchProgress::Error(const std::string& line) {
    ++errors_;
    ClearLine();
    std::cout << std::flush;
    std::cerr << line;
}

void BatchProgress::Finish(bool summary) {
    ClearLine();
    std::cout << std::flush;
    if (summary)
        std::cerr << converted_ << " converted, " << notRecognised_ << " not recognised, " << errors_
                  << (errors_ == 1 ? " error\n" : " errors\n");
}

void BatchProgress::ClearLine() {
    if (!lineShown_) return;
    std::cerr << "\r\033[K" << std::flush;
    lineShown_ = false;
}

void BatchProgress::DrawLine() {
    if (!live_) return;
    const auto now = std::chrono::steady_clock::now();
    // At most ten times a second, also when printed lines keep clearing it.
    if (now - lastDrawn_ < std::chrono::milliseconds(100)) return;
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    char line[96];
    std::snprintf(line, sizeof line, "\r%zu/%zu files, %.0f files/s\033[K", done_, total_,
                  seconds > 0 ? static_cast<double>(done_) / seconds : 0.0);
    std::cout << std::flush;
    std::cerr << line << std::flush;
    lineShown_ = true;
}

}  // namespace tarnwick::cli
