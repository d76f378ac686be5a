#include "base/StructuredExceptions.h"
#include "base/LoggingExceptions.h"

namespace {

thread_local bool t_translate = false;
thread_local DWORD t_pendingCode = 0;

bool IsTranslatable(NTSTATUS code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
        return true;
    default:
        return false;
    }
}

bool InOwnImage(ULONG_PTR address)
{
    static const auto range = [] {
        auto base = reinterpret_cast<ULONG_PTR>(::GetModuleHandleW(nullptr));
        auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        return std::pair<ULONG_PTR, ULONG_PTR>(base, base + nt->OptionalHeader.SizeOfImage);
    }();
    return address >= range.first && address < range.second;
}

} // namespace

// Called from the trampolines below, never directly.
extern "C" [[noreturn]] void KvThrowPendingStructuredException()
{
    DWORD code = t_pendingCode;
    t_pendingCode = 0;
    throw CStructuredExcep(code);
}

#if defined(__x86_64__)
// Two trampolines that call the thrower with a correctly aligned stack. The
// handler enters them past their prologue: the padded one has 8 bytes below
// the return address, which its unwind data describes, so the unwinder
// finds the return address (and the faulting function) either way.
extern "C" void KvThrowTrampolineBody();
extern "C" void KvThrowTrampolinePaddedBody();
asm(R"(
    .text
    .def KvThrowTrampoline; .scl 3; .type 32; .endef
    .seh_proc KvThrowTrampoline
KvThrowTrampoline:
    .seh_endprologue
KvThrowTrampolineBody:
    call KvThrowPendingStructuredException
    int3
    .seh_endproc

    .def KvThrowTrampolinePadded; .scl 3; .type 32; .endef
    .seh_proc KvThrowTrampolinePadded
KvThrowTrampolinePadded:
    sub $8, %rsp
    .seh_stackalloc 8
    .seh_endprologue
KvThrowTrampolinePaddedBody:
    call KvThrowPendingStructuredException
    int3
    .seh_endproc
)");
#endif

namespace {

LONG CALLBACK TranslateHandler(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (!t_translate || !IsTranslatable(static_cast<NTSTATUS>(record->ExceptionCode)))
        return EXCEPTION_CONTINUE_SEARCH;
    CONTEXT* ctx = info->ContextRecord;
#if defined(_M_X64) || defined(__x86_64__)
    ULONG_PTR pc = ctx->Rip;
    if (!InOwnImage(pc))
        return EXCEPTION_CONTINUE_SEARCH;
    t_pendingCode = record->ExceptionCode;
    // Pretend the faulting instruction called a trampoline. The return
    // address is one past the fault so that the unwinder's "address - 1"
    // lookup lands on the faulting instruction's own region.
    ctx->Rsp -= sizeof(ULONG_PTR);
    *reinterpret_cast<ULONG_PTR*>(ctx->Rsp) = pc + 1;
    if (ctx->Rsp % 16 == 0) {
        ctx->Rip = reinterpret_cast<ULONG_PTR>(&KvThrowTrampolineBody);
    } else {
        ctx->Rsp -= sizeof(ULONG_PTR);
        ctx->Rip = reinterpret_cast<ULONG_PTR>(&KvThrowTrampolinePaddedBody);
    }
    return EXCEPTION_CONTINUE_EXECUTION;
#elif defined(_M_IX86) || defined(__i386__)
    ULONG_PTR pc = ctx->Eip;
    if (!InOwnImage(pc))
        return EXCEPTION_CONTINUE_SEARCH;
    t_pendingCode = record->ExceptionCode;
    ctx->Esp -= sizeof(ULONG_PTR);
    *reinterpret_cast<ULONG_PTR*>(ctx->Esp) = pc + 1;
    ctx->Eip = reinterpret_cast<ULONG_PTR>(&KvThrowPendingStructuredException);
    return EXCEPTION_CONTINUE_EXECUTION;
#else
    return EXCEPTION_CONTINUE_SEARCH;
#endif
}

} // namespace

void InstallStructuredExceptionTranslator()
{
    static PVOID handler = ::AddVectoredExceptionHandler(1, &TranslateHandler);
    (void)handler;
}

CStructuredExceptionScope::CStructuredExceptionScope() : m_previous(t_translate)
{
    t_translate = true;
}

CStructuredExceptionScope::~CStructuredExceptionScope()
{
    t_translate = m_previous;
}
