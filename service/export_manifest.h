#pragma once
// The record of an export: manifest.json and manifest.csv at the top of its folder, one
// row per file of the source. No times are in it, so that the same export gives the same
// manifest; `--resume` reads the rows back from the CSV file.

#include <map>
#include <string>
#include <vector>

#include "core/error.h"
#include "service/export_run.h"

namespace tarnwick {

// The manifest as JSON: the sources' facts, then the rows.
std::string ManifestJson(const std::vector<ExportSourceFacts>& sources, const std::vector<ExportedFile>& rows);
// The same rows as CSV, a header line first, then a row for each track of a disc image;
// outputs joined by '|'.
std::string ManifestCsv(const std::vector<ExportSourceFacts>& sources, const std::vector<ExportedFile>& rows);
// The rows of a CSV file ManifestCsv wrote, by place; none when it cannot be read.
std::map<std::string, ExportedFile> ReadManifestCsv(const std::string& path);

// "0a1b2c3d".
std::string Crc32Hex(uint32_t crc);

}  // namespace tarnwick
