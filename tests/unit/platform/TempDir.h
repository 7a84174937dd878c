// A scratch directory for one test, removed with its contents afterwards.
#ifndef KELP_TESTS_PLATFORM_TEMPDIR_H
#define KELP_TESTS_PLATFORM_TEMPDIR_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace scheme::testing {

// Creates a uniquely named directory for a test and deletes it with its contents on destruction,
// while the free functions write and read whole files as raw bytes.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelp-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer.
        char* made = mkdtemp(pattern.data());
        // An empty path marks failure and keeps the destructor from removing anything.
        path_ = made ? made : "";
    }
    ~TempDir()
    {
        // With an error_code, remove_all reports filesystem errors without throwing out of the
        // destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void writeFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool fileExistsOnDisk(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace scheme::testing

#endif
