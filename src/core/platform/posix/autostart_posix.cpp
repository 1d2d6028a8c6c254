// POSIX side of the run entry and the start-hidden value: an XDG autostart desktop entry
// and a small INI file, both under the user's XDG config folder.
#include "core/platform/autostart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace sorvex {
namespace {

namespace fs = std::filesystem;

constexpr const char* StartHiddenSection = "StartHidden";
constexpr const char* StartHiddenKey = "StartHidden";

std::string ConfigHome() {
    // The XDG rule: a relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* env = std::getenv("XDG_CONFIG_HOME"); env != nullptr && env[0] == '/') {
        return env;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

// One argument of a desktop entry's Exec key, quoted: inside the quotes a backslash, a
// double quote, a backquote and a dollar sign take a backslash, and a per cent sign is
// doubled (it would start a field code).
std::string QuoteExecArgument(std::string_view arg) {
    std::string out = "\"";
    for (const char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    out += '"';
    return out;
}

// A string value of a desktop file: backslashes and line breaks escaped.
std::string EscapeValue(std::string_view value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string UnescapeValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        default:
            out += next; // "\\" and anything unknown: the character itself
        }
    }
    return out;
}

// The Exec line as the command it runs: escapes inside quotes removed (the quotes kept)
// and "%%" back to "%", so that the program path reads as it was written.
std::string UnquoteExec(std::string_view exec) {
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == '"') {
            quoted = !quoted;
            out += c;
        } else if (quoted && c == '\\' && i + 1 < exec.size()) {
            out += exec[++i];
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Writes a file whole through a temporary file, so that a failed write never leaves half
// an entry behind.
std::optional<std::string> WriteWholeFile(const std::string& path, const std::string& content) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) return ec.message() + " (" + fs::path(path).parent_path().string() + ")";
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return std::string(std::strerror(errno)) + " (" + temp + ")";
        out << content;
        out.flush();
        if (!out) return std::string(std::strerror(errno)) + " (" + temp + ")";
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return ec.message() + " (" + path + ")";
    }
    return std::nullopt;
}

std::optional<std::string> RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec); // a missing file is no error
    if (ec) return ec.message() + " (" + path + ")";
    return std::nullopt;
}

} // namespace

std::string AutoStartFilePath() {
    return ConfigHome() + "/autostart/" + RunEntryName + ".desktop";
}

std::string StartHiddenFilePath() {
    return ConfigHome() + "/Kelvo/Sorvex.conf";
}

std::optional<std::string> ReadRunEntry() {
    std::ifstream in(AutoStartFilePath(), std::ios::binary);
    if (!in) return std::nullopt;
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || line.rfind("Exec", 0) != 0) continue;
        std::size_t at = 4;
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at == line.size() || line[at] != '=') continue; // Exec[xx] or another key
        ++at;
        while (at < line.size() && line[at] == ' ')
            ++at;
        return UnquoteExec(UnescapeValue(std::string_view(line).substr(at)));
    }
    return std::nullopt;
}

std::optional<std::string> WriteRunEntry(const std::string& programPath) {
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=" << RunEntryName << "\n"
          << "Comment=" << EscapeValue("淘宝搜索排名监控") << "\n"
          << "Exec=" << EscapeValue(QuoteExecArgument(programPath) + " -autorun") << "\n"
          << "Icon=sorvex\n"
          << "Terminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";
    return WriteWholeFile(AutoStartFilePath(), entry.str());
}

std::optional<std::string> DeleteRunEntry() {
    return RemoveFile(AutoStartFilePath());
}

std::optional<std::string> WriteStartHidden(bool hidden) {
    const std::string path = StartHiddenFilePath();
    CSimpleIniA ini;
    const bool exists = fs::exists(path);
    if (exists && ini.LoadFile(path.c_str()) < 0) {
        return std::string("cannot read ") + path;
    }
    if (hidden) {
        ini.SetValue(StartHiddenSection, StartHiddenKey, "1");
    } else {
        if (!exists) return std::nullopt;
        if (!ini.Delete(StartHiddenSection, nullptr)) return std::nullopt; // nothing to remove
        CSimpleIniA::TNamesDepend sections;
        ini.GetAllSections(sections);
        if (sections.empty()) return RemoveFile(path); // nothing else was kept there
    }
    std::string text;
    ini.Save(text);
    return WriteWholeFile(path, text);
}

std::optional<std::string> ReadStartHidden() {
    CSimpleIniA ini;
    if (ini.LoadFile(StartHiddenFilePath().c_str()) < 0) return std::nullopt;
    const char* value = ini.GetValue(StartHiddenSection, StartHiddenKey, nullptr);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

} // namespace sorvex
