// A text listing of compiled code, built on the opcode table. The tests read
// it to check what a writer produced; it also helps when a scenario misbehaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Lists the instructions in [begin, end) of a content buffer, one line per
// instruction: the offset, the enumerator, the operands. When strings is
// given (stringCount entries), text operands also show their text. The walk
// stops at the first opcode it does not know or the first instruction that
// runs past end, and says so on a last line. Returns the number of
// instructions listed.
int Disassemble(const uint8_t* content, size_t begin, size_t end, std::string* out,
                const char* const* strings = nullptr, int stringCount = 0);
