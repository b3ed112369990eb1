/*
 * Runs `copyText` on a buffer pre-filled with '#' for each listed case. The copy must fit within
 * the capacity, terminator included, and drop any multi-byte character that would not fit whole. A
 * malformed sequence is cut byte by byte, as each case's description names. Checking that the '#'
 * from the capacity onward are untouched catches writes past the capacity.
 */
#include "vst2/host_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace vst2 {
namespace {

struct CutCase {
    const char* what;
    std::string text;
    size_t capacity;
    std::string expected;
};

// A failure names the case by its description rather than printing its raw bytes.
void PrintTo(const CutCase& cut, std::ostream* out) { *out << cut.what; }

class CopyText : public ::testing::TestWithParam<CutCase> {};

TEST_P(CopyText, CutsWithinTheCapacityAndNeverInsideACharacter) {
    const CutCase& cut = GetParam();
    char buffer[40];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    copyText(buffer, cut.text.c_str(), cut.capacity);
    // The string ends at the terminator `copyText` writes, so it holds exactly what was copied.
    EXPECT_EQ(std::string(buffer), cut.expected) << cut.what;
    EXPECT_TRUE(std::all_of(buffer + cut.capacity, std::end(buffer), [](char c) { return c == '#'; }))
        << cut.what << ": written past the capacity";
}

// With 22 bytes plus a 2-byte character, the text is 24 bytes. A capacity of 25 holds it with the
// terminator, while 24 leaves room for only 23 bytes, so the character is dropped.
const std::string k22(22, 'n');  // a name that leaves two of the host's 24 bytes

// The capacity counts the terminator: "Program A" is 9 bytes and fits in 10, while "Program AB" is
// cut to 9 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyText,
    ::testing::Values(
        CutCase{"ASCII that fits exactly", "Program A", 10, "Program A"},
        CutCase{"ASCII one byte too long", "Program AB", 10, "Program A"},
        CutCase{"2-byte character that fits exactly", k22 + "\xC3\xA9", 25, k22 + "\xC3\xA9"},
        CutCase{"2-byte character across the host's 24 bytes", k22 + "\xC3\xA9", 24, k22},
        CutCase{"3-byte character cut after its first byte", "ab\xE2\x82\xAC", 4, "ab"},
        CutCase{"3-byte character cut after its second byte", "ab\xE2\x82\xAC", 5, "ab"},
        CutCase{"4-byte character cut after its first byte", "a\xF0\x9F\x98\x80", 3, "a"},
        CutCase{"4-byte character cut after its third byte", "a\xF0\x9F\x98\x80", 5, "a"},
        CutCase{"4-byte character that fits exactly", "a\xF0\x9F\x98\x80", 6, "a\xF0\x9F\x98\x80"},
        CutCase{"capacity 1 holds only the terminator", "\xC3\xA9", 1, ""},
        CutCase{"stray continuation bytes are cut by bytes", "abc\x80\x80", 5, "abc\x80"},
        CutCase{"a lead byte without enough continuations", "ab\xE2\x82z", 4, "ab\xE2"},
        CutCase{"a sequence the text's end cuts short", "ab\xE2\x82", 4, "ab\xE2"},
        CutCase{"an overlong lead byte", "ab\xC0\xAF", 4, "ab\xC0"},
        CutCase{"a surrogate", "ab\xED\xA0\x80", 4, "ab\xED"},
        CutCase{"a value past U+10FFFF", "ab\xF4\x90\x80\x80", 4, "ab\xF4"},
        CutCase{"more continuations than any character has", "a\xF0\x9F\x98\x80\x80", 6, "a\xF0\x9F\x98\x80"}));

}  // namespace
}  // namespace vst2
