// The Windows side of the platform layer, run for real: built with MinGW and run under
// Wine by scripts/test-windows. Plain checks, no test framework: the program must stay a
// small static executable. Exit code 0 when every check held.
#include "core/platform/autostart.h"
#include "core/platform/file_lock.h"
#include "core/platform/program_dir.h"
#include "core/platform/single_instance.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace sorvex;

namespace {

// Counts failed checks; main turns the count into the exit code.
int failures = 0;

void Check(bool ok, const char* what, const std::string& detail = std::string()) {
    // The ok mark carries two spaces so both marks are four characters wide and the check names
    // line up.
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what, detail.empty() ? "" : ": ",
                detail.c_str());
    if (!ok) ++failures;
}

std::string Show(const std::optional<std::string>& value) {
    return value ? "\"" + *value + "\"" : std::string("(nothing)");
}

std::wstring Wide(const std::string& text) {
    // With length -1 the count includes the terminating null. The string is sized for it and the
    // null is popped afterwards.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
    wide.pop_back();
    return wide;
}

// Reads a string value straight from the registry, past the backend.
std::optional<std::wstring> RawValue(HKEY root, const wchar_t* key, const wchar_t* name) {
    wchar_t buffer[2048];
    DWORD bytes = sizeof buffer;
    // RRF_RT_REG_SZ accepts only string values, so a missing value, another type or a value longer
    // than the buffer gives nullopt. bytes holds the buffer size in bytes, not characters.
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(buffer);
}

bool KeyExists(HKEY root, const wchar_t* key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

// Two SingleInstance objects with one name in one process: the first owns the mutex and the second
// sees it taken. Once both leave the scope, the name is free for a third.
void NamedMutex() {
    // A GUID of this run only, so an earlier crashed run cannot interfere.
    const std::string guid =
        "{6C1F0B7E-0000-4000-8000-" + std::to_string(GetCurrentProcessId()) + "}";
    {
        const SingleInstance first(guid);
        Check(first.Owned() && !first.AnotherRunning(), "first copy owns the mutex");
        const SingleInstance second(guid);
        Check(second.AnotherRunning() && !second.Owned(),
              "second copy finds it (ERROR_ALREADY_EXISTS)");
    }
    const SingleInstance again(guid);
    Check(again.Owned(), "after the first copy ends, the next one owns it");
}

void FileLocks(const std::string& dir) {
    const std::string path = dir + "backends.lock";
    {
        std::optional<FileLock> first = FileLock::TryLock(path);
        Check(first.has_value(), "file lock taken");
        FileLockFailure held;
        // The second attempt uses the same path while first is still held. It must fail and report
        // the lock as held elsewhere.
        Check(!FileLock::TryLock(path, &held).has_value(), "second lock on the same file refused");
        Check(held.HeldElsewhere, "a lock taken by another holder says so");
    }
    Check(FileLock::TryLock(path).has_value(), "lock free again once released");
    FileLockFailure unmade;
    // A lock file in a folder that does not exist must fail with a reason rather than as a held
    // lock.
    Check(!FileLock::TryLock(dir + "no such folder\\x.lock", &unmade).has_value(),
          "a lock file that cannot be made gives no lock");
    Check(!unmade.HeldElsewhere && unmade.Reason.find("no such folder") != std::string::npos,
          "a lock file that cannot be made is no held lock, and the reason names it",
          unmade.Reason);
}

void ProgramDirectory() {
    const std::string file = ProgramFilePath();
    const std::string dir = ProgramDir();
    Check(dir.size() > 1 && dir.back() == '\\', "program dir ends in a backslash", dir);
    Check(file.rfind(dir, 0) == 0 && file.size() > dir.size(), "program file lies in it", file);
    Check(file.find("windows_backends") != std::string::npos, "program file is this program", file);
    // SORVEX_DIR replaces the program directory and gains a trailing backslash. Setting it to
    // empty afterwards removes it again for the later checks.
    _putenv_s("SORVEX_DIR", "C:\\data\\sorvex");
    Check(ProgramDir() == "C:\\data\\sorvex\\", "SORVEX_DIR wins", ProgramDir());
    Check(ProgramFilePath() == file, "SORVEX_DIR leaves the program file alone");
    _putenv_s("SORVEX_DIR", "");
}

void RunEntry() {
    const wchar_t* runKey = L"SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Run";
    const std::string program = "C:\\Program Files\\Sorvex 排名\\Sorvex.exe";
    // These checks need a machine with no Sorvex value under the Run key of HKEY_LOCAL_MACHINE.
    Check(!ReadRunEntry().has_value(), "no run entry at first", Show(ReadRunEntry()));
    Check(!ReadAutoStartState(program), "missing entry unticks");
    Check(!DeleteRunEntry().has_value(), "deleting a missing entry reports nothing");

    const std::optional<std::string> error = WriteRunEntry(program);
    Check(!error.has_value(), "run entry written", Show(error));
    const std::optional<std::wstring> raw = RawValue(HKEY_LOCAL_MACHINE, runKey, L"Sorvex");
    Check(raw == Wide("\"" + program + "\" -autorun"), "stored as \"path\" -autorun");
    Check(ReadRunEntry() == "\"" + program + "\" -autorun", "read back", Show(ReadRunEntry()));
    // The stored path matches regardless of letter case, but a different path does not match.
    Check(ReadAutoStartState("c:\\program files\\SORVEX 排名\\sorvex.EXE"),
          "other letter case still counts");
    Check(!ReadAutoStartState("C:\\Other\\Sorvex.exe"), "another program does not");

    Check(!DeleteRunEntry().has_value(), "run entry deleted");
    Check(!RawValue(HKEY_LOCAL_MACHINE, runKey, L"Sorvex").has_value(), "value gone");
    Check(!ReadAutoStartState(program), "deleted entry unticks");
}

void StartHidden() {
    const wchar_t* key = L"Software\\Kelvo\\Sorvex\\StartHidden";
    // Writing false deletes the StartHidden key rather than storing 0, and it succeeds when the
    // key is already missing.
    Check(!WriteStartHidden(false).has_value(), "removing a missing key reports nothing");
    Check(!WriteStartHidden(true).has_value(), "start-hidden written");
    Check(RawValue(HKEY_CURRENT_USER, key, L"StartHidden") == std::wstring(L"1"),
          "StartHidden = \"1\" under the current user");
    Check(ReadStartHidden() == "1", "read back", Show(ReadStartHidden()));
    Check(!WriteStartHidden(false).has_value(), "start-hidden removed");
    // Removing drops the whole StartHidden key but leaves its parent key in place.
    Check(!KeyExists(HKEY_CURRENT_USER, key), "the whole key is gone");
    Check(KeyExists(HKEY_CURRENT_USER, L"Software\\Kelvo\\Sorvex"), "its parent stays");
    Check(!WriteStartHidden(true).has_value() && ReadStartHidden() == "1", "ticked again");
    Check(!WriteStartHidden(false).has_value(), "and removed again");
}

} // namespace

int main() {
    char temp[MAX_PATH];
    // GetTempPathA returns a path ending in a backslash, so FileLocks can append file names
    // directly.
    GetTempPathA(MAX_PATH, temp);
    NamedMutex();
    FileLocks(temp);
    ProgramDirectory();
    RunEntry();
    StartHidden();
    std::printf("%d failure(s)\n", failures);
    // Returns 0 when every check held and 1 otherwise.
    return failures == 0 ? 0 : 1;
}
