#pragma once
// What a batch command tells while it works: each file's lines, a progress line on a
// terminal, and the closing counts.

#include <chrono>
#include <cstddef>
#include <string>

#include "cli/job_runner.h"

namespace tarnwick::cli {

class BatchProgress {
public:
    // `live`: standard error is a terminal, so a progress line is kept at its bottom.
    BatchProgress(std::size_t total, bool live);

    // Prints the file's lines and counts it.
    void Add(const JobResult& result);
    // An error that is not about one file's conversion (a folder that cannot be read).
    void Error(const std::string& line);
    // Clears the progress line; with `summary` prints the counts on standard error.
    void Finish(bool summary);

    std::size_t errors() const { return errors_; }

private:
    void ClearLine();
    void DrawLine();

    std::size_t total_;
    bool live_;
    std::size_t done_ = 0, converted_ = 0, notRecognised_ = 0, errors_ = 0;
    bool lineShown_ = false;
    std::chrono::steady_clock::time_point start_, lastDrawn_;
};

}  // namespace tarnwick::cli
