// Message order of creation and destruction, the queue's order (posted, input,
// then WM_PAINT), PeekMessage with ranges and filters, and TranslateMessage.
#include "msg_sequence.h"
#include "user_fixture.h"

namespace vst::test {
namespace {

using MessagesTest = UserTest;

// The entries marked kOptional may be there or not, so this list alone does not settle whether a
// hidden window is sized at creation; the test that uses it checks that separately.
const MsgSequence kCreateTopLevel = {"CreateWindow of a top-level window",
                                     {{WM_GETMINMAXINFO},
                                      {WM_NCCREATE},
                                      {WM_NCCALCSIZE},
                                      {WM_CREATE},
                                      {WM_SHOWWINDOW, kOptional},
                                      {WM_SIZE, kOptional},
                                      {WM_MOVE, kOptional}}};
// Sizes and places a window that was made hidden, on its first showing only.
const MsgSequence kFirstShow = {"first ShowWindow",
                                {{WM_SHOWWINDOW, kWParam, TRUE}, {WM_SIZE}, {WM_MOVE}}};
// The last entry is looked for at the parent, not at the child: WM_PARENTNOTIFY with WM_CREATE in
// its wParam, after the child has handled its own WM_CREATE.
const MsgSequence kCreateChild = {
    "CreateWindow of a child",
    {{WM_NCCREATE}, {WM_CREATE}, {WM_PARENTNOTIFY, kParent | kWParam, WM_CREATE}}};

// The window is made without WS_VISIBLE so that creation and first showing can be told apart.
// WM_SIZE and WM_MOVE belong to the first showing and must not come again on a second one.
TEST_F(MessagesTest, CreationSendsTheDocumentedOrderAndSizeMoveOnFirstShow) {
    int param = 42;
    HWND hwnd = CreateWindow("Logged", "T", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, 0, 0, 0, &param);
    ASSERT_NE(hwnd, 0);
    EXPECT_TRUE(MatchesSequence(Log(), hwnd, kCreateTopLevel));
    EXPECT_EQ(Messages(hwnd, {WM_SHOWWINDOW, WM_SIZE, WM_MOVE}), (std::vector<UINT>{}))
        << "made hidden: not sized or placed yet";
    // The last argument of CreateWindow must reach the window procedure as the same pointer, not
    // as a copy of the 42.
    EXPECT_EQ(LastCreateParams(), &param);
    Log().clear();
    // ShowWindow returns whether the window was visible before, not whether it succeeded, so FALSE
    // is right for the first showing.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));
    EXPECT_TRUE(MatchesSequence(Log(), hwnd, kFirstShow));
    RECT rc;
    GetClientRect(hwnd, &rc);
    for (const MsgRec& r : Log()) {
        if (r.msg == WM_SIZE) {
            // WM_SIZE carries the client width in the low word and the height in the high word, so
            // it is compared with the client rectangle and not with the 200 by 150 asked for.
            EXPECT_EQ(r.lp, MAKELPARAM(rc.right, rc.bottom));
        }
    }
    Log().clear();
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOWNORMAL)); // the previous visibility
    EXPECT_EQ(Messages(hwnd, {WM_SIZE, WM_MOVE}), (std::vector<UINT>{}));
}

TEST_F(MessagesTest, ChildCreationNotifiesTheParentAndKeepsItsIdAndExtraBytes) {
    HWND top = Top();
    Log().clear();
    // For a child the menu argument is its id, here 77, which comes back both in the parent's
    // notification and from GetDlgCtrlID.
    HWND child =
        CreateWindow("Plain", "c", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, top, HMENU(77), 0, nullptr);
    ASSERT_NE(child, 0);
    EXPECT_TRUE(MatchesSequence(Log(), child, kCreateChild));
    bool notified = false;
    // Handles fit in 16 bits here, so one lParam holds the child's handle in the low word and its
    // id in the high word.
    for (const MsgRec& r : Log())
        if (r.hwnd == top && r.msg == WM_PARENTNOTIFY && LOWORD(r.lp) == child &&
            HIWORD(r.lp) == 77)
            notified = true;
    EXPECT_TRUE(notified) << "the child's handle and id in lParam";
    EXPECT_EQ(GetDlgCtrlID(child), 77);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);
    EXPECT_TRUE(IsChild(top, child));
    // The setters return the old value, and 0 shows that the extra bytes start out cleared. The
    // word takes bytes 2 and 3 and the long bytes 4 to 7, so neither overwrites the other.
    EXPECT_EQ(SetWindowWord(child, 2, 0x1234), 0);
    EXPECT_EQ(GetWindowWord(child, 2), 0x1234);
    EXPECT_EQ(SetWindowLong(child, 4, 0x0BADF00D), 0);
    EXPECT_EQ(GetWindowLong(child, 4), 0x0BADF00D);
    // A word at offset 7 would need bytes 7 and 8. It reads as 0 rather than as part of the long
    // just stored, whose last byte is at 7.
    EXPECT_EQ(GetWindowWord(child, 7), 0); // past the extra bytes
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_CHILD);
}

// The tree is top with children a and b, a1 inside a, and a popup owned by top. WM_DESTROY goes
// down from parent to child, WM_NCDESTROY comes back up, and the owned popup is finished
// completely before top begins.
TEST_F(MessagesTest, DestructionGoesParentFirstAndFreesChildrenFirst) {
    HWND top = Top();
    HWND a =
        CreateWindow("Logged", "a", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, HMENU(1), 0, nullptr);
    HWND b = CreateWindow("Logged", "b", WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, top, HMENU(2), 0,
                          nullptr);
    HWND a1 =
        CreateWindow("Logged", "a1", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, HMENU(3), 0, nullptr);
    HWND owned = CreateWindow("Logged", "owned", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 80, 60,
                              top, 0, 0, nullptr);
    // The focus is put on the deepest window so that the test can see it dropped when that window
    // goes, though DestroyWindow was called on its grandparent.
    SetFocus(a1);
    ASSERT_EQ(GetFocus(), a1);
    Log().clear();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const MsgRec& r : Log())
        if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) order.push_back({r.hwnd, r.msg});
    // After the popup's pair, WM_DESTROY visits top, a, a1, b; then WM_NCDESTROY visits a1, a, b,
    // top. A parent therefore still exists while its children are being freed.
    std::vector<std::pair<HWND, UINT>> want = {
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},  {a, WM_DESTROY},
        {a1, WM_DESTROY},    {b, WM_DESTROY},       {a1, WM_NCDESTROY}, {a, WM_NCDESTROY},
        {b, WM_NCDESTROY},   {top, WM_NCDESTROY}};
    EXPECT_EQ(order, want);
    for (HWND h : {top, a, b, a1, owned})
        EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(GetActiveWindow(), 0);
    // No device context may be left on the ledger once the windows are gone.
    EXPECT_EQ(scenario().ledger().dcs, 0u);
}

TEST_F(MessagesTest, PostedAndInputComeBeforePaintAndPaintStaysUntilValidated) {
    HWND hwnd = Top("Plain");
    Pump();
    // The window is made dirty before anything is queued, so a queue that went by age alone would
    // hand out WM_PAINT first.
    InvalidateRect(hwnd, nullptr, TRUE);
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    POINT c{20, 20};
    ClientToScreen(hwnd, &c);
    // The point is converted to the screen because the display reports screen positions; the
    // message must bring it back to 20,20 in the client area.
    QueueMouse(display::EventType::MouseMove, c.x, c.y);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 1));
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(m.lParam, MAKELPARAM(20, 20));
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_PAINT));
    EXPECT_EQ(m.hwnd, hwnd);
    // Taking WM_PAINT does not validate; only BeginPaint (or ValidateRect) does.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_PAINT));
    DispatchMessage(&m); // DefWindowProc's BeginPaint/EndPaint
    // Painting validated the window, so the queue is empty and no further WM_PAINT is made.
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

// A loop that asks only for mouse messages, as a drag does, must not swallow or reorder the
// command, keys and paint waiting around them.
TEST_F(MessagesTest, MouseOnlyPeekLeavesEveryOtherMessageQueued) {
    HWND hwnd = Top("Plain");
    Pump();
    SetFocus(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
    PostMessage(hwnd, WM_COMMAND, 100, 0);
    POINT c{30, 30};
    ClientToScreen(hwnd, &c);
    // Key and mouse events are interleaved on purpose, so the filter has to skip over a waiting
    // key to reach the next button message.
    QueueKey(display::EventType::KeyDown, 'A');
    QueueMouse(display::EventType::ButtonDown, c.x, c.y, 1);
    QueueKey(display::EventType::KeyUp, 'A');
    QueueMouse(display::EventType::ButtonUp, c.x, c.y, 1);
    std::vector<UINT> mouse;
    MSG m;
    while (PeekMessage(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
        mouse.push_back(m.message);
    EXPECT_EQ(mouse, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    std::vector<UINT> rest;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        rest.push_back(m.message);
        // WM_PAINT comes back as long as the window is invalid, and nothing is dispatched here, so
        // without this call the loop would never end.
        if (m.message == WM_PAINT) ValidateRect(hwnd, nullptr);
    }
    // No WM_CHAR appears because this loop does not call TranslateMessage; the command comes first
    // as a posted message and the paint last.
    EXPECT_EQ(rest, (std::vector<UINT>{WM_COMMAND, WM_KEYDOWN, WM_KEYUP, WM_PAINT}));
}

TEST_F(MessagesTest, PeekFiltersByWindowAndNoRemoveKeepsTheMessage) {
    HWND a = Top("Plain"), b = Top("Plain");
    Pump();
    PostMessage(a, WM_USER, 1, 0);
    PostMessage(b, WM_USER, 2, 0);
    MSG m;
    // The message for a was posted earlier, yet the filter on b passes over it. PM_NOREMOVE leaves
    // b's message in place, so the next call gets the same one again.
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2);
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2);
    EXPECT_FALSE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    // Equal bounds select that single message number, and a null window takes it for either
    // window; a's message was still waiting after the peeks on b.
    ASSERT_TRUE(PeekMessage(&m, 0, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1);
    PostQuitMessage(3);
    // PeekMessage returns TRUE for WM_QUIT too, with the exit code in wParam, so a caller has to
    // look at the message itself to know when to stop.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 3);
}

TEST_F(MessagesTest, TranslateMessageMakesCharactersFromKeys) {
    HWND hwnd = Top("Plain");
    Pump();
    SetFocus(hwnd);
    Log().clear();
    // Each case gives a key, the modifiers held, and the character message expected. Ctrl+S gives
    // 0x13, the low five bits of 'S' (0x53), and Alt turns the result into WM_SYSCHAR.
    struct Case {
        uint16_t vk;
        uint32_t mods;
        UINT charMsg;
        WPARAM ch;
    } cases[] = {
        {'A', 0, WM_CHAR, 'a'},
        {'A', display::ModShift, WM_CHAR, 'A'},
        {'S', display::ModCtrl, WM_CHAR, 0x13},
        {'7', 0, WM_CHAR, '7'},
        {VK_RETURN, 0, WM_CHAR, '\r'},
        {'F', display::ModAlt, WM_SYSCHAR, 'f'},
    };
    // The modifiers travel inside the key event, so no separate Shift, Ctrl or Alt press is
    // queued. The log is emptied for each case, or a character from the one before could satisfy
    // the next.
    for (const Case& c : cases) {
        Log().clear();
        QueueKey(display::EventType::KeyDown, c.vk, c.mods);
        QueueKey(display::EventType::KeyUp, c.vk, c.mods);
        Pump();
        // The flag is needed because the comparison in the loop runs only for a matching message;
        // a character that never came would otherwise pass unnoticed.
        bool found = false;
        for (const MsgRec& r : Log())
            if (r.msg == c.charMsg) {
                EXPECT_EQ(r.wp, c.ch) << "vk " << c.vk;
                found = true;
            }
        EXPECT_TRUE(found) << "vk " << c.vk;
    }
}

TEST_F(MessagesTest, AltF4ClosesTheTopLevelWindow) {
    HWND hwnd = Top("Plain");
    Pump();
    SetFocus(hwnd);
    // VK_MENU is the Alt key. Its own press and release carry no modifier, while F4 carries
    // ModAlt, which is what makes it a system key that the default handling turns into closing the
    // window.
    QueueKey(display::EventType::KeyDown, VK_MENU, 0);
    QueueKey(display::EventType::KeyDown, VK_F4, display::ModAlt);
    QueueKey(display::EventType::KeyUp, VK_F4, display::ModAlt);
    QueueKey(display::EventType::KeyUp, VK_MENU, 0);
    Pump();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(MessagesTest, DoubleClicksOnlyForClassesThatAskForThem) {
    HWND dbl = Top("Logged", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND plain = Top("Plain", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    Pump();
    for (HWND h : {dbl, plain}) {
        RECT r;
        GetWindowRect(h, &r);
        // The pause of a second keeps the clicks on one window apart from those on the other.
        // Within a window the two presses are only 100 ms apart at the same point, close enough to
        // pair.
        display().advanceClock(1000);
        for (int i = 0; i < 2; ++i) {
            QueueMouse(display::EventType::ButtonDown, r.left + 10, r.top + 10, 1);
            display().advanceClock(100);
            QueueMouse(display::EventType::ButtonUp, r.left + 10, r.top + 10, 1);
        }
    }
    // The input is queued but not yet pumped, so clearing here drops only earlier entries and
    // loses none of the clicks.
    Log().clear();
    Pump();
    EXPECT_EQ(Messages(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
    // A class that did not ask for double clicks gets the second press as another WM_LBUTTONDOWN,
    // so no press is lost.
    EXPECT_EQ(Messages(plain, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
}

// Timers run on the display's clock: due after their interval, one WM_TIMER
// however late the look (no backlog), stopped by KillTimer and with their window.
TEST_F(MessagesTest, TimersComeDueOnTheClockWithoutABacklog) {
    HWND a = Top("Logged", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    HWND b = Top("Logged", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50);
    Pump();
    EXPECT_EQ(SetTimer(a, 7, 100, nullptr), 7u);
    EXPECT_EQ(SetTimer(b, 3, 100, nullptr), 3u);
    EXPECT_EQ(SetTimer(0, 0, 100, nullptr), 0u) << "no window and no procedure";
    // Counts the WM_TIMER entries since the log was last cleared. The log is kept between the
    // steps below, so the expected numbers are running totals: 0, 1, then 2.
    auto timers = [](HWND h) {
        size_t n = 0;
        for (const MsgRec& r : Log())
            if (r.hwnd == h && r.msg == WM_TIMER) ++n;
        return n;
    };
    Log().clear();
    // At 99 ms of a 100 ms interval nothing is due; the single millisecond added next reaches it
    // exactly.
    display().advanceClock(99);
    Pump();
    EXPECT_EQ(timers(a), 0u);
    display().advanceClock(1);
    Pump();
    EXPECT_EQ(timers(a), 1u);
    // Several intervals pass in this step, yet a's total rises by one only.
    display().advanceClock(450);
    Pump();
    EXPECT_EQ(timers(a), 2u) << "a late look gets one message";
    // Both timers are due at once and b's, with id 3, is the last one logged.
    EXPECT_EQ(Log().back().wp, 3u);
    EXPECT_TRUE(KillTimer(a, 7));
    EXPECT_FALSE(KillTimer(a, 7));
    // B's timer is never killed by hand; destroying its window has to stop it.
    DestroyWindow(b);
    display().advanceClock(500);
    Log().clear();
    Pump();
    EXPECT_EQ(timers(a), 0u);
    // The log may be empty, and back() on an empty vector is undefined, so emptiness is tested
    // first.
    EXPECT_TRUE(Log().empty() || Log().back().msg != WM_TIMER);
}

// Holds the procedure that was in place before the subclass. It must be set before SubclassProc
// handles a message, since every message is handed on through it.
WNDPROC g_subclassed = nullptr;
// A subclass: counts the WM_USER messages it sees and hands everything on.
LRESULT CALLBACK SubclassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The added 100 marks an answer that passed through the subclass, so the test can tell it from
    // the plain one.
    if (msg == WM_USER) return 100 + CallWindowProc(g_subclassed, h, msg, wp, lp);
    return CallWindowProc(g_subclassed, h, msg, wp, lp);
}

TEST_F(MessagesTest, ASubclassHandsMessagesOnThroughCallWindowProc) {
    HWND a = Top("Logged", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    g_subclassed = SetWindowProc(a, SubclassProc);
    // The subclass forwards to this pointer, so the test stops unless it is the class's own
    // LogProc.
    ASSERT_EQ(g_subclassed, WNDPROC(LogProc));
    Log().clear();
    EXPECT_EQ(SendMessage(a, WM_USER, 5, 6), 100); // DefWindowProc's 0, plus the subclass's
    // One entry shows that the message reached LogProc exactly once, and the checks after it show
    // that its parameters arrived unchanged.
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].msg, UINT(WM_USER));
    EXPECT_EQ(Log()[0].wp, 5u);
    EXPECT_EQ(Log()[0].lp, 6);
    EXPECT_EQ(SendMessage(a, WM_GETTEXTLENGTH, 0, 0), 3); // "Top", from the class's procedure
    EXPECT_EQ(CallWindowProc(nullptr, a, WM_USER, 0, 0), 0);
    // The class's procedure is put back so that the window's later messages no longer pass through
    // the subclass.
    SetWindowProc(a, g_subclassed);
}

TEST_F(MessagesTest, RegisteredMessagesAreOnePerNameWhateverItsCase) {
    UINT a = RegisterWindowMessage("vst-test-ping");
    UINT b = RegisterWindowMessage("vst-test-pong");
    // Registered messages lie from 0xC000 to 0xFFFF, clear of the WM_USER range that windows
    // number for themselves.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_NE(a, b);
    // The same name in other letter case must give the number already handed out, not a new one.
    EXPECT_EQ(RegisterWindowMessage("VST-Test-Ping"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
    // It travels as any message does.
    HWND w = Top("Logged", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    Log().clear();
    PostMessage(w, a, 1, 2);
    Pump();
    EXPECT_EQ(Messages(w, {a}), (std::vector<UINT>{a}));
}

} // namespace
} // namespace vst::test
