#pragma once

// The parts of FileCommit that are the same on every system; each edition's source keeps only
// what its system calls make different.

#include <cstddef>
#include <cstdint>
#include <string>

namespace FileCommit::Shared {

// The system's reason for error (an errno value); "I/O error" when none was given.
std::string Reason(int error);

constexpr size_t RandomLength = 10;

// A name part no other file is likely to have: RandomLength letters and digits, drawn afresh on each
// call from a generator seeded once a thread with processId mixed in. Creating with "must not
// exist" guards against the rare clash.
std::string RandomPart(uint64_t processId);

} // namespace FileCommit::Shared
