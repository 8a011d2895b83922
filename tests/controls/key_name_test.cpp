// Key names: the names players see on the key buttons and the keys the capture dialog accepts.
#include <gtest/gtest.h>

#include <map>

#include "controls/oko.h"

namespace zemblox {
namespace {

TEST(KeyNameTest, NamedCodes) {
  // Names need not be unique: 109 and 189 are both "-", and 111 and 191 are both "/". Keypad
  // digits and the point carry "Num", while keypad * + - / do not.
  const std::map<uint32_t, const char*> expected = {
      {8, "BackSpace"}, {9, "Tab"},        {13, "Enter"},        {16, "Shift"},
      {17, "Ctrl"},     {19, "Pause"},     {20, "CapsLock"},     {27, "Esc"},
      {32, "Space"},    {33, "PageUp"},    {34, "PageDown"},     {35, "End"},
      {36, "Home"},     {37, "Left"},      {38, "Up"},           {39, "Right"},
      {40, "Down"},     {44, "PrintScreen"}, {45, "Insert"},     {46, "Delete"},
      {48, "0"},        {53, "5"},         {57, "9"},            {65, "A"},
      {84, "T"},        {90, "Z"},         {96, "Num 0"},        {99, "Num 3"},
      {105, "Num 9"},   {106, "*"},        {107, "+"},           {109, "-"},
      {110, "Num ."},   {111, "/"},        {112, "F1"},          {121, "F10"},
      {144, "NumLock"}, {145, "ScrollLock"}, {186, ";"},         {187, "="},
      {188, ","},       {189, "-"},        {190, "."},           {191, "/"},
      {192, "`"},       {219, "["},        {220, "\\"},          {221, "]"},
      {222, "'"},
  };
  for (const auto& [code, name] : expected) EXPECT_EQ(KeyName(code), QString::fromLatin1(name)) << code;
}

TEST(KeyNameTest, KeysThatCannotBeBound) {
  // KeyName returns "not" for codes that cannot be bound. 65536 + 84 checks that a code is not cut
  // to 16 bits and read as 84 ("T").
  for (uint32_t code : {0u, 1u, 7u, 10u, 12u, 18u, 21u, 47u, 58u, 64u, 91u, 92u, 93u, 95u, 108u,
                        122u, 123u, 135u, 143u, 146u, 185u, 193u, 218u, 223u, 226u, 255u, 256u,
                        65535u, 65536u + 84u, 0xFFFFFFFFu})
    EXPECT_EQ(KeyName(code), QLatin1String("not")) << code;
}

TEST(KeyNameTest, NinetyFourCodesHaveANameAndEveryNameIsPrintableAscii) {
  int named = 0;
  // Scans past 0xFFFF, so any code whose high bits were dropped would add names and break the
  // count of 94. Every name must also lie between 8 and 222 and use only characters 0x20 to 0x7E.
  for (uint32_t code = 0; code <= 0x1FFFF; ++code) {
    const QString name = KeyName(code);
    if (name == QLatin1String("not")) continue;
    ++named;
    EXPECT_GE(code, 8u);
    EXPECT_LE(code, 222u);
    for (QChar c : name) EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7F) << code;
  }
  EXPECT_EQ(named, 94);
}

}  // namespace
}  // namespace zemblox
