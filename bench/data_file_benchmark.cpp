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
//  - a change kept: keepChange for the 701-item table after one quantity
//    changed, which brings the rescue file up to date through the safe
//    replacement (encoding the record that changed) and appends the
//    change's line to the history, against a plain write of the same bytes
//    to a new file, flushed, renamed over the old one and the directory
//    flushed, and a plain append of the same line, flushed: on the disk of
//    the directory the benchmark is started in (the flushes are the point),
//    and in memory for its CPU time alone;
//  - the history's part of it alone: the line appended and flushed as a
//    change of a run appends it (the file opened and checked, its last line
//    read), against the plain append;
//  - save of an unchanged table, which reads the file back and writes
//    nothing, against the load's floor: reading the same file's bytes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "store/change.h"
#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/history.h"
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
// rename, directory flush; every record encoded, as by a run's first write.
void save(benchmark::State& state, const std::string& parent) {
  ScratchDataFile scratch(parent);
  fillFullTable();
  float& lastHave = program.table[tableCapacity].have;
  for (auto _ : state) {
    lastHave = lastHave == 1 ? 2 : 1;
    forgetWrittenLines();
    if (!saveDataFile()) {
      state.SkipWithError("the changed table was not written");
      break;
    }
  }
  setBytes(state, scratch.bytes.size());
}

// The save of a table that the file holds already: read back, nothing
// written; every record encoded, as by a run that changed nothing before it
// quit.
void saveUnchanged(benchmark::State& state) {
  ScratchDataFile scratch;
  fillFullTable();
  for (auto _ : state) {
    forgetWrittenLines();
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

// The change every benchmark of a kept change makes: a quantity on hand.
Change quantityChanged() {
  return {.kind = ChangeKind::quantityOnHand,
          .partNumber = program.table[1].partNumber.str(),
          .bin = program.table[1].bin.str(),
          .oldValue = "1",
          .newValue = "2"};
}

// The rescue file kept up to date after a change, as every change of a run
// does: the run holds the lock, so the file is RARE.001.save, replaced, and
// the history beside it is appended to.
struct KeptRescueFile {
  ScratchDataFile scratch;
  float have = 0;

  explicit KeptRescueFile(const std::string& parent) : scratch(parent) {
    lockDataFile("RARE.001");
    fillFullTable();
    keepChange(quantityChanged());  // the rescue file and the history made
  }
  ~KeptRescueFile() { unlockDataFile(); }

  // One quantity changed, and kept.
  void keepOneChange() {
    program.table[1].have = ++have;
    keepChange(quantityChanged());
  }
};

// The floor of a history line kept: the same line appended by plain calls
// to a file, flushed.
bool appendPlainly(const std::string& line) {
  const int fd = open("floor.history", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  return fd >= 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && fdatasync(fd) == 0 &&
         close(fd) == 0;
}

// The floor of a change kept: the same bytes written by plain calls to a new
// file, flushed, renamed over the old one, the directory flushed.
bool writePlainly(const std::string& bytes) {
  const int fd = open("floor.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                       fsync(fd) == 0 && close(fd) == 0 && rename("floor.tmp", "floor") == 0;
  const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return written && directory >= 0 && fsync(directory) == 0 && close(directory) == 0;
}

void keepInMemory(benchmark::State& state, const std::string& parent) {
  KeptRescueFile kept(parent);
  for (auto _ : state) kept.keepOneChange();
  setBytes(state, kept.scratch.bytes.size());
}

void keepFloorInMemory(benchmark::State& state, const std::string& parent) {
  ScratchDataFile scratch(parent);
  fillFullTable();
  const std::string bytes = dataFileContent();
  const std::string line = historyLine(quantityChanged());
  for (auto _ : state) {
    if (!writePlainly(bytes) || !appendPlainly(line)) {
      state.SkipWithError("the plain write failed");
      break;
    }
  }
  setBytes(state, bytes.size());
}

// The middle of a set of times.
double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times.empty() ? 0 : times[times.size() / 2];
}

// On a disk the flushes wait for the device, whose pace comes and goes: the
// change and its floor in turn, each timed on its own, so that both meet
// the same moments. The time shown is the change's; beside it the medians
// of both in microseconds, wall and CPU, and the ratio of the wall times.
void inTurnWithFloor(benchmark::State& state, const std::function<bool()>& measured,
                     const std::function<bool()>& floor) {
  using Clock = std::chrono::steady_clock;
  auto cpuNow = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  };
  std::vector<double> keepWall, keepCpu, floorWall, floorCpu;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const double cpuStart = cpuNow();
    const bool done = measured();
    const Clock::time_point kept_at = Clock::now();
    const double cpuKept = cpuNow();
    if (!done || !floor()) {
      state.SkipWithError("a write failed");
      break;
    }
    keepWall.push_back(std::chrono::duration<double>(kept_at - start).count());
    keepCpu.push_back(cpuKept - cpuStart);
    floorWall.push_back(std::chrono::duration<double>(Clock::now() - kept_at).count());
    floorCpu.push_back(cpuNow() - cpuKept);
    state.SetIterationTime(keepWall.back());
  }
  state.counters["us"] = median(keepWall) * 1e6;
  state.counters["cpu_us"] = median(keepCpu) * 1e6;
  state.counters["floor_us"] = median(floorWall) * 1e6;
  state.counters["floor_cpu_us"] = median(floorCpu) * 1e6;
  state.counters["x_floor"] = median(keepWall) / median(floorWall);
}

// The whole change kept, against the plain write of the rescue file's bytes
// and the plain append of the history's line.
void keepOnDisk(benchmark::State& state, const std::string& parent) {
  KeptRescueFile kept(parent);
  const std::string bytes = dataFileContent();
  const std::string line = historyLine(quantityChanged());
  inTurnWithFloor(
      state,
      [&] {
        kept.keepOneChange();
        return true;
      },
      [&] { return writePlainly(bytes) && appendPlainly(line); });
}

// The history's line alone, as a change of a run writes it, against the
// plain append.
void historyOnDisk(benchmark::State& state, const std::string& parent) {
  KeptRescueFile kept(parent);
  const std::string line = historyLine(quantityChanged());
  inTurnWithFloor(
      state,
      [] {
        recordChange(quantityChanged());
        return writeUnsavedChanges().empty();
      },
      [&] { return appendPlainly(line); });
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
  const std::string here = std::filesystem::current_path().string();
  benchmark::RegisterBenchmark("change kept, 701 items, on the disk of the current directory, beside its floor",
                               keepOnDisk, here)
      ->UseManualTime()
      ->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("the history's line of a change, on the disk of the current directory, beside its floor",
                               historyOnDisk, here)
      ->UseManualTime()
      ->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("change kept, 701 items, in memory (CPU, no disk wait)", keepInMemory, memory)
      ->Unit(kMicrosecond);
  benchmark::RegisterBenchmark(
      "change kept floor in memory: write, flush, rename, flush the directory; append a line, flush", keepFloorInMemory,
      memory)
      ->Unit(kMicrosecond);
  return 0;
}();

}  // namespace
