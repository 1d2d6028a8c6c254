/*
 * Carries out an update in steps that must come in order. PrepareUpdate clears leftovers and gives
 * the list address. RunUpdateCheck records local MD5 digests in temp/flist.txt, fetches and
 * verifies the signed list, and downloads each differing file into temp/. UpdateFinished then
 * copies temp/ into the program directory through ApplyUpdateFiles and decides whether to ask for
 * a restart, and SwapInUpdate renames base.update over the program file. The program file travels
 * under the name base.update in the local list and in temp/, so the running file is not
 * overwritten. RunUpdateCheck and ApplyUpdateFiles write nothing while the program directory holds
 * a link.
 */
#include "core/update/updater.h"

#include "core/net/browser_cookies.h"
#include "core/platform/program_dir.h"
#include "core/platform/settings.h"
#include "core/store/rank_store.h"
#include "core/support/gbk.h"
#include "core/support/log.h"
#include "core/support/md5.h"
#include "core/support/product.h"
#include "core/support/run_host.h"
#include "core/support/text.h"
#include "core/update/file_utils.h"
#include "core/update/update_list.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace sorvex {
namespace fs = std::filesystem;

namespace {

// msg.txt is written by hand: UTF-8 (a byte-order mark dropped) where it reads as UTF-8,
// else the Chinese system's own GBK.
std::string MessageFileText(std::string_view bytes) {
    // The mark is cut first, so neither the UTF-8 test nor the returned text sees it; GBK
    // conversion runs only when the rest fails IsUtf8.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
    if (IsUtf8(bytes)) return std::string(bytes);
    return GbkToUtf8(bytes);
}

// The trailing "/" lets it be joined directly to a relative path and later cut off again with
// substr(temp.size()).
constexpr const char* kTempFolder = "temp/";

// 30 s plus a second per 16 KiB, within int.
int DownloadLimitMs(std::uint64_t size) {
    // The division comes first, so bytes short of a full 16 KiB add nothing. Example: 1 MiB gives
    // 1048576 / 16384 = 64 and 30000 + 64000 = 94000 ms. The clamp keeps a huge size from
    // overflowing the int.
    const std::uint64_t ms = 30000 + size / 16384 * 1000;
    return static_cast<int>(std::min<std::uint64_t>(ms, 0x7FFFFFFF));
}
constexpr const char* kLocalList = "flist.txt";

// Gives "" when the file cannot be opened, the same as for an empty file.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes a downloaded file below temp/, making its folders there; a link on the way is
// refused.
bool WriteDownloaded(const std::string& temp, const std::string& relative, std::string_view bytes,
                     bool executable) {
    // Only the folder part before the last "/" is created, with temp as its base; a name without
    // "/" is written straight into temp/.
    const auto slash = relative.rfind('/');
    if (slash != std::string::npos && !MakeFoldersBelow(temp, relative.substr(0, slash)))
        return false;
    return WriteOwnFile(temp + relative, bytes, executable ? 0755 : 0644);
}

bool IsPlainFile(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link to a regular file gives false, and so does
    // a missing file (an error).
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// Nothing is written while the program directory holds a link.
bool LinksRefused(const std::string& programDir, std::vector<std::string>* links = nullptr) {
    // The found paths are joined to programDir in the warning; only the first is logged, and all
    // are handed back when links is given.
    auto found = FindLinks(programDir);
    if (found.empty()) return false;
    LogWarn("update refused: " + programDir + found.front() +
            " is a link; an update writes nothing while the program directory holds one");
    if (links != nullptr) *links = std::move(found);
    return true;
}

// Every byte outside the unreserved set is %-escaped; "/" separates folders.
std::string EscapePath(std::string_view path) {
    // Each byte is escaped on its own with upper-case digits, high nibble first. A space (0x20)
    // becomes "%20", and every byte of a multi-byte name becomes its own %XX.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            escaped.push_back(static_cast<char>(c));
        } else {
            escaped.push_back('%');
            escaped.push_back(kDigits[c >> 4]);
            escaped.push_back(kDigits[c & 15]);
        }
    }
    return escaped;
}

// Maps each key of [Files] to its digest in upper case, to match the list's upper-case Md5. A
// missing or unreadable file gives an empty map, so every listed file then counts as changed.
std::map<std::string, std::string> ReadLocalList(const std::string& path) {
    std::map<std::string, std::string> digests;
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (ini.LoadFile(path.c_str()) < 0) return digests;
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys("Files", keys);
    for (const auto& key : keys) {
        digests[key.pItem] = UpperAscii(ini.GetValue("Files", key.pItem, ""));
    }
    return digests;
}

// Ok, restart and cancelled are not logged as failures. Every result sends exactly one
// kNotifyFinished notice, carrying the code and its name, and is returned unchanged, so callers
// can write return Finish(...).
std::uint32_t Finish(const UpdateNotifyFn& notify, std::uint32_t result) {
    if (result != kUpdateOk && result != kUpdateRestart && result != kUpdateCancelled) {
        LogWarn("update check failed: " + UpdateResultName(result));
    }
    notify({kNotifyFinished, static_cast<std::int64_t>(result), UpdateResultName(result)});
    return result;
}

} // namespace

std::string UpdateResultName(std::uint32_t result) {
    switch (result) {
    case kUpdateOk:
        return "updated";
    case kUpdateRestart:
        return "restart";
    case kUpdateNoList:
        return "no-list";
    case kUpdateBadSignature:
        return "bad-signature";
    case kUpdateBadList:
        return "bad-list";
    case kUpdateDownloadFailed:
        return "download-failed";
    case kUpdateFileMismatch:
        return "file-mismatch";
    case kUpdateWriteFailed:
        return "write-failed";
    case kUpdateCancelled:
        return "cancelled";
    case kUpdateNoLocalList:
        return "no-local-list";
    case kUpdateLinkFound:
        return "link-in-program-dir";
    default:
        return "unknown";
    }
}

std::string ProgramBaseName(const std::string& programName) {
    // Only the last extension goes: "a.b.exe" gives "a.b". A name whose only dot is its first
    // character keeps its whole name rather than becoming empty.
    const auto dot = programName.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return programName;
    return programName.substr(0, dot);
}

// The packaged check comes first, so it refuses updates even on Windows. Elsewhere access asks
// only whether the directory itself is writable, not the files in it.
bool UpdatesAllowed(const std::string& programDir) {
#ifdef SORVEX_PACKAGED
    (void)programDir;
    return false;
#elif defined(_WIN32)
    (void)programDir;
    return true;
#else
    return access(programDir.c_str(), W_OK) == 0;
#endif
}

std::string PrepareUpdate(const std::string& programDir, const std::string& programName,
                          const Settings& settings) {
    const std::string base = ProgramBaseName(programName);
    // Removes the new program file and the old one moved aside, both left by an earlier update.
    DeleteFileIfExists(programDir + base + ".update");
    DeleteFileIfExists(programDir + base + ".temp");
    std::string listBase = settings.UpdateListUrl;
    const std::string patchIni = programDir + "AutoPatch.ini";
    if (fs::exists(patchIni)) {
        CSimpleIniA ini;
        ini.SetUnicode(true);
        if (ini.LoadFile(patchIni.c_str()) >= 0) {
            // A PlistUrl key overrides the configured address, which is used when the key is
            // missing. A key whose value trims to nothing gives "", so no list is requested.
            listBase = Trim(ini.GetValue("Update", "PlistUrl", listBase.c_str()));
        }
    }
    DeleteFileIfExists(programDir + "autopatch.log");
    DeleteFileIfExists(programDir + kLocalList);
    if (listBase.empty()) return {};
    // plist.txt is appended directly, so the base must end in its own "/". The whole address, path
    // included, is lower-cased.
    return LowerAscii(listBase + "plist.txt");
}

bool WriteLocalFileList(const std::string& programDir, const std::string& programName) {
    const std::string temp = programDir + kTempFolder;
    if (!MakeFoldersBelow(programDir, kTempFolder)) return false;
    const std::string base = ProgramBaseName(programName);
    const auto programDigest = MD5File(programDir + programName);
    if (!programDigest) return false;

    CSimpleIniA ini;
    ini.SetUnicode(true);
    // The running file's digest is recorded under base.temp before the walk.
    ini.SetValue("Files", (base + ".temp").c_str(), MD5Hex(*programDigest).c_str());
    std::vector<std::string> files;
    ListFilesRecursive(programDir, files);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->empty()) continue;
        // Every listed file loses its read-only mark here, even when nothing is downloaded later.
        ClearReadOnly(*it);
        // Each full path starts with programDir, so cutting its length leaves the path that the
        // list names.
        std::string relative = it->substr(programDir.size());
        // The database is never compared, so a list entry for it always counts as changed.
        if (relative == RankStore::kFileName) continue;
        // This is the same key that RunUpdateCheck looks up for a list entry naming the program.
        if (relative == programName) relative = base + ".update";
        const auto digest = MD5File(*it);
        if (!digest) break; // the entries written so far stay
        ini.SetValue("Files", relative.c_str(), MD5Hex(*digest).c_str());
    }
    return ini.SaveFile((temp + kLocalList).c_str()) >= 0;
}

std::uint32_t RunUpdateCheck(const TUpdateJob& job, RunHost& host, const UpdateNotifyFn& notify,
                             const std::atomic<bool>* cancel) {
    // This runs before temp/ is deleted, so a link is never followed even by the deletion.
    if (LinksRefused(job.ProgramDir)) return Finish(notify, kUpdateLinkFound);
    // Each check starts from an empty working folder, so that nothing a failed check left
    // behind is ever copied by a later one.
    DeleteTree(job.ProgramDir + kTempFolder, true);
    if (!WriteLocalFileList(job.ProgramDir, job.ProgramName))
        return Finish(notify, kUpdateNoLocalList);
    notify({kNotifyChecking, 0, {}});

    NoBrowserCookies noCookies;
    FetcherOptions options;
    options.caFile = job.CaFile;
    Fetcher fetcher(host, noCookies, options);
    const auto listText = fetcher.FetchBytes(job.ListUrl, job.ReadTimeoutMs);
    // The signature lives at the list address plus ".sig"; both must arrive before anything is
    // checked.
    const auto signature = fetcher.FetchBytes(job.ListUrl + ".sig", job.ReadTimeoutMs);
    if (!listText || !signature) return Finish(notify, kUpdateNoList);
    // The exact bytes received are verified before parsing, so an unverified list is never read.
    if (!VerifyUpdateSignature(*listText, *signature, job.PublicKeyHex)) {
        return Finish(notify, kUpdateBadSignature);
    }
    const auto list = ParseUpdateList(*listText);
    if (!list) return Finish(notify, kUpdateBadList);

    const std::string temp = job.ProgramDir + kTempFolder;
    const auto local = ReadLocalList(temp + kLocalList);
    const std::string base = ProgramBaseName(job.ProgramName);
    // Keeps the address up to and including its last "/", and files are fetched relative to it.
    // Without a "/", npos + 1 wraps to 0 and the base is empty.
    const std::string fileBase = job.ListUrl.substr(0, job.ListUrl.rfind('/') + 1);
    bool programChanged = false;
    int number = 0;
    for (const auto& entry : list->Files) {
        // Cancelling is seen only here, so a running download completes; files already written
        // stay in temp/ until the next check clears it.
        if (cancel != nullptr && cancel->load()) return Finish(notify, kUpdateCancelled);
        const bool isProgram = entry.Path == job.ProgramName;
        const std::string key = isProgram ? base + ".update" : entry.Path;
        const auto known = local.find(key);
        // An entry is skipped only when its key is in the local list with an equal digest. The
        // comparison is exact, so a lower-case list digest never matches.
        if (known != local.end() && known->second == entry.Md5) continue;
        // Counts only the changed files, from 1; the number goes out with kNotifyFileUpdating.
        ++number;
        if (job.CheckOnly) {
            notify({kNotifyFileDiffers, static_cast<std::int64_t>(entry.Size), entry.Path});
            // A differing program file still yields kUpdateRestart, even though nothing is
            // downloaded.
            programChanged = programChanged || isProgram;
            continue;
        }
        notify({kNotifyFileUpdating, number, entry.Path});
        // A release file may be far larger than a page: the list's size lifts the cap, and the
        // whole download may take 30 s plus a second per 16 KiB (the idle limit still holds).
        const auto bytes = fetcher.FetchBytes(
            fileBase + EscapePath(entry.Path), job.ReadTimeoutMs,
            static_cast<std::size_t>(std::max<std::uint64_t>(entry.Size, kMaxBodyBytes)),
            DownloadLimitMs(entry.Size));
        if (!bytes) return Finish(notify, kUpdateDownloadFailed);
        // Size and SHA-256 from the signed list decide; the MD5 only chooses which files to fetch.
        if (bytes->size() != entry.Size || Sha256Hex(*bytes) != entry.Sha256) {
            return Finish(notify, kUpdateFileMismatch);
        }
        // The program file is saved under base.update and made executable, whatever the list says.
        if (!WriteDownloaded(temp, key, *bytes, entry.Executable || isProgram)) {
            return Finish(notify, kUpdateWriteFailed);
        }
        programChanged = programChanged || isProgram;
    }
    return Finish(notify, programChanged ? kUpdateRestart : kUpdateOk);
}

std::vector<std::string> ApplyUpdateFiles(const std::string& programDir,
                                          const std::string& programName) {
    std::vector<std::string> notApplied;
    // The found links come back as the unapplied paths, and temp/ is left in place.
    if (LinksRefused(programDir, &notApplied)) return notApplied;
    ClearReadOnly(programDir + kLocalList);
    const std::string temp = programDir + kTempFolder;
    // base.temp is the running file's name in flist.txt; neither it nor flist.txt is copied.
    const std::string skipped = ProgramBaseName(programName) + ".temp";
    std::vector<std::string> files;
    ListFilesRecursive(temp, files);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        ClearReadOnly(*it);
        const std::string relative = it->substr(temp.size());
        if (relative == kLocalList || relative == skipped) continue;
        const std::string target = programDir + relative;
        // Each file is copied next to its target first, so a failed copy leaves the old file
        // untouched.
        const std::string fresh = target + ".sorvex-new";
        std::error_code ec;
        const auto slash = relative.rfind('/');
        if (slash != std::string::npos && !MakeFoldersBelow(programDir, relative.substr(0, slash))) {
            // The walk ends here: this file and every one not yet walked stay out.
            for (auto rest = it; rest != files.rend(); ++rest) {
                const std::string left = rest->substr(temp.size());
                if (left != kLocalList && left != skipped) notApplied.push_back(left);
            }
            break;
        }
        // A copy that fails is passed over; the old file then stays whole. The rename
        // replaces whatever is at the target's name (a link itself), never writing through it.
        if (!CopyFileNoLinks(*it, fresh)) {
            // Removes a partial new file, but leaves a folder that happens to have that name.
            if (!fs::is_directory(fs::symlink_status(fresh, ec))) fs::remove(fresh, ec);
            notApplied.push_back(relative);
            continue;
        }
        // A read-only target would stop the rename.
        ClearReadOnly(target);
        fs::rename(fresh, target, ec);
        if (ec) {
            // Only the new copy is removed; the old file at the target stays.
            fs::remove(fresh, ec);
            notApplied.push_back(relative);
        }
    }
    // temp/ is removed even when some files failed; those are in the returned list.
    DeleteTree(temp, true);
    return notApplied;
}

std::optional<std::string> UpdateFinished(std::uint32_t result, const std::string& programDir,
                                          const std::string& programName,
                                          std::vector<std::string>* notApplied) {
    // Other results apply nothing; whatever is in temp/ is cleared at the next check's start.
    if (result != kUpdateOk && result != kUpdateRestart) return std::nullopt;
    auto left = ApplyUpdateFiles(programDir, programName);
    if (notApplied != nullptr) *notApplied = std::move(left);
    if (result != kUpdateRestart) return std::nullopt;
    const std::string update = programDir + ProgramBaseName(programName) + ".update";
    // After ApplyUpdateFiles, base.update sits in the program directory itself.
    if (!IsPlainFile(update)) return std::nullopt;
    const auto fresh = MD5File(update);
    const auto running = MD5File(programDir + programName);
    // The question is skipped only when both digests are read and equal; if either file cannot be
    // read, it is asked.
    if (fresh && running && *fresh == *running) return std::nullopt;
    if (!fs::exists(programDir + "msg.txt")) return RestartMessage();
    // A hand-written msg.txt replaces the built-in restart text.
    return MessageFileText(ReadFileBytes(programDir + "msg.txt"));
}

bool SwapInUpdate(const std::string& programDir, const std::string& programName) {
    const std::string update = programDir + ProgramBaseName(programName) + ".update";
    const std::string program = programDir + programName;
    // A link would be made executable at its target, and run as the program.
    if (!IsPlainFile(update)) return false;
    std::error_code ec;
    // Its error is not acted on; the rename below sets ec again.
    fs::permissions(update, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
#ifdef _WIN32
    // A running program file cannot be replaced there, but it can be renamed: it moves
    // aside as base.temp, which the next start's check deletes.
    const std::string aside = programDir + ProgramBaseName(programName) + ".temp";
    DeleteFileIfExists(aside);
    // Renaming the running file aside is what frees its name on Windows; if that fails, nothing
    // has moved.
    fs::rename(program, aside, ec);
    if (ec) return false;
#endif
    // On POSIX this one rename replaces the program file's name directly.
    fs::rename(update, program, ec);
    return !ec;
}

} // namespace sorvex
