#pragma once
// The check of a compiled list and its reference table before they are
// walked. Lists are stored in files and caches, so a list the evaluator
// meets may be damaged: every element must be framed by 28 and 32, carry a
// known opcode with its operand bytes complete and in range, have the
// number of children its opcode takes, and name only factors that exist.
// Nesting is limited, so that a walk never runs out of stack.

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr int kMaxListDepth = 256;

// Operand bytes behind opcode op at p, with available bytes left; -1 when
// the operands run past the end or the opcode is unknown.
int CompiledOperandLength(uint8_t op, const uint8_t* p, size_t available);

// maxReference: the highest factor number opcodes 10 and 12 may name (from
// 1); a negative value leaves the references unchecked.
bool IsValidCompiledList(std::string_view list, int maxReference);

// 5-byte entries; a point code up to 137, a cusp's house 1 to 12.
bool IsValidReferenceTable(std::string_view references);
