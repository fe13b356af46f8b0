// Any bytes as the data file: the load either fills the table or fails with
// a message, and what it loaded survives a save and a second load unchanged.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "store/data_file.h"
#include "store/inventory_table.h"
#include "terminal/run_ending.h"

namespace {

// Each input is tried in one private directory, in memory when the machine
// has /dev/shm, since each save flushes to disk. The fuzzer's own directory
// is the current one again between inputs, so its relative paths still work.
struct InScratchDirectory {
  int home = open(".", O_RDONLY | O_DIRECTORY);

  InScratchDirectory() {
    static const std::string directory = makeDirectory();
    if (home < 0 || chdir(directory.c_str()) != 0) std::abort();
  }
  ~InScratchDirectory() {
    if (fchdir(home) != 0) std::abort();
    close(home);
  }

  static std::string makeDirectory() {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/binwise-data-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    static std::string made;
    made = pattern;
    // Whatever the saves left there (the data file, its backup, ...) goes with it.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return pattern;
  }
};

void writeDataFile(const std::uint8_t* data, std::size_t size) {
  std::ofstream out("RARE.001", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  FUZZ_CHECK(out.good());
}

// The text fields and counts of the whole table, for comparing two loads.
struct LoadedTexts {
  int itemCount = 0;
  std::string techName, techNumber, fields;
};

LoadedTexts loadedTexts() {
  LoadedTexts texts{program.itemCount, program.techName, program.techNumber, {}};
  for (int slot = 1; slot <= program.itemCount; ++slot) {
    const InventoryRecord& record = program.table[slot];
    texts.fields += record.partNumber.str() + record.bin.str() + record.description.str() + record.price.str();
  }
  return texts;
}

// The texts as a save followed by a load gives them back.
LoadedTexts asSaved(LoadedTexts texts) {
  for (std::string* text : {&texts.techName, &texts.techNumber, &texts.fields}) {
    for (char& c : *text) {
      if (c == '"') c = '\'';
      if (c == '\0') c = ' ';
    }
  }
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const InScratchDirectory inScratch;
  writeDataFile(data, size);

  resetProgramState();
  try {
    FUZZ_CHECK(loadDataFile());
  } catch (const RunFailure& failure) {
    FUZZ_CHECK(!failure.message.empty());
    return 0;
  }
  FUZZ_CHECK(program.itemCount >= 0 && program.itemCount <= tableCapacity);
  FUZZ_CHECK(program.previousCount == program.itemCount);
  FUZZ_CHECK(program.techName.size() == partNumberWidth);
  FUZZ_CHECK(program.techNumber.size() == binWidth);

  // A file the program wrote must read back field for field. The save puts
  // an apostrophe for a double quote, and the zero bytes of an empty file's
  // name and number come back as spaces.
  const LoadedTexts loaded = asSaved(loadedTexts());
  saveDataFile();
  resetProgramState();
  FUZZ_CHECK(loadDataFile());
  const LoadedTexts reloaded = loadedTexts();
  FUZZ_CHECK(loaded.itemCount == reloaded.itemCount);
  FUZZ_CHECK(loaded.techName == reloaded.techName);
  FUZZ_CHECK(loaded.techNumber == reloaded.techNumber);
  FUZZ_CHECK(loaded.fields == reloaded.fields);
  return 0;
}
