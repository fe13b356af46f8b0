#pragma once
// The parts of a zip file, such as a workbook, read with minizip.

#include <filesystem>
#include <map>
#include <string>

// Each entry of the zip file at path by its name, its contents unpacked;
// empty when the file is no zip file minizip can read whole.
std::map<std::string, std::string> zipEntries(const std::filesystem::path& path);
