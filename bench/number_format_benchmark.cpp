// The number formats and conversions over a spread of values: what every
// quantity on a screen, a printed report or the data file goes through.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "terminal/entry_value.h"
#include "terminal/number_format.h"
#include "terminal/number_grammar.h"

namespace {

// Zero, a negative, fractions, values on both sides of 1e7, and the largest and smallest positive
// floats. The list is static, so it is built once and the timed loops pay only for reading it.
const std::vector<float>& sampleValues() {
  static const std::vector<float> values = {0.0f,        5.0f,       -3.0f,      2.5f,  0.5f,          0.05f,
                                            12.5f,       1234567.5f, 9999999.0f, 1e7f,  12345678.0f,   3.14159265f,
                                            2.0f / 3.0f, 1e-7f,      1.2e-7f,    1e-8f, 3.4028235e38f, 1.4e-45f};
  return values;
}

void singlePrecisionFormat(benchmark::State& state) {
  for (auto _ : state) {
    // DoNotOptimize keeps the compiler from dropping a conversion whose result is not used.
    for (float value : sampleValues()) benchmark::DoNotOptimize(singleText(value));
  }
  // One iteration converts the whole list, 18 values, so the rate shown is per number and not per
  // pass.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sampleValues().size()));
}
BENCHMARK(singlePrecisionFormat);

void fileNumberForm(benchmark::State& state) {
  for (auto _ : state) {
    for (float value : sampleValues()) benchmark::DoNotOptimize(fileNumberText(value));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sampleValues().size()));
}
BENCHMARK(fileNumberForm);

void integerFormat(benchmark::State& state) {
  for (auto _ : state) {
    // A step of 257 lands on both ends of the 16-bit range: -32768 + 255 * 257 = 32767. That makes
    // 256 values, the count used for the rate below; change the two together.
    for (int value = -32768; value <= 32767; value += 257) benchmark::DoNotOptimize(integerText(value));
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(integerFormat);

// Reading the file form back, as the load does for every quantity.
void fileNumberReading(benchmark::State& state) {
  std::vector<std::string> fields;
  // The texts are made before the timed loop, so only the reading is measured.
  for (float value : sampleValues()) fields.push_back(fileNumberText(value));
  for (auto _ : state) {
    for (const std::string& field : fields) benchmark::DoNotOptimize(readFileNumber(field));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(fileNumberReading);

void numberEntryConversion(benchmark::State& state) {
  // One entry of each kind: plain, with blanks inside, with an exponent, with an &H prefix, a
  // negative fraction, many digits, and letters only.
  const std::vector<std::string> lines = {"6", " 1 2 ", "2.5E1", "&H1F", "-32768.5", "1.0000001", "abc"};
  for (auto _ : state) {
    for (const std::string& line : lines) benchmark::DoNotOptimize(convertNumberEntry(line));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(numberEntryConversion);

}  // namespace
