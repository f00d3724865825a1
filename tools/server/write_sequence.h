// The writes of a publish or a pack, in the order that keeps the tree consistent for a phone that
// reads it at any moment: each write is atomic (a temporary file, then a rename), and a file is
// only named by a list, and a list only by the version list, once it is in place.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hm {

struct TreeWrite {
    std::string target;    // the file on this machine
    std::string label;     // the file relative to the tree's root, for the plan
    std::string fromFile;  // copy this file, or write `content` when empty
    std::string content;
};

class WriteSequence {
public:
    void copy(const std::string& root, const std::string& relative, const std::string& from);
    void write(const std::string& root, const std::string& relative, std::string content);
    const std::vector<TreeWrite>& writes() const { return writes_; }
    std::string plan() const;

    // Runs the writes in order; `beforeWrite` (1-based index) lets tests stop a publish between
    // two writes. Throws files::FileError on a failed write, leaving the earlier ones in place.
    void run(const std::function<void(std::size_t, const TreeWrite&)>& beforeWrite = {}) const;

private:
    std::vector<TreeWrite> writes_;
};

}  // namespace hm
