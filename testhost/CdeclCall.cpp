// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/CdeclCall.h"

#include <vector>

// DWORD qvCallMeasured(FARPROC function, const DWORD* arguments, DWORD count, DWORD* bytesPopped)
// Pushes the arguments right to left, calls, and reports how far the callee moved
// the stack pointer past its return; the caller's stack is restored either way.
// ESI and EDI are callee-saved in both conventions, so they carry the two marks.
asm(R"(
    .text
    .globl _qvCallMeasured
_qvCallMeasured:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    movl %esp, %esi
    movl 16(%ebp), %ecx
    movl 12(%ebp), %edx
1:
    testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%edx,%ecx,4)
    jmp 1b
2:
    movl %esp, %edi
    call *8(%ebp)
    movl %esp, %ecx
    subl %edi, %ecx
    movl %esi, %esp
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    popl %edi
    popl %esi
    popl %ebp
    ret
)");

extern "C" DWORD __cdecl qvCallMeasured(FARPROC function, const DWORD* arguments, DWORD count, DWORD* bytesPopped);

CdeclCallResult CallCdeclChecked(FARPROC function, std::initializer_list<DWORD> arguments) {
    std::vector<DWORD> values(arguments);
    CdeclCallResult result{0, 0};
    result.value = qvCallMeasured(function, values.data(), static_cast<DWORD>(values.size()), &result.bytesPopped);
    return result;
}
