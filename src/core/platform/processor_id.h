// ProcessorId: the machine identifier the maker's addresses carry.
#pragma once

#include <string>

namespace sorvex {

// 24 upper-case hex digits: on x86 the processor identification values of function 1
// (EAX, ECX, EDX, 8 digits each); elsewhere digits derived from the machine id, stable
// across runs.
std::string ProcessorId();

} // namespace sorvex
