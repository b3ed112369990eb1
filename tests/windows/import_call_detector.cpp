/*
 * Redirects a loaded 64-bit module's import address table, once per process, to 32-byte stubs that
 * count a call when the calling thread's id matches the one stored in a shared block, then jump on
 * to the function the table held before. patch builds the block and stubs; AudioRole writes and
 * clears the thread id the stubs compare against; takeThisThreadCounts swaps each counter to zero
 * and returns the values as CallCounts. CallCounts sums and reports them using the names and
 * allocator marks patch recorded. watchImportsOf must succeed before an AudioRole is made, since
 * the block exists only after it.
 */
#include "tests/windows/import_call_detector.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace testing_support {
namespace {

// One stub per watched import, in memory that is both written and run:
//   mov rax, gs:[0x48]          ; this thread's id, from its thread block
//   cmp rax, [rip+audioThread]
//   jne forward
//   lock inc qword [rip+count]
// forward:
//   jmp [rip+original]
// Only rax changes, which no Windows x64 calling convention passes anything in.
constexpr size_t kStubSize = 32;

// original is the address the import table held before redirection and the target of the stub's
// final jump; count is raised by the stub's locked increment and swapped to zero by
// takeThisThreadCounts.
struct ImportSlot {
    uint64_t original;
    uint64_t count;
};

// Thread id, data and code share one allocation of 8 + 1024 × 16 + 1024 × 32 = 49160 bytes, so
// every rip-relative operand of a stub points into it.
struct StubBlock {
    uint64_t audioThread;  // 0: nobody holds the audio role
    ImportSlot slots[kMaxWatchedImports];
    uint8_t code[kMaxWatchedImports][kStubSize];
};

StubBlock* block = nullptr;
size_t watched = 0;
std::array<std::string, kMaxWatchedImports> names;
std::array<bool, kMaxWatchedImports> isAllocator{};
std::once_flag patchOnce;
bool patched = false;
std::string patchError;

// Stores target minus the end of the instruction as a 32-bit operand; a field 40 bytes before
// nextInstruction gives -40.
void putDisplacement(uint8_t* at, const void* target, const uint8_t* nextInstruction) {
    const int64_t distance = reinterpret_cast<const uint8_t*>(target) - nextInstruction;
    const int32_t displacement = static_cast<int32_t>(distance);
    std::memcpy(at, &displacement, sizeof displacement);
}

void writeStub(size_t index) {
    uint8_t* code = block->code[index];
    const uint8_t bytes[kStubSize] = {
        0x65, 0x48, 0x8B, 0x04, 0x25, 0x48, 0x00, 0x00, 0x00,  // mov rax, gs:[0x48]
        0x48, 0x3B, 0x05, 0, 0, 0, 0,                          // cmp rax, [rip+audioThread]
        0x75, 0x08,                                            // jne +8
        0xF0, 0x48, 0xFF, 0x05, 0, 0, 0, 0,                    // lock inc qword [rip+count]
        0xFF, 0x25, 0, 0, 0, 0,                                // jmp [rip+original]
    };
    std::memcpy(code, bytes, kStubSize);
    // Offsets in the 32 bytes: mov fills 0–8; cmp's operand sits at 12 and cmp ends at 16; jne
    // ends at 18, and its +8 skips the 8-byte increment to reach the jmp at 26; the increment's
    // operand sits at 22; the jmp's operand sits at 28 and the stub ends at 32.
    putDisplacement(code + 12, &block->audioThread, code + 16);
    putDisplacement(code + 22, &block->slots[index].count, code + 26);
    putDisplacement(code + 28, &block->slots[index].original, code + 32);
}

// Every import from a DLL other than msvcrt.dll is watched, with the name compared without regard
// to case. From msvcrt.dll only the five heap functions are watched, and only they are marked as
// allocators.
bool isWatched(const std::string& dll, const char* function, bool& allocator) {
    allocator = false;
    if (_stricmp(dll.c_str(), "msvcrt.dll") != 0) return true;
    for (const char* heap : {"malloc", "calloc", "realloc", "free", "_strdup"}) {
        if (std::strcmp(function, heap) == 0) return allocator = true;
    }
    return false;
}

void patch(HMODULE module) {
    auto* base = reinterpret_cast<uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.Size == 0) {
        patchError = "the module imports nothing";
        return;
    }
    block = static_cast<StubBlock*>(
        VirtualAlloc(nullptr, sizeof(StubBlock), MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (block == nullptr) {
        patchError = "no memory for the stubs";
        return;
    }
    // Relative addressing reaches only 2 GiB, which the stubs' own block always is.
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        const std::string dll = reinterpret_cast<const char*>(base + descriptor->Name);
        const auto* byName = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + descriptor->OriginalFirstThunk);
        auto* address = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->FirstThunk);
        for (; byName->u1.AddressOfData != 0; ++byName, ++address) {
            // Imports by ordinal carry no name to match or report, so their table entries keep
            // their original targets.
            if (IMAGE_SNAP_BY_ORDINAL64(byName->u1.Ordinal)) continue;
            const char* function =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + byName->u1.AddressOfData)->Name;
            bool allocator = false;
            if (!isWatched(dll, function, allocator)) continue;
            // Running out of stubs ends patching with patched still false, so watchImportsOf
            // reports failure.
            if (watched == kMaxWatchedImports) {
                patchError = "more imports than stubs";
                return;
            }
            const size_t index = watched++;
            names[index] = dll + "!" + function;
            isAllocator[index] = allocator;
            // The original target is saved and the stub written before the table entry changes, so
            // a call through the entry from another thread finds a complete stub.
            block->slots[index].original = address->u1.Function;
            writeStub(index);
            DWORD previous = 0;
            // The table entry may be read-only once the loader has filled it, so it is made
            // writable for this one write and then given back its previous protection.
            VirtualProtect(&address->u1.Function, sizeof address->u1.Function, PAGE_READWRITE, &previous);
            address->u1.Function = reinterpret_cast<uint64_t>(block->code[index]);
            VirtualProtect(&address->u1.Function, sizeof address->u1.Function, previous, &previous);
        }
    }
    FlushInstructionCache(GetCurrentProcess(), block, sizeof(StubBlock));
    patched = true;
}

uint64_t thisThreadId() {
    return GetCurrentThreadId();
}

}  // namespace

uint64_t CallCounts::breaches() const {
    uint64_t sum = 0;
    for (uint64_t count : perImport) sum += count;
    return sum;
}

uint64_t CallCounts::allocations() const {
    uint64_t sum = 0;
    for (size_t i = 0; i < watched; ++i) sum += isAllocator[i] ? perImport[i] : 0;
    return sum;
}

CallCounts& CallCounts::operator+=(const CallCounts& other) {
    for (size_t i = 0; i < kMaxWatchedImports; ++i) perImport[i] += other.perImport[i];
    return *this;
}

std::string CallCounts::report() const {
    std::string text;
    for (size_t i = 0; i < watched; ++i) {
        if (perImport[i] == 0) continue;
        if (!text.empty()) text += ", ";
        text += names[i] + " x " + std::to_string(perImport[i]);
    }
    return text.empty() ? "none" : text;
}

bool watchImportsOf(HMODULE module, std::string& error) {
    // call_once runs patch for the first module only; later calls, whatever module they name,
    // report that first outcome.
    std::call_once(patchOnce, [&] { patch(module); });
    if (!patched) error = "cannot watch the imports: " + patchError;
    return patched;
}

size_t watchedImportCount() { return patched ? watched : 0; }

AudioRole::AudioRole() {
    // Stubs on every thread read this field while it is written, hence atomic_ref; from here on
    // only calls whose thread id matches count.
    std::atomic_ref<uint64_t>(block->audioThread).store(thisThreadId());
}

AudioRole::~AudioRole() {
    std::atomic_ref<uint64_t>(block->audioThread).store(0);
}

CallCounts takeThisThreadCounts() {
    CallCounts counts;
    for (size_t i = 0; i < watched; ++i) {
        // Each counter is exchanged with zero in one atomic step, so an increment made between two
        // takes lands in exactly one of them.
        counts.perImport[i] = std::atomic_ref<uint64_t>(block->slots[i].count).exchange(0);
    }
    return counts;
}

}  // namespace testing_support
