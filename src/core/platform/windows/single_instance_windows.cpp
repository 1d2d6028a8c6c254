#include "core/platform/single_instance.h"

#include <windows.h>

namespace sorvex {

SingleInstance::SingleInstance(const std::string& guid, const std::string& /*lockDir*/) {
    const std::string name = "Global\\" + guid;
    const std::wstring wide(name.begin(), name.end()); // the GUID is plain ASCII
    HANDLE handle = ::CreateMutexW(nullptr, TRUE, wide.c_str());
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
        // A copy of this or another account runs.
        another_ = true;
        if (handle != nullptr) ::CloseHandle(handle);
        return;
    }
    if (handle == nullptr) return; // any other failure: run as the first copy
    handle_ = handle;
    owned_ = true;
}

SingleInstance::~SingleInstance() {
    if (handle_ != nullptr) {
        ::ReleaseMutex(static_cast<HANDLE>(handle_));
        ::CloseHandle(static_cast<HANDLE>(handle_));
    }
}

} // namespace sorvex
