#pragma once
// The pages that show an export in a web browser opened from the disk: index.html at the
// top and one page per folder, plain HTML and CSS, nothing loaded from outside the folder.

#include <string>
#include <vector>

#include "core/error.h"
#include "service/export_run.h"

namespace tarnwick {

// A page for every folder of `rows` (and each folder above one) under `folder`: its
// pictures, animations, films and sounds shown as a browser plays them, each with its
// line from `info` and its sizes, links to the folders above and below, and at the top
// the facts of `sources`.
Status WriteExportPages(const std::string& folder, const std::vector<ExportSourceFacts>& sources,
                        const std::vector<ExportedFile>& rows);

}  // namespace tarnwick
