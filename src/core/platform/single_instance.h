// Lets one copy of the window program run: per machine on Windows (a global named mutex),
// per account on POSIX (a lock file in the account's private runtime directory). The
// first copy holds the lock for its whole life; a later copy finds it held and only says so.
#pragma once

#include <string>

namespace sorvex {

// The lock's name: a GUID that no other program uses.
inline constexpr const char* InstanceGuid = "{85FB1A76-1B49-42A3-C920-F9858EF58C53}";

class SingleInstance {
public:
    // Takes the lock named after guid. On POSIX the lock file lives in lockDir (empty:
    // SORVEX_LOCK_DIR when set, else $XDG_RUNTIME_DIR when it is private to this account,
    // else /tmp/sorvex-<uid>). It is opened without following links, with mode 0600, and
    // used only when it is a plain file of this account; otherwise nothing is locked and
    // the program runs as the first copy.
    explicit SingleInstance(const std::string& guid = InstanceGuid,
                            const std::string& lockDir = std::string());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Another copy holds the lock.
    bool AnotherRunning() const { return another_; }
    // This copy owns the lock (false also when the lock could not be made at all: the
    // program then runs as the first copy and has nothing to release).
    bool Owned() const { return owned_; }

private:
    bool another_ = false;
    bool owned_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

} // namespace sorvex
