// A number saved and loaded again: its text in the data file (or in an
// export), read back as the nearest float, written again. Seven digits tell
// floats apart only where floats lie closer together than seven-digit steps,
// so the text of a value given with more digits may read back as a
// neighbouring float that has a text of its own. What holds for every float:
// the value read back after the first save is kept by every later one, its
// text is the same from the second save on, and an import reads every text
// as the data file's load does.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "terminal/entry_value.h"
#include "terminal/number_format.h"
#include "terminal/number_grammar.h"

namespace {

float floatOf(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint32_t bitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

constexpr std::uint32_t largestFinite = 0x7F7FFFFF;  // FLT_MAX; the negatives add the sign bit
constexpr std::uint32_t signBit = 0x80000000;

// The positive floats whose first text reads back as a float of another text.
// Each text is a power of ten, the text of a few floats just above it; below
// it floats lie farther apart than seven-digit steps, so the float nearest the
// power lies below it, a step lower in the seventh digit.
const struct {
  float first;  // the lowest of them
  int floats;   // in a row
  const char* text;
  const char* readBackText;
} movingTexts[] = {
    {1.00000008e-38f, 4, "1E-38", "9.999999E-39"},  // reads back as 9.99999935E-39
    {1.00000006e+28f, 4, "1E+28", "9.999999E+27"},  // reads back as 9.99999944E+27
};

// A run of floats to visit: count of them from bits on, step apart.
struct Visits {
  std::uint32_t bits;
  std::uint32_t step;
  std::uint32_t count;
};

// A text can read back as a float of another text only where floats lie at
// least as far apart as seven-digit steps (10^(k-6) from 10^k to 10^(k+1)),
// which is at the start of a binade below a power of ten, or around a power
// of ten, where the steps below are ten times finer; in the rest the float
// nearest a text lies within half a step of it. Those stretches are visited
// whole, with a margin that holds every float whose text lies in them (a
// float's text lies within half a step of it, at most 9 floats away where
// they are denser); the rest every stride-th float, or every one with a
// stride of 1. Positive floats; the sign bit is added for the negatives.
std::vector<Visits> visitsOfOneSign(std::uint32_t stride) {
  constexpr std::int64_t margin = 64;
  std::vector<std::pair<std::int64_t, std::int64_t>> whole;  // first and last bits
  const auto addWhole = [&](std::int64_t first, std::int64_t last) {
    whole.emplace_back(std::max<std::int64_t>(0, first - margin), std::min<std::int64_t>(largestFinite, last + margin));
  };
  for (int k = -45; k <= 38; ++k) {
    const std::uint32_t power = bitsOf(static_cast<float>(std::pow(10.0L, k)));
    addWhole(power, power);
  }
  for (std::uint32_t binade = 0; binade <= 254; ++binade) {
    // Floats 2^(binade-150) apart (the subnormals as binade 1); seven-digit
    // steps no larger than that below 10^(floor(log10 of it) + 7).
    const long double step = std::ldexp(1.0L, static_cast<int>(std::max(binade, 1u)) - 150);
    const long double below = std::pow(10.0L, std::floor(std::log10(step)) + 7);
    const std::uint32_t first = binade << 23;
    const std::uint32_t last = first + ((1u << 23) - 1);
    if (floatOf(first) >= below) continue;
    addWhole(first, floatOf(last) < below ? last : bitsOf(static_cast<float>(below)));
  }
  std::sort(whole.begin(), whole.end());

  std::vector<Visits> visits;
  const auto add = [&](std::int64_t first, std::int64_t last, std::uint32_t step) {
    // In pieces, so that threads can share them out.
    constexpr std::int64_t piece = 1 << 16;
    for (std::int64_t at = first; at <= last; at += piece * step) {
      const std::int64_t count = std::min(piece, (last - at) / step + 1);
      visits.push_back({static_cast<std::uint32_t>(at), step, static_cast<std::uint32_t>(count)});
    }
  };
  std::int64_t next = 0;  // the first float not yet visited
  for (const auto& [first, last] : whole) {
    if (last < next) continue;
    if (first > next) add(next, first - 1, stride);
    add(std::max(first, next), last, 1);
    next = last + 1;
  }
  add(next, largestFinite, stride);
  return visits;
}

// What one thread found.
struct Findings {
  std::vector<std::string> faults;    // what did not hold, one line each
  std::vector<std::uint32_t> moving;  // floats whose text reads back as another text
};

void visit(std::uint32_t bits, Findings& found) {
  const float value = floatOf(bits);
  const std::string first = fileNumberText(value);
  const SingleValue loaded = readFileNumber(first);
  const NumberEntry imported = convertNumberEntry(first);
  if (loaded.overflow || imported.refusal != EntryRefusal::none || bitsOf(imported.value) != bitsOf(loaded.value)) {
    found.faults.push_back(first + ": the load and the import read it differently, or not at all");
    return;
  }
  if (bitsOf(loaded.value) == bits) return;
  const std::string second = fileNumberText(loaded.value);
  if (second == first) return;
  found.moving.push_back(bits);
  const SingleValue again = readFileNumber(second);
  if (bitsOf(again.value) != bitsOf(loaded.value) || fileNumberText(again.value) != second) {
    found.faults.push_back(first + " -> " + second + ": the second text does not read back as itself");
  }
}

Findings visitAll(const std::vector<Visits>& visits) {
  Findings all;
  std::mutex merging;
  std::atomic<std::size_t> nextPiece = 0;
  const auto work = [&] {
    Findings found;
    for (std::size_t piece; (piece = nextPiece++) < visits.size();) {
      const Visits& v = visits[piece];
      for (std::uint32_t i = 0; i < v.count; ++i) visit(v.bits + i * v.step, found);
    }
    const std::lock_guard<std::mutex> lock(merging);
    all.faults.insert(all.faults.end(), found.faults.begin(), found.faults.end());
    all.moving.insert(all.moving.end(), found.moving.begin(), found.moving.end());
  };
  std::vector<std::thread> threads(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  for (std::thread& thread : threads) thread = std::thread(work);
  for (std::thread& thread : threads) thread.join();
  std::sort(all.moving.begin(), all.moving.end());
  return all;
}

TEST(SavedNumber, TextIsTheSameFromTheSecondSaveOnForEveryFloat) {
  std::vector<std::uint32_t> expected;
  for (const auto& m : movingTexts) {
    EXPECT_EQ(fileNumberText(m.first), m.text);
    EXPECT_EQ(fileNumberText(readFileNumber(m.text).value), m.readBackText);
    for (int i = 0; i < m.floats; ++i) {
      expected.push_back(bitsOf(m.first) + static_cast<std::uint32_t>(i));
      expected.push_back((bitsOf(m.first) + static_cast<std::uint32_t>(i)) | signBit);
    }
  }
  std::sort(expected.begin(), expected.end());

  // Every float takes minutes; BINWISE_EVERY_FLOAT=1 asks for them.
  const char* every = std::getenv("BINWISE_EVERY_FLOAT");
  const std::uint32_t stride = every != nullptr && std::strcmp(every, "1") == 0 ? 1 : 1009;
  std::vector<Visits> visits = visitsOfOneSign(stride);
  const std::size_t positive = visits.size();
  for (std::size_t i = 0; i < positive; ++i) {
    visits.push_back(visits[i]);
    visits.back().bits |= signBit;
  }
  const Findings found = visitAll(visits);

  EXPECT_EQ(found.faults.size(), 0u) << "the first: " << (found.faults.empty() ? "" : found.faults.front());
  std::vector<std::string> moving;
  for (const std::uint32_t bits : found.moving) moving.push_back(fileNumberText(floatOf(bits)));
  EXPECT_EQ(found.moving, expected) << "texts that moved: " << ::testing::PrintToString(moving);
}

}  // namespace
