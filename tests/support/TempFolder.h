#pragma once

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quorvals::test {

// A fresh folder, removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvals-XXXXXX").string();
        FPath = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(*this / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return readFile(*this / name); }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(*this / name); }

    // Files of the given names; their content does not matter to the engine.
    void touch(const std::vector<std::string>& names) const {
        for (const std::string& name : names)
            write(name, "BM");
    }

    // The names in the order the folder lists them, which is the order start-up enters them.
    std::vector<std::string> listingOrder() const {
        std::vector<std::string> names;
        DIR* directory = ::opendir(FPath.c_str());
        while (const dirent* entry = ::readdir(directory))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        ::closedir(directory);
        return names;
    }

private:
    std::string FPath;
};

} // namespace quorvals::test
