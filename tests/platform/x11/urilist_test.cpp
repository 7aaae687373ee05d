// The text/uri-list of a drop into local paths: file: URIs of this machine,
// percent-decoded, in order; everything else left out.
#include "display/x11/x11_urilist.h"
#include <gtest/gtest.h>

namespace vst::display::x11 {
namespace {

// Each UriCase gives a text/uri-list and the paths DecodeUriList must return for it, compared as
// whole vectors, so that order and number count too. The parameterised suite covers line ends,
// escapes, hosts and schemes, and a separate test covers the two limits.
struct UriCase {
    const char* name;
    std::string list;
    std::vector<std::string> paths;
};

class UriList : public ::testing::TestWithParam<UriCase> {};

TEST_P(UriList, GivesTheLocalPaths) {
    EXPECT_EQ(DecodeUriList(GetParam().list, "here.example"), GetParam().paths);
}

// A bad entry is dropped alone, and the good one after it must still come through. Escapes are
// decoded once, so %25 ends as a plain percent sign.
INSTANTIATE_TEST_SUITE_P(
    Lists, UriList,
    ::testing::Values(
        UriCase{"TwoFilesCrLf",
                "file:///tmp/a.bmp\r\nfile:///tmp/b.bmp\r\n",
                {"/tmp/a.bmp", "/tmp/b.bmp"}},
        UriCase{"BareLfAndNoFinalBreak", "file:///a\nfile:///b", {"/a", "/b"}},
        UriCase{"PercentEscapesAndBlanks",
                "file:///tmp/with%20space%2Fslash%25.bmp\r\n",
                {"/tmp/with space/slash%.bmp"}},
        UriCase{"NonAsciiEscapedAndRaw",
                "file:///tmp/caf%C3%A9.bmp\r\nfile:///tmp/\xc3\xb1"
                "and\xc3\xba.bmp\r\n",
                {"/tmp/caf\xc3\xa9.bmp", "/tmp/\xc3\xb1"
                                         "and\xc3\xba.bmp"}},
        UriCase{"LocalhostOurHostAndTheShortForm",
                "file://localhost/a\r\nFILE://HERE.example/b\r\nfile:/c\r\n",
                {"/a", "/b", "/c"}},
        UriCase{"OtherHostsAndSchemesLeftOut",
                "file://elsewhere/a\r\nhttp://here.example/b\r\nsmb://x/c\r\nfile:///ok\r\n",
                {"/ok"}},
        UriCase{
            "CommentsAndBlankLines", "# from a file manager\r\n\r\nfile:///x\r\n  \r\n", {"/x"}},
        UriCase{"BadEscapesNulAndRelativeLeftOut",
                "file:///a%2\r\nfile:///b%zz\r\nfile:///c%00d\r\nfile:relative\r\nfile://\r\n"
                "file:///fine\r\n",
                {"/fine"}},
        UriCase{"QueryAndFragmentEndThePath", "file:///a.bmp?x=1#y\r\n", {"/a.bmp"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UriListLimits, ManyFilesAndLongPathsAreCut) {
    std::string many;
    // Ten entries more than the limit; the answer must stop at the limit rather than come back
    // empty.
    for (size_t i = 0; i < kUriListMaxFiles + 10; ++i)
        many += "file:///f" + std::to_string(i) + "\r\n";
    EXPECT_EQ(DecodeUriList(many, "").size(), kUriListMaxFiles);
    // The slash and kUriPathMax + 1 letters make a path over the limit. It is left out whole, not
    // shortened, and /b still follows.
    std::string longPath = "file:///" + std::string(kUriPathMax + 1, 'a') + "\r\nfile:///b\r\n";
    EXPECT_EQ(DecodeUriList(longPath, ""), (std::vector<std::string>{"/b"}));
}

} // namespace
} // namespace vst::display::x11
