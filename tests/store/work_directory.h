/*
 * Runs each test in its own directory under the system's temporary one, starting from real
 * file-system calls and reset program state, and undoes this afterwards. The helpers take names
 * relative to that directory and use the standard library, not fileSystem, so failures a test
 * injects there do not reach them. fillExample sets in memory the list that exampleFile holds as
 * bytes, so a test can compare the two.
 */
#pragma once
// A fresh empty directory made current for each test, and small file helpers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "store/data_file.h"
#include "store/file_system.h"
#include "store/inventory_table.h"

class InWorkDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    // mkdtemp overwrites the six X's in place, so the string must be writable and afterwards holds
    // the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "binwise-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
    fileSystem = realFileSystem();
    resetProgramState();
  }
  void TearDown() override {
    fileSystem = realFileSystem();
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    // Removing entries needs write and search rights on the directory, which a test may have taken
    // away. Errors go to ignored, so cleaning up does not throw.
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(directory_, ignored);
  }
  std::filesystem::path directory_;

 private:
  std::filesystem::path previous_;
};

inline void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as "", the same as an empty one.
inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in the current directory.
inline std::set<std::string> directoryNames() {
  std::set<std::string> names;
  // Subdirectories and symbolic links are listed too, under their own names.
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

// The example file: technician "A TECHNICIAN", number "17", two items.
inline constexpr std::string_view exampleFile =
    "\"A TECHNICIAN   \",\"17  \",2,1,\"no                             \",\"no      \"\r\n"
    "\"AB-1234        \",\"A12 \",5,10,\"DRUM UNIT                      \",\"12.50   \"\r\n"
    "\"XY-9           \",\"B3  \",0,2.5,\"FUSER LAMP                     \",\"7       \"\r\n";

// Fills the program with the example file's technician and items.
inline void fillExample() {
  program.techName = "A TECHNICIAN";
  program.techNumber = "17";
  program.itemCount = 2;
  // Items start at slot 1, so itemCount 2 means slots 1 and 2.
  InventoryRecord& a = program.table[1];
  a.partNumber = "AB-1234";
  a.bin = "A12";
  a.have = 5;
  a.want = 10;
  a.description = "DRUM UNIT";
  a.price = "12.50";
  InventoryRecord& b = program.table[2];
  b.partNumber = "XY-9";
  b.bin = "B3";
  b.have = 0;
  b.want = 2.5f;
  b.description = "FUSER LAMP";
  b.price = "7";
}
