// The INI text rules, as tables: (text before, write) -> text after, (text, key) -> value read,
// and the integer rules.
#include "controls/profile_ini.h"

#include <gtest/gtest.h>

#include <string>

namespace zemblox::ini {
namespace {

using namespace std::string_literals;

// One row of the write table: before is the whole file text, key and value are written into
// section notloc, and after is the exact text expected back. The texts are std::string so that
// rows built with the s suffix can carry NUL bytes, which a plain char pointer would cut short.
struct WriteCase {
  const char* what;
  std::string before;
  const char* key;
  const char* value;
  std::string after;
};

// Each row starts from its own before text, so the rows do not depend on one another or on their
// order.
TEST(WriteValueTest, EditsOnlyTheLineItOwns) {
  const WriteCase cases[] = {
        WriteCase{"an empty file gets the section and the key", "", "b1up", "T",
                  "[notloc]\nb1up=T\n"},
        WriteCase{"a key is replaced in place, names matched without case, CRLF kept",
                  "[NotLoc]\r\n  B1UP =  old value \r\nx=1\r\n", "b1up", "T",
                  "[NotLoc]\r\nB1UP=T\r\nx=1\r\n"},
        WriteCase{"a new key goes after the section's last line, before blank lines",
                  "[notloc]\na=1\n\n[other]\nb=2\n", "b1up", "T",
                  "[notloc]\na=1\nb1up=T\n\n[other]\nb=2\n"},
        WriteCase{"a new key right after a bare section line", "[notloc]\n[other]\n", "b1up",
                  "T", "[notloc]\nb1up=T\n[other]\n"},
        WriteCase{"a new section goes to the end, after a missing final newline",
                  "[other]\nb=2", "b1up", "T", "[other]\nb=2\n[notloc]\nb1up=T\n"},
        WriteCase{"a new key after a last line without newline",
                  "[notloc]\na=1", "b1up", "T", "[notloc]\na=1\nb1up=T"},
        WriteCase{"new lines follow the file's CRLF", "[notloc]\r\na=1\r\n", "b1upb", "84",
                  "[notloc]\r\na=1\r\nb1upb=84\r\n"},
        WriteCase{"the same key outside the section and comments are left alone",
                  "; note\nb1up=X\n[other]\nb1up=Y\n[notloc]\n;b1up=c\nb1up=Z\n", "b1up", "T",
                  "; note\nb1up=X\n[other]\nb1up=Y\n[notloc]\n;b1up=c\nb1up=T\n"},
        WriteCase{"only the first of two equal keys is written",
                  "[notloc]\nb1up=1\nb1up=2\n", "b1up", "T", "[notloc]\nb1up=T\nb1up=2\n"},
        WriteCase{"only the first of two equal sections is used",
                  "[notloc]\na=1\n[notloc]\nb1up=2\n", "b1up", "T",
                  "[notloc]\na=1\nb1up=T\n[notloc]\nb1up=2\n"},
        WriteCase{"a blank-padded section line still names the section",
                  "  [ notloc ]  \n", "b1up", "T", "  [ notloc ]  \nb1up=T\n"},
        WriteCase{"an empty value is written as such", "[notloc]\nb1up=T\n", "b1up", "",
                  "[notloc]\nb1up=\n"},
        WriteCase{"a line break in a value cannot split the line", "", "b1up", "a\r\nb",
                  "[notloc]\nb1up=a  b\n"},
        WriteCase{"bytes that are not text are kept", "x\0y\n\xff\n"s, "b1up", "T",
                  "x\0y\n\xff\n[notloc]\nb1up=T\n"s},
        WriteCase{"a byte-order mark stays in front and hides no section",
                  "\xEF\xBB\xBF[notloc]\r\nb1up=X\r\n", "b1up", "T",
                  "\xEF\xBB\xBF[notloc]\r\nb1up=T\r\n"},
        WriteCase{"a byte-order mark alone is an empty file", "\xEF\xBB\xBF", "b1up", "T",
                  "\xEF\xBB\xBF[notloc]\nb1up=T\n"},
  };
  // The section is always notloc here. EXPECT rather than ASSERT keeps the loop going past a
  // failing row, and the streamed c.what names the row that failed.
  for (const WriteCase& c : cases)
    EXPECT_EQ(WriteValue(c.before, "notloc", c.key, c.value), c.after) << c.what;
}

// One row of the read table: a nullopt value means the key must be reported as absent, which is a
// different outcome from an empty string found on a line such as b1up=.
struct ReadCase {
  const char* what;
  std::string text;
  std::optional<std::string> value;  // of b1up in notloc
};

// The rows pin down trimming, case-blind names, and quote stripping only when both ends carry the
// same quote. They also check that only the first matching section and the first matching key are
// used, and that a byte-order mark counts only at the very start.
TEST(FindValueTest, ReadsLikeTheProfileFunctions) {
  const ReadCase cases[] = {
        ReadCase{"nothing at all", "", std::nullopt},
        ReadCase{"value trimmed", "[notloc]\nb1up =  \tNum +  \n", "Num +"},
        ReadCase{"empty value is a value", "[notloc]\nb1up=\n", ""},
        ReadCase{"names without case", "[NOTLOC]\nB1Up=x", "x"},
        ReadCase{"the first = splits", "[notloc]\nb1up=a=b\n", "a=b"},
        ReadCase{"CRLF lines", "[notloc]\r\nb1up=T\r\n", "T"},
        ReadCase{"matching quotes are dropped", "[notloc]\nb1up=\"Num +\"\n", "Num +"},
        ReadCase{"single quotes too", "[notloc]\nb1up=''\n", ""},
        ReadCase{"a lone apostrophe is the apostrophe key's name", "[notloc]\nb1up='\n", "'"},
        ReadCase{"unmatched quotes stay", "[notloc]\nb1up=\"x'\n", "\"x'"},
        ReadCase{"key in another section only", "[other]\nb1up=T\n", std::nullopt},
        ReadCase{"key before any section", "b1up=T\n[notloc]\n", std::nullopt},
        ReadCase{"first of two equal keys", "[notloc]\nb1up=1\nb1up=2\n", "1"},
        ReadCase{"the second equal section is not searched",
                 "[notloc]\na=1\n[notloc]\nb1up=2\n", std::nullopt},
        ReadCase{"a line without = is no key", "[notloc]\nb1up\n", std::nullopt},
        ReadCase{"text after the section's ] is ignored", "[notloc] ; keys\nb1up=T\n", "T"},
        ReadCase{"a prefix of the key is another key", "[notloc]\nb1upb=84\n", std::nullopt},
        ReadCase{"NUL bytes are ordinary bytes", "[notloc]\nb1up=a\0b\n"s, "a\0b"s},
        ReadCase{"a byte-order mark before the section", "\xEF\xBB\xBF[notloc]\nb1up=T\n", "T"},
        ReadCase{"a byte-order mark anywhere else is text", "\n\xEF\xBB\xBF[notloc]\nb1up=T\n", std::nullopt},
  };
  // Comparing optionals checks presence as well as contents, so an absent key and an empty value
  // cannot be mistaken for each other.
  for (const ReadCase& c : cases) EXPECT_EQ(FindValue(c.text, "notloc", "b1up"), c.value) << c.what;
}

// The fallback comes back only when there is no key line at all; an empty value is returned as the
// empty string.
TEST(ReadStringTest, FallbackOnlyWhenTheKeyIsMissing) {
  EXPECT_EQ(ReadString("", "notloc", "b1up", "T"), "T");
  EXPECT_EQ(ReadString("[notloc]\nb1up=\n", "notloc", "b1up", "T"), "");
}

// Each write works on the result of the one before. Traced: b1up is new and goes after b2up, and
// b1upb then goes after b1up. b2up is replaced in place, and B1UP finds the b1up line without
// regard to case and overwrites its value.
TEST(WriteValueTest, WhatIsWrittenIsReadBackAndNothingElseMoves) {
  std::string text = "; hand-made\r\n[notloc]\r\nb2up=Up\r\n[other]\r\nb1up=keep\r\n";
  for (const char* key : {"b1up", "b1upb", "b2up", "B1UP"})
    text = WriteValue(text, "notloc", key, std::string("v-") + key);
  // The b1up line keeps the name as spelled in the file, though it was written under B1UP. The two
  // added lines keep CRLF endings, in the order they were added, and the comment line and the
  // [other] section come back byte for byte.
  EXPECT_EQ(text,
            "; hand-made\r\n[notloc]\r\nb2up=v-b2up\r\nb1up=v-B1UP\r\nb1upb=v-b1upb\r\n"
            "[other]\r\nb1up=keep\r\n");
  // The b1up in [other] was never matched by any of the four writes to notloc.
  EXPECT_EQ(FindValue(text, "other", "b1up"), "keep");
}

// A nullopt value means the text must be rejected, not read as zero.
struct IntCase {
  const char* text;
  std::optional<int32_t> value;
};

// Hex, whether given with 0x or $, takes up to 32 bits and wraps to a signed value, so FFFFFFFF
// reads as -1. Decimal must fit int32, and a minus sign may stand before $ but not before 0x.
// Empty digits, trailing letters, spaces and exponents are all rejected.
TEST(ParseIntegerTest, Table) {
  const IntCase cases[] = {IntCase{"84", 84}, IntCase{"084", 84}, IntCase{"+7", 7},
                    IntCase{"65620", 65620}, IntCase{"-1", -1}, IntCase{"0x54", 84},
                    IntCase{"0X54", 84}, IntCase{"0x7fffffff", INT32_MAX},
                    IntCase{"0xFFFFFFFF", -1}, IntCase{"$54", 84}, IntCase{"$ff", 255},
                    IntCase{"-$54", -84}, IntCase{"$FFFFFFFF", -1},
                    IntCase{"2147483647", INT32_MAX}, IntCase{"-2147483648", INT32_MIN},
                    IntCase{"2147483648", std::nullopt}, IntCase{"-2147483649", std::nullopt},
                    IntCase{"99999999999999999999", std::nullopt},
                    IntCase{"$100000000", std::nullopt}, IntCase{"abc", std::nullopt},
                    IntCase{"", std::nullopt}, IntCase{"-", std::nullopt},
                    IntCase{"$", std::nullopt}, IntCase{"0x", std::nullopt},
                    IntCase{"0x54z", std::nullopt}, IntCase{"0x-5", std::nullopt},
                    IntCase{"-0x54", std::nullopt}, IntCase{"8 4", std::nullopt},
                    IntCase{"1e3", std::nullopt}};
  // The text is printed in quotes so that a failing empty or blank-padded case is visible in the
  // message.
  for (const IntCase& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

// The value is trimmed before parsing, so " 0x54 " gives 84. Unlike ReadString, an empty value
// falls back here as well, because it does not parse.
TEST(ReadIntegerTest, BadOrMissingGivesTheFallback) {
  EXPECT_EQ(ReadInteger("[notloc]\nb1upb= 0x54 \n", "notloc", "b1upb", 1), 84);
  EXPECT_EQ(ReadInteger("[notloc]\nb1upb=abc\n", "notloc", "b1upb", 84), 84);
  EXPECT_EQ(ReadInteger("[notloc]\nb1upb=\n", "notloc", "b1upb", 71), 71);
  EXPECT_EQ(ReadInteger("", "notloc", "b1upb", 70), 70);
}

}  // namespace
}  // namespace zemblox::ini
