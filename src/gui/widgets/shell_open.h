// Opens an address (or a file) with the system's default handler; the browser for web
// addresses. Failures are not reported.
#pragma once

#include <string>

namespace sorvex {

void ShellOpen(const std::string& address);

} // namespace sorvex
