/*
 * Queues copies and writes without touching the disk, then run() carries them out in the order
 * they were added, the same order plan() numbers.
 */
#include "tools/server/write_sequence.h"

#include "platform/system/files.h"

namespace hm {

void WriteSequence::copy(const std::string& root, const std::string& relative, const std::string& from) {
    writes_.push_back({root + "/" + relative, relative, from, {}});
}

void WriteSequence::write(const std::string& root, const std::string& relative, std::string content) {
    writes_.push_back({root + "/" + relative, relative, {}, std::move(content)});
}

std::string WriteSequence::plan() const {
    std::string out = "writes, in this order (each one atomic):\n";
    for (std::size_t i = 0; i < writes_.size(); ++i) out += "  " + std::to_string(i + 1) + ". " + writes_[i].label + "\n";
    return out;
}

void WriteSequence::run(const std::function<void(std::size_t, const TreeWrite&)>& beforeWrite) const {
    for (std::size_t i = 0; i < writes_.size(); ++i) {
        const TreeWrite& w = writes_[i];
        // Called before anything of this write is done: a throw at index 3 leaves writes 1 and 2
        // in place and the third not begun.
        if (beforeWrite) beforeWrite(i + 1, w);
        files::createDirectories(files::parentFolder(w.target));
        // The source path alone decides, so an entry with empty content still writes an empty
        // file.
        if (!w.fromFile.empty())
            files::copyFile(w.fromFile, w.target);
        else
            files::writeAtomic(w.target, w.content);
    }
}

}  // namespace hm
