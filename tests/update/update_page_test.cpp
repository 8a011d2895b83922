/*
 * Checks the update page rules against fixed pages. ReadUpdatePage cuts the version between [tv]
 * and [tvk] and the link between [silk] and [ksilk], and the cases expect ask to be false only
 * when the version is exactly "v.1.2". The parameterised cases pin down the marker arithmetic,
 * including what is cut when a start marker is missing. The remaining tests check PageSlice,
 * MarkerPos and IsWebLink on their own.
 */
#include "update/update_page.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zemblox {
namespace {

// One page and what reading it must give. The name also becomes the generated test name, so each
// must be unique and made only of letters and digits.
struct PageCase {
  const char* name;
  std::string body;
  std::string version;
  bool ask;
  std::string link;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ReadUpdatePageTest : public testing::TestWithParam<PageCase> {};

TEST_P(ReadUpdatePageTest, VersionQuestionAndLink) {
  const PageCase& c = GetParam();
  const UpdatePage page = ReadUpdatePage(c.body);
  EXPECT_EQ(page.version, c.version);
  EXPECT_EQ(page.ask, c.ask);
  EXPECT_EQ(page.link, c.link);
}

// A literal with its embedded NUL bytes kept.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  // N counts the literal's terminating NUL, which is dropped. Taking the length from the array
  // type keeps the embedded NULs that a const char* constructor would stop at.
  return std::string(text, N - 1);
}

// A whole link block appended to some pages. Its link comes back unchanged whatever the version
// part holds.
const std::string kDl = "[silk]http://zemblox.example/dl.html[ksilk]";

// The last argument names each instance after its case, so a failure reads as
// Pages/ReadUpdatePageTest.VersionQuestionAndLink/EmptyBody rather than as an index.
INSTANTIATE_TEST_SUITE_P(
    Pages, ReadUpdatePageTest,
    testing::Values(
        PageCase{"SameVersion", "<p>[tv]v.1.2[tvk]</p>" + kDl, "v.1.2", false,
                 "http://zemblox.example/dl.html"},
        PageCase{"NewerVersion", "[tv]v.1.3[tvk]" + kDl, "v.1.3", true, "http://zemblox.example/dl.html"},
        PageCase{"OlderVersionAsksToo", "[tv]v.1.1[tvk]", "v.1.1", true, ""},
        PageCase{"TrailingBlankDiffers", "[tv]v.1.2 [tvk]", "v.1.2 ", true, ""},
        PageCase{"CapitalVDiffers", "[tv]V.1.2[tvk]", "V.1.2", true, ""},
        PageCase{"NoMarkersAtAll", "<html>nothing here</html>", "", true, ""},
        PageCase{"EmptyBody", "", "", true, ""},
        // "[tvk]" alone: the text runs from the 4th byte of the page up to the marker.
        PageCase{"OnlyEndMarker", "abcv.1.2[tvk]", "v.1.2", false, ""},
        PageCase{"OnlyEndMarkerLonger", "<p>v.1.3</p>[tvk]", "v.1.3</p>", true, ""},
        PageCase{"OnlyEndMarkerAtFive", "abcd[tvk]", "d", true, ""},
        PageCase{"OnlyEndMarkerAtFour", "abc[tvk]", "", true, ""},
        PageCase{"OnlyEndMarkerFirst", "[tvk]v.1.2", "", true, ""},
        PageCase{"MarkersReversed", "[tvk]v.1.2[tv]", "", true, ""},
        PageCase{"OnlyStartMarker", "[tv]v.1.2", "", true, ""},
        PageCase{"AdjacentMarkers", "[tv][tvk]", "", true, ""},
        PageCase{"FirstOccurrenceWins", "[tv]v.1.2[tvk][tv]v.1.3[tvk]", "v.1.2", false, ""},
        PageCase{"VersionSpansLines", "[tv]v.1.2\r\n[tvk]", "v.1.2\r\n", true, ""},
        PageCase{"BytesUndecoded", Bytes("[tv]v.\xC2\xA0\x00\xFF[tvk]"), Bytes("v.\xC2\xA0\x00\xFF"), true, ""},
        // "[ksilk]" alone: the link runs from the 6th byte of the page.
        PageCase{"OnlyLinkEnd", "[tv]v.1.3[tvk]https://x.example/[ksilk]", "v.1.3", true,
                 ".1.3[tvk]https://x.example/"},
        PageCase{"OnlyLinkEndAtStart", "12345https://x.example/[ksilk]", "", true, "https://x.example/"},
        PageCase{"EmptyLink", "[tv]v.1.3[tvk][silk][ksilk]", "v.1.3", true, ""},
        PageCase{"OnlyLinkStart", "[tv]v.1.3[tvk][silk]http://x.example/", "v.1.3", true, ""},
        PageCase{"LinkMarkersReversed", "[ksilk]http://x.example/[silk]", "", true, ""},
        PageCase{"LinkStartAtEnd", "[tv]v.1.3[tvk][silk]", "v.1.3", true, ""}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// The start is 1-based and the count may be zero or negative, as marker positions produce them.
// Start 8 with count 3 on "0123456789" gives bytes 8 to 10, "789". Start 10 still gives the last
// byte, and 11 is past the end.
TEST(PageSliceTest, FollowsTheMarkerArithmetic) {
  const std::string body = "0123456789";
  EXPECT_EQ(PageSlice(body, 1, 3), "012");
  EXPECT_EQ(PageSlice(body, 8, 3), "789");
  EXPECT_EQ(PageSlice(body, 8, 99), "789") << "a count past the end stops at the end";
  EXPECT_EQ(PageSlice(body, 10, 1), "9");
  EXPECT_EQ(PageSlice(body, 11, 1), "") << "start beyond the body";
  EXPECT_EQ(PageSlice(body, 3, 0), "");
  EXPECT_EQ(PageSlice(body, 3, -7), "");
  EXPECT_EQ(PageSlice("", 1, 5), "");
}

// Positions are 1-based so that 0 can mean absent. The prefix cases matter because [tv] and [silk]
// share most of their bytes with [tvk] and [ksilk].
TEST(MarkerPosTest, OneBasedFirstOccurrenceZeroWhenAbsent) {
  EXPECT_EQ(MarkerPos("[tv]x[tv]", "[tv]"), 1);
  EXPECT_EQ(MarkerPos("ab[tvk]", "[tvk]"), 3);
  EXPECT_EQ(MarkerPos("ab[TVK]", "[tvk]"), 0) << "case-sensitive";
  EXPECT_EQ(MarkerPos("[tvk]", "[tv]"), 0) << "[tvk] does not contain [tv]";
  EXPECT_EQ(MarkerPos("[ksilk]", "[silk]"), 0) << "[ksilk] does not contain [silk]";
}

TEST(IsWebLinkTest, OnlyHttpAndHttpsInAnyCase) {
  struct LinkCase {
    const char* link;
    bool web;
  };
  const LinkCase cases[] = {
      {"http://zemblox.example/dl.html", true},
      {"https://zemblox.example/dl.html", true},
      {"HTTP://ZEMBLOX.EXAMPLE/", true},
      {"HtTpS://x", true},
      {"http://", true},
      {"", false},
      {"zemblox.example/dl.html", false},
      {"C:\\Windows\\notepad.exe", false},
      {"/usr/bin/xterm", false},
      {"file:///etc/passwd", false},
      {"FILE://etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://zemblox.example/", false},
      {"mailto:a@b.example", false},
      {"http:/x", false},
      {"http:x", false},
      {"http:", false},
      {"httpx://x", false},
      {" http://x", false},
      {"\nhttp://x", false},
  };
  for (const LinkCase& c : cases) EXPECT_EQ(IsWebLink(c.link), c.web) << '"' << c.link << '"';
}

}  // namespace
}  // namespace zemblox
