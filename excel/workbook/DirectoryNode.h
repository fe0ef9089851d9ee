#pragma once
// A node of the directory tree: a storage's children in ascending entry
// index.
#include <cstdint>
#include <memory>
#include <vector>

namespace YExcel {

class DirectoryNode {
public:
    DirectoryNode* parent = nullptr;
    std::uint32_t index = 0;
    std::vector<std::unique_ptr<DirectoryNode>> children;
};

} // namespace YExcel
