// What the fuzz targets share: a private scratch folder for the files a
// reader takes by path, and the writing of one input into such a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The scratch folder (made once, mode 0700); its path with a final '/'.
const std::string &fuzz_scratch_dir();
// Writes the bytes as the whole content of the named file of the scratch
// folder; the file's path.
std::string fuzz_write_file(const char *name, const std::uint8_t *data, std::size_t size);
