// The update check: the local file list, the signed server list, the downloads into
// temp/, and copying the verified files into the program directory afterwards.
#pragma once

#include "core/net/fetcher.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

class RunHost;
struct Settings;

// Notification codes.
inline constexpr std::uint32_t kNotifyFileDiffers = 0x02000001;  // check only: value = size
inline constexpr std::uint32_t kNotifyFileUpdating = 0x02000004; // value = number of the file
inline constexpr std::uint32_t kNotifyChecking = 0x04000000;
inline constexpr std::uint32_t kNotifyFinished = 0x0F000000; // value = result

// Results.
inline constexpr std::uint32_t kUpdateOk = 0;               // files (if any) are in temp/
inline constexpr std::uint32_t kUpdateRestart = 0x0E000000; // ...and the program file changed
inline constexpr std::uint32_t kUpdateNoList = 0x0D000001;  // list or signature unreadable
inline constexpr std::uint32_t kUpdateBadSignature = 0x0D000002;
inline constexpr std::uint32_t kUpdateBadList = 0x0D000003; // malformed, or an unsafe path
inline constexpr std::uint32_t kUpdateDownloadFailed = 0x0D000004;
inline constexpr std::uint32_t kUpdateFileMismatch = 0x0D000005; // size or SHA-256 differs
inline constexpr std::uint32_t kUpdateWriteFailed = 0x0D000006;
inline constexpr std::uint32_t kUpdateCancelled = 0x0D000007;
inline constexpr std::uint32_t kUpdateNoLocalList = 0x0D000008; // temp/flist.txt not written
// A link in the program directory: through it an update could change what lies outside.
inline constexpr std::uint32_t kUpdateLinkFound = 0x0D000009;

struct UpdateNotice {
    std::uint32_t code = 0;
    std::int64_t value = 0;
    std::string text;
};
using UpdateNotifyFn = std::function<void(const UpdateNotice&)>;

// The name of a result code for people and the command line.
std::string UpdateResultName(std::uint32_t result);

struct TUpdateJob {
    std::string ProgramDir;  // with a trailing "/"
    std::string ProgramName; // the running program file's name (in ProgramDir)
    std::string ListUrl;     // full address of plist.txt
    std::string PublicKeyHex;
    std::string CaFile;
    bool CheckOnly = false; // compare and report, download nothing
    int ReadTimeoutMs = 10000;
};

// The name without its extension ("sorvex.exe" -> "sorvex", "sorvex" -> "sorvex").
std::string ProgramBaseName(const std::string& programName);

// False when this program must not replace its own files: a packaged build (the package
// manager owns them) or a program directory it cannot write.
bool UpdatesAllowed(const std::string& programDir);

// The first steps of a check: removes leftovers of the previous one and returns the full
// address of the server list, "" when no address is configured (then nothing is requested).
std::string PrepareUpdate(const std::string& programDir, const std::string& programName,
                          const Settings& settings);

// Writes temp/flist.txt: the program file as base.temp and base.update, every other file
// below the program directory except the database, with MD5 digests. False when the folder
// or the program file cannot be read or the list cannot be written.
bool WriteLocalFileList(const std::string& programDir, const std::string& programName);

// The whole check, on the updater's thread: sends kNotifyChecking, per file
// kNotifyFileUpdating (kNotifyFileDiffers when only checking) and at the end
// kNotifyFinished with the result, which it also returns. cancel, when set, ends the check
// between two files.
std::uint32_t RunUpdateCheck(const TUpdateJob& job, RunHost& host, const UpdateNotifyFn& notify,
                             const std::atomic<bool>* cancel = nullptr);

// Copies the files in temp/ into the program directory (each through a new file that is
// renamed into place) and removes temp/. Returns the paths (below temp/) of the files that
// were not put in place. While the program directory holds a link, nothing is copied or
// removed, and the links are returned.
std::vector<std::string> ApplyUpdateFiles(const std::string& programDir,
                                          const std::string& programName);

// What a finished check leads to: applies the files for kUpdateOk and kUpdateRestart and,
// when the new program file differs from the running one, returns the restart question.
// notApplied, when given, receives the files that could not be put in place.
std::optional<std::string> UpdateFinished(std::uint32_t result, const std::string& programDir,
                                          const std::string& programName,
                                          std::vector<std::string>* notApplied = nullptr);

// Puts base.update in place of the program file (one rename; on Windows the running file
// first moves aside as base.temp) and makes it executable. False, changing nothing, when
// base.update is no plain file (a link).
bool SwapInUpdate(const std::string& programDir, const std::string& programName);

} // namespace sorvex
