// Message boxes: a real modal dialog built in memory with an icon, the text
// (line breaks kept, wrapped and sized to fit), the buttons of the MB_ type with
// its default button; the record the scenario harness reads.
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/draw31.h"
#include "user/dialogs/msgbox_info.h"
#include "user/core/monitors.h"
#include <algorithm>
#include <vector>

namespace vst::user {
namespace {

// Builds a message box, runs it and returns the id of the chosen button. MessageBox fills a
// BoxContext, lets Layout work out the rectangles in pixels, and runs a dialog template that has
// no items. At WM_INITDIALOG BoxProc moves the context into the dialog window, and InitBox creates
// the controls from the stored layout. The layout must therefore be complete before the dialog
// starts. IconProc paints the icon child, and GetMsgBoxInfo lets other code look at an open box.
struct BoxButton {
    int id;
    const char* label;
};

// Rectangles are in client pixels. rcButtons runs parallel to buttons, and rcIcon means something
// only when icon is set.
struct BoxLayout {
    std::vector<BoxButton> buttons;
    int defIndex = 0;
    LPCSTR icon = nullptr; // IDI_ name or nullptr
    RECT rcIcon{}, rcText{};
    std::vector<RECT> rcButtons;
    int cxClient = 0, cyClient = 0;
};

// What a message box keeps with its dialog window.
struct BoxContext : WindowState {
    static constexpr WindowSlot kSlot = WindowSlot::MessageBox;
    MsgBoxInfo info;
    BoxLayout layout;
};

std::vector<BoxButton> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    // Plain MB_OK and unknown types end here, so the list is never empty and index 0 is a valid
    // default.
    default: return {{IDOK, "OK"}};
    }
}

LPCSTR IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

// Lays the box out in pixels with the system font, for a monitor `cxMonitor` wide.
BoxLayout Layout(const std::string& text, const std::string& caption, UINT type, int cxMonitor) {
    BoxLayout l;
    l.buttons = ButtonsOf(type);
    int def = (type & MB_DEFMASK) >> 8;
    // A default beyond the last button falls back to the first: asking for the third button (def
    // 2) of a Yes/No box gives 0.
    l.defIndex = def < int(l.buttons.size()) ? def : 0;
    l.icon = IconOf(type);
    TEXTMETRIC tm = FontMetrics(0);
    int bx = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
    int by = tm.tmHeight > 0 ? tm.tmHeight : 16;
    int margin = bx * 2;
    int cxIcon = GetSystemMetrics(SM_CXICON), cyIcon = GetSystemMetrics(SM_CYICON);
    if (cxIcon <= 0) cxIcon = 32;
    if (cyIcon <= 0) cyIcon = 32;
    if (cxMonitor <= 0) cxMonitor = 640;

    // Text wraps at five eighths of the monitor: 400 pixels on one 640 wide.
    int maxText = cxMonitor * 5 / 8;
    RECT tr;
    SetRect(&tr, 0, 0, maxText, by);
    int textW = 0, textH = by, capW = 0, labelW = 0;
    if (HDC hdc = GetDC(0)) {
        {
            // The inner block ends this font scope before ReleaseDC, while the device context is
            // still valid.
            FontScope fs(hdc, 0);
            // DT_NOPREFIX matches the SS_NOPREFIX of the text control, so an "&" is measured the
            // way it is shown.
            if (!text.empty())
                DrawText(hdc, text.c_str(), int(text.size()), &tr,
                         DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
            textW = tr.right - tr.left;
            textH = std::max<int>(tr.bottom - tr.top, by);
            capW = TextWidth(hdc, caption);
            for (const BoxButton& b : l.buttons) {
                RECT br;
                SetRect(&br, 0, 0, 1000, by);
                // Here prefixes stay on, so the "&" of a label adds no width.
                DrawText(hdc, b.label, -1, &br, DT_CALCRECT | DT_SINGLELINE);
                labelW = std::max<int>(labelW, br.right - br.left);
            }
        }
        ReleaseDC(0, hdc);
    } else {
        // Without a device context the size is estimated from the average character width; the
        // longest labels show six characters.
        textW = int(text.size()) * bx;
        labelW = 6 * bx;
    }
    // DT_CALCRECT widens the rectangle for a single word longer than the line, so the limit is
    // applied again.
    if (textW > maxText) textW = maxText;

    int x = margin, y = margin;
    int bodyH = textH;
    if (l.icon) {
        SetRect(&l.rcIcon, x, y, x + cxIcon, y + cyIcon);
        x += cxIcon + margin;
        bodyH = std::max(bodyH, cyIcon);
    }
    // Text lower than the icon is centred beside it: 16 pixels of text next to a 32 pixel icon
    // start 8 lower.
    int textTop = y + (l.icon && textH < cyIcon ? (cyIcon - textH) / 2 : 0);
    SetRect(&l.rcText, x, textTop, x + textW, textTop + textH);

    // The buttons share one width, from the widest label plus bx on each side. With bx 8 and a 48
    // pixel label that is 64, which is also the minimum of 8 * bx.
    int bw = std::max(labelW + 2 * bx, bx * 8);
    int bh = by * 7 / 4;
    int gap = bx * 2;
    int n = int(l.buttons.size());
    int rowW = n * bw + (n - 1) * gap;
    // The widest of text, button row and caption decides. Two 64 pixel buttons with a gap of 16
    // make a row of 144, so with margins of 16 the box is at least 176 wide.
    int width =
        std::max({int(l.rcText.right) + margin, rowW + 2 * margin, capW + 4 * bx + 2 * margin});
    int rowY = y + bodyH + margin;
    int rowX = (width - rowW) / 2;
    for (int i = 0; i < n; ++i) {
        RECT r;
        SetRect(&r, rowX + i * (bw + gap), rowY, rowX + i * (bw + gap) + bw, rowY + bh);
        l.rcButtons.push_back(r);
    }
    // Centre the icon and text block when the buttons make the box wider.
    int blockW = l.rcText.right - (l.icon ? l.rcIcon.left : l.rcText.left);
    // For a width of 176, margins of 16 and 60 pixels of text without an icon, the shift is (176 -
    // 32 - 60) / 2 = 42.
    int shift = (width - 2 * margin - blockW) / 2;
    if (shift > 0) {
        OffsetRect(&l.rcIcon, shift, 0);
        OffsetRect(&l.rcText, shift, 0);
    }
    l.cxClient = width;
    l.cyClient = rowY + bh + margin * 3 / 4;
    return l;
}

// The icon of a message box: the system icon, or one drawn here.
} // namespace

LRESULT CALLBACK IconProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Reports the background as erased, since WM_PAINT fills the whole client area anyway; erasing
    // first would only flicker.
    if (msg == WM_ERASEBKGND) return 1;
    if (msg != WM_PAINT) return DefWindowProc(h, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return 0;
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH bk = ControlColors(h, hdc, CTLCOLOR_MSGBOX);
    FillRect(hdc, &rc, bk);
    // The control id carries the icon's resource number, put there by InitBox, and is turned back
    // into a resource name here.
    int id = GetDlgCtrlID(h);
    LPCSTR name = MAKEINTRESOURCE(id);
    HICON icon = LoadIcon(0, name);
    if (icon) {
        DrawIcon(hdc, 0, 0, icon);
    } else {
        COLORREF fill = RGB(255, 0, 0);
        const char* mark = "!";
        if (name == IDI_HAND)
            mark = "X";
        else if (name == IDI_QUESTION)
            fill = RGB(0, 255, 255), mark = "?";
        else if (name == IDI_EXCLAMATION)
            fill = RGB(255, 255, 0), mark = "!";
        else if (name == IDI_ASTERISK)
            fill = RGB(0, 0, 255), mark = "i";
        SolidBrush b(fill);
        HGDIOBJ oldB = SelectObject(hdc, b.get());
        HGDIOBJ oldP = SelectObject(hdc, GetStockObject(BLACK_PEN));
        Ellipse(hdc, 0, 0, 32, 32);
        // The old pen and brush go back before b leaves its scope, because GDI cannot properly
        // delete a brush that is still selected.
        SelectObject(hdc, oldP);
        SelectObject(hdc, oldB);
        FontScope fs(hdc, 0);
        SetBkMode(hdc, TRANSPARENT);
        // White marks go on the red and blue discs, black ones on the light cyan and yellow.
        SetTextColor(hdc,
                     name == IDI_HAND || name == IDI_ASTERISK ? RGB(255, 255, 255) : RGB(0, 0, 0));
        RECT tr;
        SetRect(&tr, 0, 0, 32, 32);
        DrawText(hdc, mark, 1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(h, &ps);
    return 0;
}

namespace {

void InitBox(HWND dlg, BoxContext* ctx) {
    const BoxLayout& l = ctx->layout;
    HINSTANCE inst = 0;
    // Layout measured with the system font, so the controls must use it too or the text would not
    // fit its rectangles.
    HFONT font = HFONT(GetStockObject(SYSTEM_FONT));
    auto make = [&](const char* cls, const char* text, DWORD style, const RECT& r, int id) {
        HWND c = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, dlg, HMENU(id), inst, nullptr);
        if (c) SendMessage(c, WM_SETFONT, WPARAM(font), FALSE);
        return c;
    };
    if (l.icon) make("vst_MsgIcon", "", 0, l.rcIcon, int(uintptr_t(l.icon)));
    make("static", ctx->info.text.c_str(), SS_LEFT | SS_NOPREFIX, l.rcText, 0xFFFF);
    HWND defBtn = 0;
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        bool isDef = int(i) == l.defIndex;
        // Only the first button starts a group, so the arrow keys move among all the buttons of
        // the box.
        DWORD style =
            WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (isDef ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND b = make("button", l.buttons[i].label, style, l.rcButtons[i], l.buttons[i].id);
        if (isDef) defBtn = b;
    }
    // Enter asks the dialog for this id whenever the focus is not on a push button.
    SendMessage(dlg, DM_SETDEFID, WPARAM(l.buttons[size_t(l.defIndex)].id), 0);

    RECT rc;
    SetRect(&rc, 0, 0, l.cxClient, l.cyClient);
    DWORD style = DWORD(GetWindowLong(dlg, GWL_STYLE));
    DWORD ex = DWORD(GetWindowLong(dlg, GWL_EXSTYLE));
    // The layout gives the client area, so frame and caption are added here. This exact size
    // replaces the one from the template, which was rounded to dialog units.
    AdjustWindowRectEx(&rc, style, FALSE, ex);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Centred on its owner's monitor (the pointer's without one), wholly on it.
    Rect at = CentreIn(w, h, MonitorOfWindow(ctx->info.owner).work);
    SetWindowPos(dlg, 0, at.left, at.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    if (defBtn) {
        SetFocus(defBtn);
        // Recorded as well, so that the dialog manager returns the focus to the default button and
        // not to another control.
        if (DialogState* st = DialogOf(dlg)) st->focusSaved = defBtn;
    }
}

bool HasButton(const BoxContext* ctx, int id) {
    for (const BoxButton& b : ctx->layout.buttons)
        if (b.id == id) return true;
    return false;
}

BOOL CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // lParam points at MessageBox's own unique_ptr. Moving from it gives the context to the
        // window, so MessageBox must not use ctx once the dialog runs.
        auto* pending = reinterpret_cast<std::unique_ptr<BoxContext>*>(lParam);
        if (BoxContext* ctx = AttachState(dlg, std::move(*pending))) InitBox(dlg, ctx);
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose a
        // control and override InitBox.
        return FALSE;
    }
    case WM_COMMAND: {
        BoxContext* ctx = StateOf<BoxContext>(dlg);
        if (!ctx) return FALSE;
        int id = wParam;
        // Esc arrives as IDCANCEL. A box with a Cancel button returns that, a plain OK box has no
        // such button and returns IDOK, and a Yes/No box ignores the key and stays open.
        if (HasButton(ctx, id))
            EndDialog(dlg, id);
        else if (id == IDCANCEL && (ctx->info.style & MB_TYPEMASK) == MB_OK)
            EndDialog(dlg, IDOK);
        return TRUE;
    }
    default: return FALSE;
    }
}

} // namespace

const MsgBoxInfo* GetMsgBoxInfo(HWND hwnd) {
    // The pointer leads into the window's own state, so it must not be kept after the box is gone.
    const BoxContext* ctx = StateOf<BoxContext>(hwnd);
    return ctx ? &ctx->info : nullptr;
}

} // namespace vst::user

using namespace vst::user;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    auto ctx = std::make_unique<BoxContext>();
    ctx->info.text = text ? text : "";
    ctx->info.caption = caption ? caption : "Error";
    ctx->info.style = type;
    ctx->info.owner = owner;
    ctx->layout =
        Layout(ctx->info.text, ctx->info.caption, type, MonitorOfWindow(owner).work.width());

    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
    t.caption = ctx->info.caption;
    BaseUnits u = DialogBaseUnitsOf(0);
    // Rounds up, so the client area is not too small: with a base of 8, 100 pixels give 50 units
    // and 101 give 51.
    t.cx = int16_t(PixelsToDluX(ctx->layout.cxClient, u.x));
    t.cy = int16_t(PixelsToDluY(ctx->layout.cyClient, u.y));
    MessageBeep(type & MB_ICONMASK);
    int r = RunModal(0, t, owner, BoxProc, reinterpret_cast<LPARAM>(&ctx));
    // RunModal reports a dialog it could not make as -1, which callers of MessageBox see as 0.
    return r < 0 ? 0 : r;
}
