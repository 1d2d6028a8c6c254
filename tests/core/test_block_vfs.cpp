// The file system that reads database files many pages at a time, driven through SQLite's
// file calls directly: what a read gives after writes into a block already read, and what
// the file holds after a sync.
#include "core/store/block_vfs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace sorvex {
namespace {

using test::TempDir;

constexpr int kPage = 4096;

// One file opened as a database file through a file system of ours, closed at the end.
class VfsFile {
public:
    VfsFile(const char* vfsName, const std::string& path)
        : vfs_(sqlite3_vfs_find(vfsName)), name_(path + std::string(2, '\0')) {
        if (vfs_ == nullptr) throw std::runtime_error("no file system");
        memory_ = std::make_unique<std::max_align_t[]>(
            static_cast<size_t>(vfs_->szOsFile) / sizeof(std::max_align_t) + 1);
        file_ = reinterpret_cast<sqlite3_file*>(memory_.get());
        int out = 0;
        const int flags = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (vfs_->xOpen(vfs_, name_.c_str(), file_, flags, &out) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    ~VfsFile() {
        if (file_->pMethods != nullptr) file_->pMethods->xClose(file_);
    }
    VfsFile(const VfsFile&) = delete;
    VfsFile& operator=(const VfsFile&) = delete;

    int Write(int page, char fill) {
        const std::string bytes(kPage, fill);
        return file_->pMethods->xWrite(file_, bytes.data(), kPage, sqlite3_int64{page} * kPage);
    }
    // The page's first byte when the whole page holds it, else '?'; '!' on an error.
    char Read(int page) {
        std::string bytes(kPage, '\0');
        if (file_->pMethods->xRead(file_, bytes.data(), kPage, sqlite3_int64{page} * kPage) !=
            SQLITE_OK)
            return '!';
        return bytes == std::string(kPage, bytes[0]) ? bytes[0] : '?';
    }
    int Sync() { return file_->pMethods->xSync(file_, SQLITE_SYNC_NORMAL); }

private:
    sqlite3_vfs* vfs_;
    std::string name_;
    std::unique_ptr<std::max_align_t[]> memory_;
    sqlite3_file* file_ = nullptr;
};

// Each page's first byte as the file on the disk holds it.
std::string PagesOnDisk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string pages;
    for (size_t at = 0; at < bytes.size(); at += kPage)
        pages += bytes[at];
    return pages;
}

TEST(BlockVfs, ReadsSeeEveryWriteAndTheSyncedFileHoldsThem) {
    const char* vfs = WalkVfs();
    ASSERT_NE(vfs, nullptr);
    TempDir dir;
    const std::string path = dir.file("pages.db");
    VfsFile file(vfs, path);
    std::string expected;
    // 40 pages one after the other.
    for (int page = 0; page < 40; ++page) {
        const char fill = static_cast<char>('A' + page % 26);
        ASSERT_EQ(file.Write(page, fill), SQLITE_OK);
        expected += fill;
    }
    // A page near the end, then pages read in blocks.
    EXPECT_EQ(file.Read(38), expected[38]);
    for (int page = 0; page < 40; ++page)
        ASSERT_EQ(file.Read(page), expected[page]) << page;
    // Writes into the block just read, and one outside it, each read back.
    for (int page : {36, 37, 20}) {
        ASSERT_EQ(file.Write(page, 'z'), SQLITE_OK);
        expected[static_cast<size_t>(page)] = 'z';
    }
    for (int page : {35, 36, 37, 38, 20, 21})
        EXPECT_EQ(file.Read(page), expected[page]) << page;
    // Past the end of the file: a short read.
    EXPECT_EQ(file.Read(45), '!');
    ASSERT_EQ(file.Sync(), SQLITE_OK);
    EXPECT_EQ(PagesOnDisk(path), expected);
}

} // namespace
} // namespace sorvex
