// Opening a disc image and listing its root on a full-size image: 650 MB, sparse, whose
// root folder of 100 entries (four chained blocks) points at files spread over the disc.
// Opening reads the label and listing reads the root's blocks; no file data is touched.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include "disc/disc_image.h"
#include "disc/opera_builder.h"
#include "support/temp_dir.h"

namespace {

using tarnwick::testing::OperaNode;

constexpr uint32_t kFullBlocks = 650u * 1024 * 1024 / 2048;

std::string MakeFullImage(const tarnwick::testing::TempDir& dir) {
    std::vector<OperaNode> root;
    for (int i = 0; i < 100; ++i) root.push_back(OperaNode::File("file" + std::to_string(i), {}, "stre"));
    tarnwick::testing::OperaImage image = tarnwick::testing::BuildOperaImage(root, {1, 25});
    // Each file 3 MB, spread over the whole disc; the label counts every block.
    for (int i = 0; i < 100; ++i) {
        const std::size_t at = image.records.at("file" + std::to_string(i));
        tarnwick::testing::PutBe32(image.bytes, at + tarnwick::testing::kRecordByteCount, 3 << 20);
        tarnwick::testing::PutBe32(image.bytes, at + tarnwick::testing::kRecordBlockCount, (3 << 20) / 2048);
        tarnwick::testing::PutBe32(image.bytes, at + tarnwick::testing::kRecordAvatars, 64 + static_cast<uint32_t>(i) * 3200);
    }
    tarnwick::testing::PutBe32(image.bytes, 0x50, kFullBlocks);
    const std::string path = dir.Write("Full.iso", image.bytes);
    if (::truncate(path.c_str(), off_t{kFullBlocks} * 2048) != 0) return {};
    return path;
}

void BM_OpenAndListRoot(benchmark::State& state) {
    tarnwick::testing::TempDir dir;
    const std::string path = MakeFullImage(dir);
    for (auto _ : state) {
        auto image = tarnwick::DiscImage::Open(path);
        if (!image) {
            state.SkipWithError(image.error().Message().c_str());
            return;
        }
        auto listing = (*image)->List("/");
        if (!listing || listing->entries.size() != 100) {
            state.SkipWithError("the root did not list");
            return;
        }
        benchmark::DoNotOptimize(listing->entries.data());
    }
}
BENCHMARK(BM_OpenAndListRoot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
