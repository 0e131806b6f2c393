// Scratch files for tests, removed when the test ends.
#pragma once

#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const;
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path root_;
};

std::string read_file(const std::string& path);

// Bytes read from a descriptor until end of input.
std::string drain(int fd);
