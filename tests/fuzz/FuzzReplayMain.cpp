// Replays every file of a fixture folder (or of several folders and files)
// through a fuzz target's entry point, so that each seed and each crash
// once found stays handled in the ordinary test run. A crash or a
// sanitizer report fails the test.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <fixture folder or file>...\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> places(argv + 1, argv + argc);
    // Read through a volatile pointer: the compiler takes a weak function's
    // address for never null.
    int (*volatile initialize)(int*, char***) = LLVMFuzzerInitialize;
    if (initialize)
        initialize(&argc, &argv);
    // Folders are read whole, those below them too, in name order.
    std::vector<std::filesystem::path> files;
    for (const std::string& place : places) {
        if (std::filesystem::is_regular_file(place)) {
            files.emplace_back(place);
            continue;
        }
        std::vector<std::filesystem::path> found;
        if (std::filesystem::is_directory(place)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(place))
                if (entry.is_regular_file())
                    found.push_back(entry.path());
        }
        if (found.empty()) {
            std::fprintf(stderr, "no fixtures in %s\n", place.c_str());
            return 1;
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu fixtures replayed\n", files.size());
    return 0;
}
