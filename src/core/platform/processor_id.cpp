/*
 * Builds a machine identifier. On x86 builds it joins the CPUID leaf 1 registers EAX, ECX and EDX
 * as three 8-digit hex groups; elsewhere it takes the first 24 hex digits of an MD5 of the first
 * non-empty machine-id file.
 */
#include "core/platform/processor_id.h"

#include "core/support/md5.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#define SORVEX_HAS_CPUID 1
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define SORVEX_HAS_CPUID 1
#endif

namespace sorvex {
namespace {

std::string Hex8(std::uint32_t value) {
    char text[9];
    // %08X pads to eight upper-case digits, so 0x306A9 gives "000306A9"; nine bytes hold them and
    // the terminating zero.
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

} // namespace

std::string ProcessorId() {
#if defined(SORVEX_HAS_CPUID)
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
#if defined(_MSC_VER)
    int regs[4];
    __cpuid(regs, 1);
    eax = static_cast<std::uint32_t>(regs[0]);
    ecx = static_cast<std::uint32_t>(regs[2]);
    edx = static_cast<std::uint32_t>(regs[3]);
#else
    // __get_cpuid returns 0 without touching the registers when leaf 1 is unsupported, so all
    // three stay 0.
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
#endif
    (void)ebx;
    return Hex8(eax) + Hex8(ecx) + Hex8(edx);
#else
    // No such instruction: the machine id (or, failing that, the host name) digested.
    std::string seed;
    // A missing or empty file gives empty text and the next path is tried; if all three are empty,
    // the digest of an empty seed is used.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id", "/etc/hostname"}) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        seed = text.str();
        if (!seed.empty()) break;
    }
    return MD5Hex(MD5Bytes(seed)).substr(0, 24);
#endif
}

} // namespace sorvex
