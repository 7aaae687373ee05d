// SHELL's drop calls on the headless display: DragAcceptFiles marks a window and
// its surface; a scripted drop reaches the nearest window that takes files as
// WM_DROPFILES, with an HDROP that DragQueryFile (count, length and name forms)
// and DragQueryPoint read and DragFinish frees; the source learns from the
// window's answer whether the files were taken; where no window takes files, or
// the one that would is disabled, nothing is posted and the drop is refused.
#include "shell/shell_internal.h"
#include "shellapi.h"
#include "user_fixture.h"

namespace vst::test {
namespace {

using DropTest = UserTest;

// What the window saw of its last WM_DROPFILES.
struct Seen {
    HWND hwnd = 0;
    UINT count = 0;
    std::vector<UINT> lengths;
    std::vector<std::string> names;
    std::string cut; // the first name into a 5-byte buffer
    UINT cutLength = 0;
    UINT pastTheEnd = 1;
    POINT pt{-1, -1};
    BOOL inClient = FALSE;
};
Seen& Last() {
    static Seen seen;
    return seen;
}
LRESULT& Answer() {
    static LRESULT answer = 0;
    return answer;
}

LRESULT DropProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_DROPFILES) return DefWindowProc(hwnd, msg, wp, lp);
    HDROP h = HDROP(wp);
    Seen s;
    s.hwnd = hwnd;
    s.count = DragQueryFile(h, 0xFFFF, nullptr, 0);
    for (UINT i = 0; i < s.count; ++i) {
        UINT n = DragQueryFile(h, i, nullptr, 0);
        std::string name(n + 1, '\0');
        DragQueryFile(h, i, name.data(), UINT(name.size()));
        name.resize(n);
        s.lengths.push_back(n);
        s.names.push_back(name);
    }
    char cut[5] = "xxxx";
    s.cutLength = DragQueryFile(h, 0, cut, sizeof cut);
    s.cut = cut;
    s.pastTheEnd = DragQueryFile(h, s.count, nullptr, 0);
    s.inClient = DragQueryPoint(h, &s.pt);
    DragFinish(h);
    Last() = s;
    return Answer();
}

class Drops : public DropTest {
  protected:
    void SetUp() override {
        DropTest::SetUp();
        Register("Drop", DropProc, 0, HBRUSH(COLOR_WINDOW + 1));
        Last() = Seen{};
        Answer() = 0;
        top_ = Top("Drop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 300, 200);
        child_ = CreateWindow("Plain", "c", WS_CHILD | WS_VISIBLE, 20, 30, 80, 40, top_, HMENU(1),
                              0, nullptr);
        Pump();
    }
    // A point on the child, on the screen.
    Point OnChild() {
        POINT pt{25, 15};
        ClientToScreen(child_, &pt);
        return Point{pt.x, pt.y};
    }
    HWND top_ = 0, child_ = 0;
};

TEST_F(Drops, TheNearestWindowThatTakesFilesReadsThemAndTheSourceHearsTheyWereTaken) {
    size_t blocks = scenario().ledger().globalBlocks;
    EXPECT_FALSE(display().dragOver(OnChild())) << "no window takes files yet";
    DragAcceptFiles(top_, TRUE);
    EXPECT_EQ(GetWindowLong(top_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, WS_EX_ACCEPTFILES);
    EXPECT_TRUE(display().dragOver(OnChild()));
    const std::vector<std::string> files = {"/tmp/one.bmp", "/tmp/a name with blanks.bmp",
                                            "/tmp/caf\xc3\xa9.bmp"};
    uint32_t id = display().dropFiles(OnChild(), files);
    Pump();
    const Seen& s = Last();
    EXPECT_EQ(s.hwnd, top_) << "the child takes no files: its parent gets them";
    EXPECT_EQ(s.count, 3u);
    EXPECT_EQ(s.names, files);
    EXPECT_EQ(s.lengths, (std::vector<UINT>{12, 27, 14}));
    EXPECT_EQ(s.cut, "/tmp");
    EXPECT_EQ(s.cutLength, 4u);
    EXPECT_EQ(s.pastTheEnd, 0u);
    POINT want{25, 15};
    ClientToScreen(child_, &want);
    ScreenToClient(top_, &want);
    EXPECT_EQ(s.pt.x, want.x);
    EXPECT_EQ(s.pt.y, want.y);
    EXPECT_TRUE(s.inClient);
    EXPECT_EQ(display().dropAnswer(id), 1);
    EXPECT_EQ(shell::PendingDrops(), 0u);
    EXPECT_EQ(scenario().ledger().globalBlocks, blocks) << "DragFinish freed the HDROP";
}

// Each way a drop is not taken; `posted` says whether the window saw it.
struct Refusal {
    const char* name;
    void (*arrange)(HWND top, HWND child);
    bool onDesktop;
    bool posted;
};

class Refused : public Drops, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refused, TheSourceHearsTheFilesWereNotTaken) {
    const Refusal& c = GetParam();
    c.arrange(top_, child_);
    Point at = c.onDesktop ? Point{600, 460} : OnChild();
    EXPECT_EQ(display().dragOver(at), c.posted);
    uint32_t id = display().dropFiles(at, {"/tmp/x.bmp"});
    Pump();
    EXPECT_EQ(display().dropAnswer(id), 0);
    EXPECT_EQ(Last().hwnd != 0, c.posted);
    EXPECT_EQ(shell::PendingDrops(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Refused,
    ::testing::Values(Refusal{"NoWindowAccepts", [](HWND, HWND) {}, false, false},
                      Refusal{"AcceptingIsTakenBack",
                              [](HWND top, HWND) {
                                  DragAcceptFiles(top, TRUE);
                                  DragAcceptFiles(top, FALSE);
                              },
                              false, false},
                      Refusal{"TheWindowIsDisabled",
                              [](HWND top, HWND) {
                                  DragAcceptFiles(top, TRUE);
                                  EnableWindow(top, FALSE);
                              },
                              false, false},
                      Refusal{"OnTheDesktop", [](HWND top, HWND) { DragAcceptFiles(top, TRUE); },
                              true, false},
                      Refusal{"TheWindowAnswersItDidNotTakeThem",
                              [](HWND top, HWND) {
                                  DragAcceptFiles(top, TRUE);
                                  Answer() = 1;
                              },
                              false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropTest, AnythingButAnHdropReadsAsNothingAndIsNotFreed) {
    HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    char buf[8] = "keep";
    POINT pt{7, 7};
    for (HDROP h : {HDROP(0), HDROP(other), HDROP(0x7777)}) {
        EXPECT_EQ(DragQueryFile(h, 0xFFFF, nullptr, 0), 0u);
        EXPECT_EQ(DragQueryFile(h, 0, buf, sizeof buf), 0u);
        EXPECT_FALSE(DragQueryPoint(h, &pt));
        DragFinish(h);
    }
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(pt.x, 7);
    EXPECT_NE(GlobalSize(other), 0u) << "DragFinish freed a block that was no HDROP";
    GlobalFree(other);
}

} // namespace
} // namespace vst::test
