// Loading and saving a data file of 701 items, in a directory of its own on
// the machine's temporary folder (a real disk: the save flushes to it).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bench/bench_table.h"
#include "store/data_file.h"
#include "store/inventory_table.h"

namespace {

// Runs the benchmark body in a scratch directory holding a 701-item RARE.001.
struct ScratchDataFile {
  std::string directory = makeScratchDirectory("bench");
  std::string previous = std::filesystem::current_path().string();

  ScratchDataFile() {
    fillFullTable();
    std::ofstream(directory + "/RARE.001", std::ios::binary) << dataFileBytesOfTable();
    std::filesystem::current_path(directory);
  }
  ~ScratchDataFile() {
    std::filesystem::current_path(previous);
    removeScratchDirectory(directory);
  }
};

void loadFullDataFile(benchmark::State& state) {
  ScratchDataFile scratch;
  for (auto _ : state) {
    resetProgramState();
    if (!loadDataFile() || program.itemCount != tableCapacity) {
      state.SkipWithError("the 701-item file did not load");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size("RARE.001")));
}
BENCHMARK(loadFullDataFile)->Unit(benchmark::kMicrosecond);

// The whole safe save: new file, writes, flush to disk, rename, directory flush.
void saveFullDataFile(benchmark::State& state) {
  ScratchDataFile scratch;
  fillFullTable();
  for (auto _ : state) saveDataFile();
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size("RARE.001")));
}
BENCHMARK(saveFullDataFile)->Unit(benchmark::kMicrosecond);

}  // namespace
