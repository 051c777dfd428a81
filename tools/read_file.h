// read_file.h: whole-file reading for the tools.
//
//   std::string bytes;
//   std::string error = read_file("pyramid.in", bytes);  // "" on success
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tools {

// Reads the whole file into `bytes`; returns "" or why it could not.
inline std::string read_file(const std::string& path, std::string& bytes) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return "is a directory, not a file";
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return std::string("cannot open: ") + std::strerror(errno);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::string("cannot read: ") + std::strerror(errno);
    bytes = buffer.str();
    return "";
}

}  // namespace tools
