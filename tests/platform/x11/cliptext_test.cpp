// Other programs' clipboard targets as the platform's formats, and their text as
// CF_TEXT: Windows-1252, CR LF, one NUL at the end, '?' for what has no code;
// ours as theirs.
#include "core/limits.h"
#include "display/x11/cliptext.h"
#include <gtest/gtest.h>

namespace vst::display::x11 {
namespace {

// Tables of input bytes and expected bytes check the clipboard text conversions in both
// directions. Each TextCase goes through TextToCfText by way of the CfText suite, which compares
// the whole answer. The plain tests after it cover the input limit, the mapping of target names to
// formats and encodings, and the way back from CF_TEXT. No state passes from one test to another,
// so they can run in any order.
struct TextCase {
    const char* name;
    TextEncoding encoding;
    // A std::string carries its own length, so a case can hold a NUL in the middle of its input.
    std::string in;
    std::string out; // without the terminating NUL, which every answer has
};

class CfText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CfText, IsWindows1252WithCrLfAndOneNul) {
    const TextCase& c = GetParam();
    std::vector<uint8_t> got =
        TextToCfText(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size(), c.encoding);
    // Comparing by length as well as content makes a missing NUL fail, and a second one too.
    std::string want = c.out + '\0';
    EXPECT_EQ(std::string(got.begin(), got.end()), want);
}

constexpr auto U = TextEncoding::Utf8;
constexpr auto L = TextEncoding::Latin1;

// A well-formed character without a code gives one '?', however many bytes it takes: the four
// bytes f0 9f 98 80 give one. Malformed UTF-8 gives one for each byte, so the surrogate ed a0 80
// gives three. Literals are split after a hex escape where the next letter, such as b or A, would
// be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, CfText,
    ::testing::Values(
        TextCase{"Ascii", U, "hello, world", "hello, world"}, TextCase{"Empty", U, "", ""},
        TextCase{"LfBecomesCrLf", U, "one\ntwo\n", "one\r\ntwo\r\n"},
        TextCase{"CrLfStaysOneLineEnd", U, "one\r\ntwo\r\n\r\n", "one\r\ntwo\r\n\r\n"},
        TextCase{"ALoneCrEndsALine", U, "one\rtwo\n\rthree", "one\r\ntwo\r\n\r\nthree"},
        TextCase{"TabsAndControlsStay", U, "a\tb\x1b", "a\tb\x1b"},
        TextCase{"LatinLettersAndTheHighHalf", U,
                 "Caf\xc3\xa9 \xc3\xb1 \xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d \xc5\xb8",
                 "Caf\xe9 \xf1 \x80 \x93q\x94 \x9f"},
        TextCase{"NonLatinLettersBecomeQuestionMarks", U,
                 "\xd0\x9f\xd1\x80\xd0\xb8 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80!",
                 "??? ?? ?!"},
        TextCase{"AByteOrderMarkGoes", U, "\xef\xbb\xbfhi", "hi"},
        TextCase{"StrayContinuationBytes", U,
                 "a\x80\xbf"
                 "b",
                 "a??b"},
        TextCase{"ASequenceCutShortKeepsWhatFollows", U,
                 "\xe2\x82"
                 "A\xc3",
                 "??A?"},
        TextCase{"OverlongSurrogateAndTooHigh", U,
                 "\xc0\xaf|\xe0\x80\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\xf8\xff",
                 "??|???|???|????|??"},
        TextCase{"TheTextEndsAtANul", U, std::string("ab\0cd\n", 6), "ab"},
        TextCase{"Latin1KeepsItsLetters", L, "Caf\xe9\n\xff", "Caf\xe9\r\n\xff"},
        TextCase{"Latin1ControlsOfTheHighHalfHaveNoCode", L, "\x80\x85\x9f\xa0", "???\xa0"},
        TextCase{"Latin1EndsAtANulToo", L, std::string("x\0y", 3), "x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CfTextLimit, TextUpToTheLimitIsTakenAndLongerRefused) {
    std::vector<uint8_t> text(limits::kMaxClipboardTextBytes, 'a');
    std::vector<uint8_t> got = TextToCfText(text.data(), text.size(), TextEncoding::Utf8);
    ASSERT_EQ(got.size(), text.size() + 1);
    EXPECT_EQ(got.back(), 0);
    // Line ends double it: still taken, CR LF each.
    std::vector<uint8_t> lines(limits::kMaxClipboardTextBytes, '\n');
    // The limit counts the bytes that come in, not those that go out: n line feeds give 2n + 1
    // bytes and are still accepted.
    EXPECT_EQ(TextToCfText(lines.data(), lines.size(), TextEncoding::Latin1).size(),
              2 * lines.size() + 1);
    text.push_back('a');
    // An empty vector means refusal. It can't be confused with empty text, which gives a single
    // NUL byte.
    EXPECT_TRUE(TextToCfText(text.data(), text.size(), TextEncoding::Utf8).empty());
    // Text whose encoding is not known is not taken either.
    EXPECT_TRUE(TextToCfText(text.data(), 3, TextEncoding::Unknown).empty());
}

TEST(ClipTargets, StandForAPictureAndTextInTheOwnersOrder) {
    struct Case {
        std::vector<std::string> targets;
        // 1 is CF_TEXT and 8 is CF_DIB. Each format is listed once, at the place of the first
        // target that gives it: in the first row UTF8_STRING precedes image/png, hence 1, 8, and
        // the later STRING adds nothing.
        std::vector<uint16_t> formats;
    } cases[] = {
        {{"TARGETS", "TIMESTAMP", "UTF8_STRING", "image/png", "STRING", "TEXT"}, {1, 8}},
        {{"image/bmp", "image/png", "text/plain"}, {8, 1}},
        {{"text/plain;charset=utf-8"}, {1}},
        {{"image/x-MS-bmp"}, {8}},
        {{"TARGETS", "text/html", "text/uri-list", "COMPOUND_TEXT", "image/jpeg"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatsOfTargets(c.targets), c.formats) << c.targets.size() << " targets";
    EXPECT_EQ(EncodingOfTarget("UTF8_STRING"), TextEncoding::Utf8);
    // The charset is in capitals here and in small letters in the table above; both spellings must
    // be accepted.
    EXPECT_EQ(EncodingOfTarget("text/plain;charset=UTF-8"), TextEncoding::Utf8);
    EXPECT_EQ(EncodingOfTarget("text/plain"), TextEncoding::Utf8);
    EXPECT_EQ(EncodingOfTarget("STRING"), TextEncoding::Latin1);
    // Unknown is the encoding for which TextToCfText gives an empty answer.
    EXPECT_EQ(EncodingOfTarget("TEXT"), TextEncoding::Unknown);
    EXPECT_EQ(EncodingOfTarget("COMPOUND_TEXT"), TextEncoding::Unknown);
}

// Our text for other programs: LF line ends, up to its NUL, as UTF-8 and as
// ISO 8859-1 ('?' for what Windows-1252 has at 0x80-0x9F).
TEST(OurText, IsUtf8OrLatin1WithLfLineEnds) {
    struct Case {
        // One input serves both conversions. Byte 0x80 is the euro sign, three bytes in UTF-8 but
        // '?' in Latin-1, while 0x81 has no character in Windows-1252 and gives '?' in both.
        std::string cfText, utf8, latin1;
    } cases[] = {
        {std::string("plain\0", 6), "plain", "plain"},
        {std::string("one\r\ntwo\r\n\0", 11), "one\ntwo\n", "one\ntwo\n"},
        {"lone\rcr and no NUL", "lone\ncr and no NUL", "lone\ncr and no NUL"},
        {"Caf\xe9 \x80"
         "5 \x93q\x94 \x81",
         "Caf\xc3\xa9 \xe2\x82\xac"
         "5 \xe2\x80\x9cq\xe2\x80\x9d ?",
         "Caf\xe9 ?5 ?q? ?"},
        {std::string("up to\0 the NUL", 15), "up to", "up to"},
    };
    for (const Case& c : cases) {
        // The size goes along with the pointer because the text need not hold a NUL; the third
        // case ends only by its length.
        auto p = reinterpret_cast<const uint8_t*>(c.cfText.data());
        EXPECT_EQ(CfTextToUtf8(p, c.cfText.size()), c.utf8) << c.cfText;
        EXPECT_EQ(CfTextToLatin1(p, c.cfText.size()), c.latin1) << c.cfText;
    }
}

} // namespace
} // namespace vst::display::x11
