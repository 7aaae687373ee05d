// Input routing: capture (also outside our windows), the cursor and its
// display count, WindowFromPoint over our windows, foreign windows and the
// desktop, mouse activation and focus.
#include "msg_sequence.h"
#include "user_fixture.h"

namespace vst::test {
namespace {

using InputTest = UserTest;

// A owns the capture, so three events at points outside it must still reach it, in its own client
// coordinates. B and the foreign window lie under two of the points to show that neither draws the
// message away.
TEST_F(InputTest, CaptureRoutesEveryMouseMessageWithClientCoordinates) {
    HWND a = Top("Plain", WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    HWND b = Top("Plain", WS_POPUP | WS_VISIBLE, 300, 100, 100, 100);
    Surface grey(50, 50, 24, PackRgb(Rgb{10, 20, 30}));
    // The foreign window's outer rectangle is 50 by 50, the size of the surface made for it; the
    // second rectangle is its client area, which takes in the point 460,310 pressed below.
    scenario().addForeignWindow(Rect{450, 300, 500, 350}, Rect{455, 320, 495, 345}, grey, "Other");
    Pump();
    EXPECT_EQ(SetCapture(a), 0);
    // Taking the capture must also grab the display's pointer, which is what lets events outside
    // our windows come in; ReleaseCapture has to give that grab up again.
    EXPECT_TRUE(display().pointerGrabbed());
    Log().clear();
    QueueMouse(display::EventType::MouseMove, 310, 110);     // over b
    QueueMouse(display::EventType::ButtonDown, 460, 310, 1); // over the foreign window
    QueueMouse(display::EventType::ButtonUp, 20, 30, 1);     // over the desktop
    Pump();
    std::vector<std::pair<UINT, LPARAM>> got;
    // The log holds messages of more than one window, so the handle is checked for each mouse
    // message; one that went to b would fail here and also add an extra pair to the list.
    for (const MsgRec& r : Log())
        if (r.msg >= WM_MOUSEFIRST && r.msg <= WM_MOUSELAST) {
            EXPECT_EQ(r.hwnd, a);
            got.push_back({r.msg, r.lp});
        }
    // A popup without a border has its client origin at its window origin, here 100,100. The press
    // at 460,310 becomes 360,210, and the release at 20,30 becomes -80,-70, which MAKELPARAM packs
    // as two 16-bit words, so a reader must take them as signed.
    EXPECT_EQ(got, (std::vector<std::pair<UINT, LPARAM>>{{WM_MOUSEMOVE, MAKELPARAM(210, 10)},
                                                         {WM_LBUTTONDOWN, MAKELPARAM(360, 210)},
                                                         {WM_LBUTTONUP, MAKELPARAM(-80, -70)}}));
    EXPECT_TRUE(Messages(b, {WM_MOUSEMOVE}).empty());
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_FALSE(display().pointerGrabbed());
    // Without the capture, the same events reach b or nobody.
    Log().clear();
    QueueMouse(display::EventType::MouseMove, 310, 110);
    // This point is right of b, which ends at x 400, and on the foreign window, so b's count stays
    // at one move and a gets none.
    QueueMouse(display::EventType::MouseMove, 460, 310);
    Pump();
    EXPECT_EQ(Messages(b, {WM_MOUSEMOVE}).size(), 1u);
    EXPECT_TRUE(Messages(a, {WM_MOUSEMOVE}).empty());
    POINT pt;
    // The cursor position follows the last event even though that move reached no window of ours.
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 460);
    EXPECT_EQ(pt.y, 310);
}

// A loop that polls the queue itself must read, at each message, the cursor position belonging to
// that message and not the newest one.
TEST_F(InputTest, ModalMouseLoopSeesMessagesInOrderWithTheirOwnCursorPositions) {
    // The area grab reads GetCursorPos for each mouse message it takes.
    HWND a = Top("Plain", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    SetCapture(a);
    // The three events are queued before the first is read. If GetCursorPos gave the latest
    // position, the loop would see 60,70 three times.
    QueueMouse(display::EventType::ButtonDown, 10, 10, 1);
    QueueMouse(display::EventType::MouseMove, 40, 50);
    QueueMouse(display::EventType::ButtonUp, 60, 70, 1);
    std::vector<Point> seen;
    MSG m;
    // The messages are taken straight from the queue and never dispatched, so the position has to
    // change when PeekMessage removes a message, not when a window procedure handles it.
    while (PeekMessage(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        POINT p;
        GetCursorPos(&p);
        seen.push_back(Point{p.x, p.y});
    }
    EXPECT_EQ(seen, (std::vector<Point>{{10, 10}, {40, 50}, {60, 70}}));
    ReleaseCapture();
}

// The cursor's shape and its display count are separate: SetCursor changes the first, ShowCursor
// the second, and the display shows the shape only while the count is 0 or more.
TEST_F(InputTest, ShowCursorCountsAndSetCursorReturnsThePrevious) {
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    HCURSOR wait = LoadCursor(0, IDC_WAIT);
    HCURSOR cross = LoadCursor(0, IDC_CROSS);
    ASSERT_NE(arrow, 0);
    EXPECT_NE(wait, arrow);
    EXPECT_EQ(LoadCursor(0, IDC_WAIT), wait); // the same shared cursor
    // The arrow is the cursor in force when the test begins, so it comes back as the previous one.
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(display().currentCursor(), display().standardCursor(display::StdCursor::Wait));
    EXPECT_EQ(SetCursor(cross), wait);
    // The count starts at 0 and each call returns the new value: up to 1, down to 0, then to -1,
    // where the cursor disappears.
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_EQ(ShowCursor(FALSE), 0);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(display().currentCursor(), 0u); // hidden below 0
    EXPECT_EQ(ShowCursor(TRUE), 0);
    // Hiding did not lose the shape: the cross set before the count fell is shown again at 0.
    EXPECT_EQ(display().currentCursor(), display().standardCursor(display::StdCursor::Cross));
}

TEST_F(InputTest, ClassCursorIsSetOnMouseMoves) {
    HWND a = Top("Plain", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    // A cursor other than the class's own is set first; otherwise the arrow found after the move
    // could simply be the one left from the start.
    SetCursor(LoadCursor(0, IDC_WAIT));
    QueueMouse(display::EventType::MouseMove, 50, 50);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_ARROW));
    (void)a;
}

TEST_F(InputTest, WindowFromPointFindsDeepestWindowsForeignWindowsAndTheDesktop) {
    HWND top = Top("Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200);
    // The control covers 10..50 by 10..30 of the client area, so 15,15 hits it while 200,100 hits
    // only its parent.
    HWND ctl = CreateWindow("Plain", "ctl", WS_CHILD | WS_VISIBLE | WS_DISABLED, 10, 10, 40, 20,
                            top, HMENU(5), 0, nullptr);
    Surface px(200, 150, 24, PackRgb(Rgb{1, 2, 3}));
    display::ForeignId fid = scenario().addForeignWindow(
        Rect{400, 250, 600, 400}, Rect{404, 280, 596, 396}, px, "Other program");
    Pump();
    POINT inCtl{15, 15};
    ClientToScreen(top, &inCtl);
    EXPECT_EQ(WindowFromPoint(inCtl), ctl); // disabled windows are found too
    POINT inClient{200, 100};
    ClientToScreen(top, &inClient);
    EXPECT_EQ(WindowFromPoint(inClient), top);
    // Y 470 is below our window and the foreign one, which leaves the desktop.
    EXPECT_EQ(WindowFromPoint(POINT{5, 470}), GetDesktopWindow());

    HWND other = WindowFromPoint(POINT{450, 300});
    // A foreign window gets a handle of its own that the ordinary window calls accept; the checks
    // that follow need it, so a null one ends the test here.
    ASSERT_NE(other, 0);
    EXPECT_EQ(other, scenario().foreignHwnd(fid));
    EXPECT_TRUE(IsWindow(other));
    RECT r;
    GetWindowRect(other, &r);
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), (Rect{400, 250, 600, 400}));
    GetClientRect(other, &r);
    // The client rectangle is given from 0,0: 596 - 404 = 192 wide and 396 - 280 = 116 high.
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), (Rect{0, 0, 192, 116}));
    POINT c{0, 0};
    ClientToScreen(other, &c);
    EXPECT_EQ(c.x, 404);
    EXPECT_EQ(c.y, 280);
    EXPECT_EQ(scenario().text(other), "Other program");
    // Our window in front of it, then SetWindowPos raises the foreign window.
    SetWindowPos(top, HWND_TOP, 350, 240, 0, 0, SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(POINT{450, 300}), top);
    // With SWP_NOMOVE and SWP_NOSIZE the four zeros are ignored, so only the stacking order
    // changes and the foreign window keeps its place.
    EXPECT_TRUE(SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_DRAWFRAME));
    EXPECT_TRUE(UpdateWindow(other));
    EXPECT_EQ(WindowFromPoint(POINT{450, 300}), other);
    // The screen must show the foreign window's own pixels again where ours had covered them, not
    // just report it as the window at that point.
    EXPECT_EQ(scenario().screenPixel(450, 300), (Rgb{1, 2, 3}));
}

// The window that loses the activation to a click on another: made inactive,
// then it loses the focus (as the activation moves it, not from inside the
// other's DefWindowProc).
const MsgSequence kDeactivated = {
    "deactivated",
    {{WM_NCACTIVATE, kWParam, FALSE}, {WM_ACTIVATE, kWParam, WA_INACTIVE}, {WM_KILLFOCUS}}};
// The window clicked: asked first, then activated, focused by its DefWindowProc
// of WM_ACTIVATE, then the click.
const MsgSequence kActivatedByAClick = {"activated by a click",
                                        {{WM_MOUSEACTIVATE},
                                         {WM_QUERYNEWPALETTE},
                                         {WM_NCACTIVATE, kWParam, TRUE},
                                         {WM_ACTIVATE, kWParam, WA_CLICKACTIVE},
                                         {WM_SETFOCUS, kDefProc},
                                         {WM_LBUTTONDOWN}}};

TEST_F(InputTest, AClickActivatesAndActivationMovesTheFocus) {
    HWND a = Top("Logged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
    HWND b = Top("Logged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 200, 150);
    Pump();
    // B was created last and visible, so it holds both activation and focus before the click.
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    Log().clear();
    // The point is inside a's client area and left of b, so the press activates a and also arrives
    // as a plain WM_LBUTTONDOWN.
    QueueMouse(display::EventType::ButtonDown, 100, 100, 1);
    QueueMouse(display::EventType::ButtonUp, 100, 100, 1);
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_TRUE(MatchesSequence(Log(), b, kDeactivated));
    EXPECT_TRUE(MatchesSequence(Log(), a, kActivatedByAClick));
}

TEST_F(InputTest, KeysGoToTheFocusOrAsSystemKeysToTheActiveWindow) {
    HWND a = Top("Logged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
    Pump();
    // Without a focus window a stays active, and the key goes to it as WM_SYSKEYDOWN though Alt is
    // not held.
    SetFocus(0);
    Log().clear();
    QueueKey(display::EventType::KeyDown, 'X');
    Pump();
    EXPECT_EQ(Messages(a, {WM_KEYDOWN, WM_SYSKEYDOWN}), (std::vector<UINT>{WM_SYSKEYDOWN}));
    SetFocus(a);
    Log().clear();
    QueueKey(display::EventType::KeyDown, 'X');
    Pump();
    EXPECT_EQ(Messages(a, {WM_KEYDOWN, WM_SYSKEYDOWN}), (std::vector<UINT>{WM_KEYDOWN}));
    // The top bit of the 16-bit state means down, which makes the value negative.
    EXPECT_LT(GetKeyState('X'), 0);
    // The state of the key now, as the display reported it, and of the mouse
    // buttons; bit 0 says it was pressed since the last question.
    EXPECT_EQ(GetAsyncKeyState('X'), int(int16_t(0x8001)));
    // The question just before used up bit 0, so only the down bit is left.
    EXPECT_EQ(GetAsyncKeyState('X'), int(int16_t(0x8000)));
    EXPECT_EQ(GetAsyncKeyState('Y'), 0);
    QueueKey(display::EventType::KeyUp, 'X');
    QueueMouse(display::EventType::ButtonDown, 20, 20, 3);
    Pump();
    EXPECT_EQ(GetAsyncKeyState('X'), 0);
    // A press and its release between two questions still shows once.
    QueueKey(display::EventType::KeyDown, 'Y');
    QueueKey(display::EventType::KeyUp, 'Y');
    Pump();
    EXPECT_EQ(GetAsyncKeyState('Y'), 1);
    EXPECT_EQ(GetAsyncKeyState('Y'), 0);
    // Button 3 of the display is the right button, and it is read through the same call as keys.
    EXPECT_LT(GetAsyncKeyState(VK_RBUTTON), 0);
    QueueMouse(display::EventType::ButtonUp, 20, 20, 3);
    Pump();
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
}

} // namespace
} // namespace vst::test

namespace vst::test {
namespace {

// The owner is disabled while its dialog is up, as for a modal dialog. A press on the owner must
// give it no button message, client or non-client, and must leave the dialog active.
TEST_F(UserTest, APressOnAWindowDisabledByItsDialogGoesToTheDialog) {
    HWND owner = Top("Logged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    HWND dlg = CreateWindow("Logged", "dlg", WS_POPUP | WS_CAPTION | WS_VISIBLE, 350, 50, 150, 100,
                            owner, 0, 0, nullptr);
    EnableWindow(owner, FALSE);
    Pump();
    // Activation of the owner is asked for just before the press; whatever comes of that, the
    // dialog must be the active window afterwards.
    SetActiveWindow(owner);
    Log().clear();
    // The point lies in the owner and left of the dialog, which begins at x 350, so the dialog
    // cannot become active by being hit itself.
    QueueMouse(display::EventType::ButtonDown, 100, 100, 1);
    QueueMouse(display::EventType::ButtonUp, 100, 100, 1);
    Pump();
    EXPECT_TRUE(Messages(owner, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_NCLBUTTONDOWN}).empty());
    EXPECT_EQ(GetActiveWindow(), dlg);
}

} // namespace
} // namespace vst::test
