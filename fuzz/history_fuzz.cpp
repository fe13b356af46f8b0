// Any bytes as the history, read a line at a time as --history reads it:
// each line read in turn, numbered as the bytes hold it; a line read as a
// change or a mark is its six fields joined by tabs again, never one cut
// short or longer than the limit; and the mark found ahead of each change is
// the first mark after it, as a look at every line read finds it.

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "store/file_system.h"
#include "store/history.h"

namespace {

// The bytes the reads are given, whatever descriptor they name.
std::string_view file;

ssize_t readFile(int, void* buffer, size_t size, off_t offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) > file.size()) return 0;
  const std::size_t n = std::min(size, file.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, file.data() + offset, n);
  return static_cast<ssize_t>(n);
}

bool isMark(EntryForm form) { return form == EntryForm::saved || form == EntryForm::notSaved; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  file = std::string_view(reinterpret_cast<const char*>(data), size);
  fileSystem.pread = readFile;
  const off_t end = static_cast<off_t>(size);
  HistoryReader reader = historyReader(0, end);
  MarkAhead ahead{.reader = historyReader(0, end)};

  std::vector<HistoryEntry> entries;
  std::size_t start = 0;
  for (HistoryEntry entry; readHistoryEntry(reader, entry);) {
    FUZZ_CHECK(entry.line == static_cast<int>(entries.size()) + 1);
    FUZZ_CHECK(start < size);
    const std::size_t lineEnd = file.find('\n', start);
    std::string_view line =
        file.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
    if (entry.form != EntryForm::damaged) {
      FUZZ_CHECK(lineEnd != std::string_view::npos);
      FUZZ_CHECK(line.size() <= historyLineLimit);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      const std::string word(entry.form == EntryForm::saved      ? "saved"
                             : entry.form == EntryForm::notSaved ? "not-saved"
                                                                 : historyWord(entry.kind));
      FUZZ_CHECK(entry.when + "\t" + word + "\t" + entry.partNumber + "\t" + entry.bin + "\t" + entry.oldValue + "\t" +
                     entry.newValue ==
                 line);
    }
    start = lineEnd == std::string_view::npos ? size : lineEnd + 1;
    entries.push_back(entry);
  }
  FUZZ_CHECK(start == size);

  for (const HistoryEntry& entry : entries) {
    if (entry.form != EntryForm::change) continue;
    auto mark = std::find_if(entries.begin() + entry.line, entries.end(),
                             [](const HistoryEntry& later) { return isMark(later.form); });
    const bool found = findMarkAfter(ahead, entry.line);
    FUZZ_CHECK(found == (mark != entries.end()));
    if (found) {
      FUZZ_CHECK(ahead.markLine == mark->line);
      FUZZ_CHECK(ahead.mark == mark->form);
      FUZZ_CHECK(ahead.note == mark->newValue);
    }
  }
  return 0;
}
