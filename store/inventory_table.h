#pragma once
// The inventory held in memory for the whole run, and the program-wide values
// beside it. Every screen reads and changes these in place.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A text field of fixed width: always exactly N bytes, cut or padded with
// spaces on every write, read back at full width.
template <std::size_t N>
struct FixedText {
  std::array<char, N> bytes{};  // all zero until first written

  // Copies the first min(size, N) bytes of text and pads the rest with spaces.
  void assign(std::string_view text) {
    std::size_t n = text.size() < N ? text.size() : N;
    for (std::size_t i = 0; i < n; ++i) bytes[i] = text[i];
    for (std::size_t i = n; i < N; ++i) bytes[i] = ' ';
  }
  FixedText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  // The whole field, padding included.
  std::string_view view() const { return std::string_view(bytes.data(), N); }
  std::string str() const { return std::string(bytes.data(), N); }
};

inline constexpr std::size_t partNumberWidth = 15;
inline constexpr std::size_t binWidth = 4;
inline constexpr std::size_t descriptionWidth = 31;
inline constexpr std::size_t priceWidth = 8;

struct InventoryRecord {
  FixedText<partNumberWidth> partNumber;
  FixedText<binWidth> bin;
  float have = 0;
  float want = 0;
  FixedText<descriptionWidth> description;
  FixedText<priceWidth> price;
};

inline constexpr int tableSlots = 702;
inline constexpr int tableCapacity = 701;  // items live in slots 1..itemCount

using InventoryTable = std::array<InventoryRecord, tableSlots>;

// The one set of program-wide values for the run.
struct ProgramState {
  InventoryTable table{};  // slot 0 is the header record
  std::int16_t itemCount = 0;
  std::int16_t previousCount = 0;
  std::string techName;
  std::string techNumber;
  std::string modeFlag;
};

extern ProgramState program;

// Puts the program-wide values back to the state of a fresh start (all zero),
// and with them what the run keeps about its data file (store/data_file_state.h).
void resetProgramState();

// How many items the table holds: itemCount, kept within 0 and the table's
// capacity, for what writes the items out.
int itemsInTable();

// Swaps the whole contents of two slots.
void exchangeSlots(int a, int b);
