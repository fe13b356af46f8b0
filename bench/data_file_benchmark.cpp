// Loading and saving a data file of 701 items, each beside its floor measured
// in the same run:
//  - load: the whole load, warm, against reading the same file's bytes into a
//    buffer (open, read in the reader's chunks, close);
//  - save, CPU: the whole safe save in memory (/dev/shm, where a flush waits
//    for no disk), so that its CPU time is the save's own, against the same
//    safe replacement writing the same bytes made beforehand, without the
//    number conversions, the building of the content and the reading back of
//    the file to see whether it changed;
//  - save on disk: the same in the machine's temporary folder, where every
//    save flushes to a real disk (its real time is mostly that wait);
//  - save of an unchanged table, which reads the file back and writes
//    nothing, against the load's floor: reading the same file's bytes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_table.h"
#include "store/data_file.h"
#include "store/inventory_table.h"
#include "store/record_reader.h"
#include "store/safe_replacement.h"

namespace {

// A folder in memory when the machine has one, else the temporary folder.
std::string memoryFolder() {
  return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
}

// Runs the benchmark body in a scratch directory (under parent, or the
// temporary folder) holding a 701-item RARE.001.
struct ScratchDataFile {
  std::string directory;
  std::string previous = std::filesystem::current_path().string();
  std::string bytes;

  explicit ScratchDataFile(const std::string& parent = "") {
    directory = makeScratchDirectory("bench", parent);
    fillFullTable();
    bytes = saveTableIn(directory);
    std::filesystem::current_path(directory);
  }
  ~ScratchDataFile() {
    std::filesystem::current_path(previous);
    removeScratchDirectory(directory);
  }
};

void setBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void load(benchmark::State& state) {
  ScratchDataFile scratch;
  for (auto _ : state) {
    resetProgramState();
    if (!loadDataFile() || program.itemCount != tableCapacity) {
      state.SkipWithError("the 701-item file did not load");
      break;
    }
  }
  setBytes(state, scratch.bytes.size());
}

// The floor of a load: the file's bytes copied into a buffer of the reader's
// chunk size, nothing parsed.
void loadFloor(benchmark::State& state) {
  ScratchDataFile scratch;
  auto buffer = std::make_unique_for_overwrite<char[]>(recordChunkSize);
  for (auto _ : state) {
    const int fd = open("RARE.001", O_RDONLY | O_CLOEXEC);
    std::size_t total = 0;
    for (ssize_t n; (n = read(fd, buffer.get(), recordChunkSize)) > 0;) total += static_cast<std::size_t>(n);
    close(fd);
    if (total != scratch.bytes.size()) {
      state.SkipWithError("short read");
      break;
    }
    benchmark::DoNotOptimize(buffer.get());
  }
  setBytes(state, scratch.bytes.size());
}

// The whole safe save of a changed table: the file read back and found to
// differ (in its last item, at the same size), new file, writes, flush,
// rename, directory flush.
void save(benchmark::State& state, const std::string& parent) {
  ScratchDataFile scratch(parent);
  fillFullTable();
  float& lastHave = program.table[tableCapacity].have;
  for (auto _ : state) {
    lastHave = lastHave == 1 ? 2 : 1;
    if (!saveDataFile()) {
      state.SkipWithError("the changed table was not written");
      break;
    }
  }
  setBytes(state, scratch.bytes.size());
}

// The save of a table that the file holds already: read back, nothing written.
void saveUnchanged(benchmark::State& state) {
  ScratchDataFile scratch;
  fillFullTable();
  for (auto _ : state) {
    if (saveDataFile()) {
      state.SkipWithError("the unchanged table was written");
      break;
    }
  }
  setBytes(state, scratch.bytes.size());
}

// The floor of a save: the same safe replacement, the backup kept, with the
// same bytes, made once beforehand.
void saveFloor(benchmark::State& state, const std::string& parent) {
  ScratchDataFile scratch(parent);
  for (auto _ : state) {
    if (replaceFileKeepingBackup("RARE.001", scratch.bytes, ".bak").error != 0) {
      state.SkipWithError("the replacement failed");
      break;
    }
  }
  setBytes(state, scratch.bytes.size());
}

const int registered = [] {
  using benchmark::kMicrosecond;
  benchmark::RegisterBenchmark("load 701 items", load)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("load floor: read the file's bytes", loadFloor)->Unit(kMicrosecond);
  const std::string memory = memoryFolder();
  benchmark::RegisterBenchmark("save 701 items in memory (CPU, no disk wait)", save, memory)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("save floor in memory: the same bytes, no conversions", saveFloor, memory)
      ->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("save 701 items on disk", save, std::string())->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("save floor on disk: the same bytes, no conversions", saveFloor, std::string())
      ->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("save 701 items unchanged: read back, nothing written (floor: the load's)",
                               saveUnchanged)
      ->Unit(kMicrosecond);
  return 0;
}();

}  // namespace
