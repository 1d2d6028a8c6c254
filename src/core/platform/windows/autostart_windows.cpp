// Windows side of the run entry and the start-hidden value: the local machine's Run key
// and a key under the current user's software branch.
#include "core/platform/autostart.h"

#include <windows.h>

#include <string>

namespace sorvex {
namespace {

// The run entry lives in the local machine's Run key, so writing or deleting it can be refused for
// an account without the rights; the system's message for that refusal is what the public
// functions below return.
constexpr const wchar_t* RunKeyPath = L"SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Run";
// The start-hidden flag has a key of its own under the current user, so clearing it can delete the
// whole key instead of one value (see WriteStartHidden).
constexpr const wchar_t* StartHiddenKeyPath = L"Software\\Kelvo\\Sorvex\\StartHidden";
constexpr const wchar_t* StartHiddenValue = L"StartHidden";

// Converts UTF-8 to UTF-16 in two passes: the first call only measures the length in wide
// characters, the second fills a string of exactly that size. Empty text returns at once, so the
// measuring call is never asked about zero characters.
std::wstring Wide(std::string_view text) {
    if (text.empty()) return std::wstring();
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The reverse of Wide, with the same two passes: measure in bytes, then fill.
std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

// The registry's own message for an error code.
std::string ErrorText(LONG code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer itself, which is why it is released with LocalFree below.
    // The trailing line break and spaces of the message are trimmed so it fits on one line. With
    // no text for the code, the result is "registry error " and the number.
    const DWORD len = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = len > 0 && buffer != nullptr ? std::wstring(buffer, len) : std::wstring();
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) return "registry error " + std::to_string(code);
    return Narrow(text);
}

// Owns one open registry key and closes it when it leaves scope, so every early return in the
// functions below releases the key. out() hands its address to the open and create calls.
class Key {
public:
    ~Key() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Opens the key path, creating any missing part, with only the right to set values, and stores
// value as REG_SZ. The size counts the terminating null: "1" is two wide characters, so 4 bytes.
// Gives the error text, or nothing on success.
std::optional<std::string> WriteString(HKEY root, const wchar_t* path, const wchar_t* name,
                                       const std::wstring& value) {
    Key key;
    LONG rc =
        RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.out(), nullptr);
    if (rc != ERROR_SUCCESS) return ErrorText(rc);
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    rc = RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        bytes);
    if (rc != ERROR_SUCCESS) return ErrorText(rc);
    return std::nullopt;
}

// Gives nothing when the key or value is missing or the value is not a string type. The first
// query only learns the type and size in bytes.
std::optional<std::string> ReadString(HKEY root, const wchar_t* path, const wchar_t* name) {
    Key key;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // One wide character more than reported, so a value stored without its own terminator still
    // fits. A stored "1" with its null reports 4 bytes, giving a buffer of 3 characters (6 bytes).
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Cut to the bytes actually returned, then every trailing null (the stored terminator and the
    // spare character) is dropped.
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    return Narrow(value);
}

// A key or value that is not there: the delete paths treat it as already done, not as an error.
bool Missing(LONG rc) {
    return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND;
}

} // namespace

// The stored command in UTF-8, or nothing when there is no entry.
std::optional<std::string> ReadRunEntry() {
    return ReadString(HKEY_LOCAL_MACHINE, RunKeyPath, Wide(RunEntryName).c_str());
}

// Overwrites any value already stored under the entry name with the command RunEntryCommand builds
// for programPath.
std::optional<std::string> WriteRunEntry(const std::string& programPath) {
    return WriteString(HKEY_LOCAL_MACHINE, RunKeyPath, Wide(RunEntryName).c_str(),
                       Wide(RunEntryCommand(programPath)));
}

std::optional<std::string> DeleteRunEntry() {
    // The key is opened (created when missing) for writing as for the write, so a refused
    // key reports the same way.
    Key key;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, RunKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              key.out(), nullptr);
    if (rc != ERROR_SUCCESS) return ErrorText(rc);
    rc = RegDeleteValueW(key.get(), Wide(RunEntryName).c_str());
    // A value that was already absent counts as deleted.
    if (rc != ERROR_SUCCESS && !Missing(rc)) return ErrorText(rc);
    return std::nullopt;
}

// Turning the flag on writes "1". Turning it off deletes the whole key, and an absent key counts
// as success.
std::optional<std::string> WriteStartHidden(bool hidden) {
    if (hidden) return WriteString(HKEY_CURRENT_USER, StartHiddenKeyPath, StartHiddenValue, L"1");
    const LONG rc = RegDeleteKeyW(HKEY_CURRENT_USER, StartHiddenKeyPath);
    if (rc != ERROR_SUCCESS && !Missing(rc)) return ErrorText(rc);
    return std::nullopt;
}

// Returns the stored text as it is; it is not compared with "1" here.
std::optional<std::string> ReadStartHidden() {
    return ReadString(HKEY_CURRENT_USER, StartHiddenKeyPath, StartHiddenValue);
}

} // namespace sorvex
