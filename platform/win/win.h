// The viewer's window system: window classes with window procedures, messages with their Win32
// numbers, posting and sending, timers, invalidation and painting, mouse capture and leave tracking,
// message loops (nested for menus and dialogs), standard controls, message boxes and the clipboard.
//
// Strings are UTF-8. Handles of top-level windows come from the desktop (platform/desk), so other
// processes find them by class and title and reach them with posted messages and copy-data; child
// windows have handles of this process only.
//
// Threads: windows live on the UI thread (the thread that runs the message loop; the Qt GUI thread).
// Window procedures run only there. Calls marked "any thread" may be made from worker threads; the
// others belong to the UI thread and fail (false / 0) elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QImage;
class QSize;

namespace kv::win {

using Hwnd = std::uint64_t;
using UINT = std::uint32_t;
using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;
using LRESULT = std::int64_t;
using Argb = std::uint32_t;  // 0xAARRGGBB, not premultiplied

using WndProc = std::function<LRESULT(Hwnd, UINT, WPARAM, LPARAM)>;

// ---- Geometry ------------------------------------------------------------------------------------

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Right and bottom are exclusive, as in Win32.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// An area (window region, clip region): the union of its rectangles.
struct Region {
    std::vector<Rect> rects;
};
Region rectRegion(const Rect& r);
// CreateRoundRectRgn: the rectangle with its corners cut along ellipses of ellipseW x ellipseH. As
// on Windows the area ends one pixel short of right and bottom, so (0, 0, w + 1, h + 1) covers a
// w x h window.
Region roundRectRegion(int left, int top, int right, int bottom, int ellipseW, int ellipseH);

// ---- Packing ---------------------------------------------------------------------------------------

constexpr std::uint16_t loWord(std::uint64_t v)
{
    return static_cast<std::uint16_t>(v & 0xFFFF);
}
constexpr std::uint16_t hiWord(std::uint64_t v)
{
    return static_cast<std::uint16_t>((v >> 16) & 0xFFFF);
}
constexpr WPARAM makeWParam(std::uint16_t lo, std::uint16_t hi)
{
    return WPARAM(lo) | (WPARAM(hi) << 16);
}
constexpr LPARAM makeLParam(std::uint16_t lo, std::uint16_t hi)
{
    return LPARAM(std::uint32_t(lo) | (std::uint32_t(hi) << 16));
}
// A point packed as two signed 16-bit halves (mouse messages, WM_NCHITTEST).
constexpr LPARAM packPoint(int x, int y)
{
    return makeLParam(std::uint16_t(std::int16_t(x)), std::uint16_t(std::int16_t(y)));
}
constexpr int xFromLParam(LPARAM lp)
{
    return std::int16_t(loWord(std::uint64_t(lp)));
}
constexpr int yFromLParam(LPARAM lp)
{
    return std::int16_t(hiWord(std::uint64_t(lp)));
}
constexpr int wheelDelta(WPARAM wp)
{
    return std::int16_t(hiWord(wp));
}

// ---- Messages --------------------------------------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;  // lParam: CreateStruct*; -1 fails the creation
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;  // lParam: client origin (parent client or screen)
constexpr UINT WM_SIZE = 0x0005;  // wParam: SIZE_*; lParam: client width | height << 16
constexpr UINT WM_ACTIVATE = 0x0006;  // wParam: WA_*
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;  // default: destroyWindow
constexpr UINT WM_ERASEBKGND = 0x0014;  // wParam: Canvas*; non-zero result = erased
constexpr UINT WM_GETMINMAXINFO = 0x0024;  // lParam: MinMaxInfo*; also asked for the window manager's size hints
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;  // lParam: const WindowPos*; sent before the WM_MOVE / WM_SIZE it implies
constexpr UINT WM_COPYDATA = 0x004A;  // wParam: sending window; lParam: const CopyDataStruct*
constexpr UINT WM_NCHITTEST = 0x0084;  // lParam: screen point; result HT*
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;  // wParam: HT*; lParam: screen point
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;  // default: HTCAPTION moves, corner/edge codes size
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_KEYDOWN = 0x0100;  // wParam: VK_*
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_COMMAND = 0x0111;  // wParam: id | notification << 16; lParam: control
constexpr UINT WM_TIMER = 0x0113;  // wParam: timer id
constexpr UINT WM_MOUSEMOVE = 0x0200;  // wParam: MK_*; lParam: client point
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;  // only for classes with CS_DBLCLKS
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;  // wParam: MK_* | delta << 16; lParam: screen point
constexpr UINT WM_SIZING = 0x0214;  // wParam: WMSZ_*; lParam: Rect* (window rect, may be corrected)
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_MOUSELEAVE = 0x02A3;  // after trackMouseLeave
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;

constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Virtual keys; letters and digits are their upper-case ASCII codes.
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_MENU = 0x12;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_F1 = 0x70;  // VK_F1 + n - 1 for F1..F12

struct CreateStruct {
    void* createParams = nullptr;
    Hwnd parent = 0;  // parent of a child window, owner of a top-level one
    int cy = 0, cx = 0, y = 0, x = 0;
    UINT style = 0;
    std::string_view name;
    std::string_view className;
    UINT exStyle = 0;
};

struct MinMaxInfo {
    Point reserved;
    Point maxSize;
    Point maxPosition;
    Point minTrackSize;  // the sizing loop holds the window between these
    Point maxTrackSize;
};

// The new place of a window (WM_WINDOWPOSCHANGED): client origin and size, SWP_NOMOVE / SWP_NOSIZE for
// what did not change.
struct WindowPos {
    Hwnd hwnd = 0;
    Hwnd insertAfter = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;
};

struct CopyDataStruct {
    std::uint64_t dwData = 0;
    std::uint32_t cbData = 0;
    const void* lpData = nullptr;
};

// ---- Window classes and windows --------------------------------------------------------------------

constexpr UINT CS_VREDRAW = 0x0001;  // a height change invalidates the whole client
constexpr UINT CS_HREDRAW = 0x0002;  // a width change invalidates the whole client
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_DROPSHADOW = 0x00020000;

enum class ClassBackground {
    None,  // nothing is erased
    Black,  // the black stock brush
    SystemWindow,  // the system's window colour
};

// Every class uses the arrow cursor.
struct WindowClass {
    std::string name;
    WndProc proc;
    UINT style = 0;
    ClassBackground background = ClassBackground::None;
};

// False when the name is empty, has no procedure, or is already registered.
bool registerClass(const WindowClass& cls);
bool isClassRegistered(std::string_view name);

constexpr UINT WS_OVERLAPPED = 0x00000000;
constexpr UINT WS_POPUP = 0x80000000;
constexpr UINT WS_CHILD = 0x40000000;
constexpr UINT WS_VISIBLE = 0x10000000;
constexpr UINT WS_DISABLED = 0x08000000;
constexpr UINT WS_CLIPSIBLINGS = 0x04000000;
constexpr UINT WS_CLIPCHILDREN = 0x02000000;
constexpr UINT WS_CAPTION = 0x00C00000;  // a frame and title bar drawn by the window manager
constexpr UINT WS_BORDER = 0x00800000;
constexpr UINT WS_DLGFRAME = 0x00400000;
constexpr UINT WS_VSCROLL = 0x00200000;
constexpr UINT WS_SYSMENU = 0x00080000;
constexpr UINT WS_TABSTOP = 0x00010000;
constexpr UINT WS_MINIMIZEBOX = 0x00020000;
constexpr UINT WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

constexpr UINT WS_EX_DLGMODALFRAME = 0x00000001;
constexpr UINT WS_EX_TOPMOST = 0x00000008;
constexpr UINT WS_EX_TOOLWINDOW = 0x00000080;  // no taskbar button
constexpr UINT WS_EX_APPWINDOW = 0x00040000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Creates a window of a registered class or of a standard control class ("STATIC", "BUTTON",
// "LISTBOX"). For a WS_CHILD window `parent` is its parent and `id` its control id (WM_COMMAND);
// otherwise `parent` is the owner (0 for none). Positions are screen coordinates for top-level
// windows and parent client coordinates for children; the rectangle is the client rectangle (a
// WS_CAPTION frame lies outside it). Sends WM_CREATE, then WM_SIZE and WM_MOVE, then shows the
// window when WS_VISIBLE is set. Returns 0 on failure (unknown class, WM_CREATE returned -1,
// desktop unusable).
Hwnd createWindow(UINT exStyle, std::string_view className, std::string_view title, UINT style, int x, int y, int width,
                  int height, Hwnd parent, int id, void* createParams);

// Destroys owned windows first, then sends WM_DESTROY to the window and to its children.
bool destroyWindow(Hwnd window);

// Any thread; windows of other processes included.
bool isWindow(Hwnd window);

LRESULT defWindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Returns whether the window was visible before.
bool showWindow(Hwnd window, int command);
// Paints now when part of the window is invalid.
bool updateWindow(Hwnd window);

constexpr Hwnd HWND_TOP = 0;
constexpr Hwnd HWND_TOPMOST = ~Hwnd(0);  // (HWND)-1
constexpr Hwnd HWND_NOTOPMOST = ~Hwnd(1);  // (HWND)-2

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// Moves and sizes synchronously: WM_MOVE and WM_SIZE arrive before it returns. insertAfter:
// HWND_TOPMOST / HWND_NOTOPMOST pin or unpin the window in the always-on-top band, HWND_TOP raises.
bool setWindowPos(Hwnd window, Hwnd insertAfter, int x, int y, int cx, int cy, UINT flags);
bool moveWindow(Hwnd window, int x, int y, int width, int height, bool repaint);
bool isTopmost(Hwnd window);

bool getClientRect(Hwnd window, Rect& out);  // (0, 0, width, height)
bool getWindowRect(Hwnd window, Rect& out);  // screen coordinates
bool clientToScreen(Hwnd window, Point& p);
bool screenToClient(Hwnd window, Point& p);
Point cursorPos();
// Work area of the screen nearest to the window (MonitorFromWindow + GetMonitorInfo).
bool getWorkArea(Hwnd window, Rect& out);
// Work area of the primary screen (SPI_GETWORKAREA).
Rect systemWorkArea();

// Pixels outside the region are not part of the window. Null restores the full rectangle.
bool setWindowRegion(Hwnd window, const Region* region, bool redraw);

// Any thread. Titles of other processes' windows are read from the desktop.
bool setWindowText(Hwnd window, std::string_view text);
std::string getWindowText(Hwnd window);
std::string getClassName(Hwnd window);
bool isWindowVisible(Hwnd window);
// The process that owns the window; 0 when it is not a window.
std::uint32_t windowProcessId(Hwnd window);
// Top-level windows created from now on name this process as the shell their program was started
// for (0: none), as a window property would; any process reads it with windowShellProcess (0 when
// the window names none or is gone). Any thread.
void setShellProcess(std::uint32_t pid);
std::uint32_t windowShellProcess(Hwnd window);
// The owner of a top-level window (GetWindow GW_OWNER), 0 for none.
Hwnd getOwner(Hwnd window);
Hwnd getParent(Hwnd window);
Hwnd getDlgItem(Hwnd parent, int id);
int getDlgCtrlId(Hwnd window);

// Returns whether the window was disabled before. A disabled window receives no mouse or key input.
bool enableWindow(Hwnd window, bool enable);
bool isWindowEnabled(Hwnd window);

// Top-level windows of the desktop (every process) in creation order.
std::vector<Hwnd> enumWindows();
// FindWindow: an absent criterion matches every window.
Hwnd findWindow(const std::optional<std::string>& className, const std::optional<std::string>& title);

// Windows of other processes are raised by their owner through the desktop.
bool setForegroundWindow(Hwnd window);
bool bringWindowToTop(Hwnd window);
Hwnd getForegroundWindow();
Hwnd setFocus(Hwnd window);  // returns the window that had the focus
Hwnd getFocus();

// GWLP_USERDATA.
std::intptr_t setWindowUserData(Hwnd window, std::intptr_t value);
std::intptr_t getWindowUserData(Hwnd window);

// ---- Sending and posting ---------------------------------------------------------------------------

// Any thread, any process. Posted messages are dispatched in order on the UI thread; a message
// for a window that is gone by then is dropped.
bool postMessage(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam);
// Any thread. A window of this process: its procedure runs on the UI thread and the caller waits for
// the result. A window of another process: only WM_COPYDATA is carried (lParam: CopyDataStruct*,
// wParam: the sending window); the answer, or 0 when nobody took it.
LRESULT sendMessage(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam);

// Inside a window procedure (UI thread): the process that sent the message being handled, as the
// kernel reported it for copy-data and for messages posted from another process; this process for
// its own messages.
std::uint32_t messageSenderPid();

// ---- Message loops ---------------------------------------------------------------------------------

struct Msg {
    Hwnd window = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
// Sees each queued message (posted, timer, mouse, key) before its dispatch; true swallows it.
using MessageFilter = std::function<bool(const Msg&)>;

// Runs until postQuitMessage; returns its exit code. Calls from workers waiting on the UI thread
// (sendMessage, messageBox, clipboard) fail from the quit on, until a loop runs again.
int runMessageLoop();
// A nested loop: runs until `until` is gone (or, with 0, until quit). The innermost loop's filter
// applies. Returns false when quit was posted meanwhile; the quit then ends the outer loops too.
bool runModalLoop(Hwnd until, const MessageFilter& filter = {});
// Any thread.
void postQuitMessage(int exitCode);

// ---- Timers, capture, leave tracking ---------------------------------------------------------------

// WM_TIMER (wParam = id) every `ms` milliseconds; a timer that fires while its message is still
// waiting is coalesced. Setting an existing id restarts it. Returns id, or 0 on failure.
std::uintptr_t setTimer(Hwnd window, std::uintptr_t id, UINT ms);
bool killTimer(Hwnd window, std::uintptr_t id);

// Mouse messages go to the captured window, in its client coordinates, wherever the pointer is.
Hwnd setCapture(Hwnd window);
bool releaseCapture();
Hwnd getCapture();

// TrackMouseEvent(TME_LEAVE): one WM_MOUSELEAVE when the pointer leaves the client area (into
// another window, a child, or a non-client part).
bool trackMouseLeave(Hwnd window);

// ---- Painting --------------------------------------------------------------------------------------

enum class LineCap { Flat, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct Pen {
    Argb colour = 0xFF000000;
    float width = 1.0f;
    LineCap cap = LineCap::Flat;
    LineJoin join = LineJoin::Miter;
};

struct PointF {
    float x = 0;
    float y = 0;
};

struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// A font by family and character height in pixels (CreateFont with a negative height).
struct Font {
    std::string family = "Microsoft YaHei UI";
    int pixelHeight = 12;
    int weight = 400;  // 400 normal, 600 semibold, 700 bold
};

// DrawText format flags.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// A figure-based path (GraphicsPath): consecutive segments of a figure are joined.
class Path {
public:
    Path();
    ~Path();
    Path(const Path&);
    Path& operator=(const Path&);

    void startFigure();
    void closeFigure();
    void addLine(float x1, float y1, float x2, float y2);
    void addLines(const std::vector<PointF>& points);
    // Angles in degrees, clockwise from the x axis, as on screen.
    void addArc(float x, float y, float width, float height, float startAngle, float sweepAngle);
    void addBezier(PointF p1, PointF c1, PointF c2, PointF p2);
    void addRectangle(const RectF& r);
    void addEllipse(const RectF& r);
    void addRoundRect(const RectF& r, float radius);

private:
    friend class Canvas;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A memory bitmap, 32-bit ARGB, for double buffering.
class Bitmap {
public:
    Bitmap(int width, int height);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int width() const;
    int height() const;
    Argb pixel(int x, int y) const;
    const QImage& image() const;

private:
    friend class Canvas;
    std::unique_ptr<QImage> image_;
};

// Drawing over QPainter, anti-aliased unless told otherwise; coordinates are pixel edges.
class Canvas {
public:
    explicit Canvas(Bitmap& target);
    explicit Canvas(QImage& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void setAntialias(bool on);

    // Clip in device coordinates; excluded rectangles stay excluded until resetClip.
    void setClipRect(const Rect& r);
    void setClipRegion(const Region& region);
    void excludeClipRect(const Rect& r);
    void resetClip();

    void clear(Argb colour);  // the whole target, replacing its pixels
    void fillRect(const Rect& r, Argb colour);
    void fillRoundRect(const RectF& r, float radius, Argb colour);
    void strokeRoundRect(const RectF& r, float radius, const Pen& pen);
    void fillEllipse(const RectF& r, Argb colour);
    void strokeEllipse(const RectF& r, const Pen& pen);
    void drawLine(PointF from, PointF to, const Pen& pen);
    void fillPath(const Path& path, Argb colour);
    void strokePath(const Path& path, const Pen& pen);

    // A single line laid out in the box by DT_* flags; DT_END_ELLIPSIS shortens it to fit.
    void drawText(std::string_view text, const RectF& box, const Font& font, Argb colour, UINT format);
    // Advance width of the text in the font.
    static float measureText(std::string_view text, const Font& font);
    // The text as drawText lays it out in a box of that width (with DT_END_ELLIPSIS: shortened).
    static std::string fitText(std::string_view text, const Font& font, float width);

    void drawBitmap(const Bitmap& bitmap, int x, int y);  // BitBlt of the whole bitmap
    void drawImage(const QImage& image, const Rect& target);
    // 32-bit BGRA rows (B, G, R, A in memory) stretched into the target.
    void drawBgra(const std::uint8_t* pixels, int width, int height, int stride, const Rect& target);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct PaintStruct {
    Rect paint;  // bounding box of the invalid area
    bool erase = false;
};

// Invalidates part (null: all) of the client; WM_PAINT follows once the queue is idle, one for all
// invalidations made meanwhile. Any thread.
bool invalidateRect(Hwnd window, const Rect* rect, bool erase);
// In WM_PAINT: validates the invalid area and returns a canvas clipped to it (erasing first through
// WM_ERASEBKGND when asked). The window keeps its pixels between paints, as a GDI surface does.
Canvas* beginPaint(Hwnd window, PaintStruct& ps);
void endPaint(Hwnd window, const PaintStruct& ps);

// A presenter's frame shown over the whole client, stretched, above what WM_PAINT draws (a swap chain
// on the window). Any thread: the newest frame wins, frames in between are dropped.
bool presentImage(Hwnd window, const QImage& frame);
bool presentBgra(Hwnd window, const std::uint8_t* pixels, int width, int height, int stride);
// The size a presented frame is shown at without stretching: the client size. Any thread; empty once
// the window is gone.
QSize presentSize(Hwnd window);
// The window shows its own painting again.
bool clearPresentation(Hwnd window);

// ---- Standard controls -----------------------------------------------------------------------------

constexpr UINT BS_PUSHBUTTON = 0x0000;
constexpr UINT BS_DEFPUSHBUTTON = 0x0001;  // Enter in its window clicks it
constexpr UINT BN_CLICKED = 0;

constexpr UINT LBS_NOTIFY = 0x0001;  // LBN_* reach the parent through WM_COMMAND
constexpr UINT LBS_HASSTRINGS = 0x0040;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT LB_ADDSTRING = 0x0180;  // lParam: const char* (UTF-8); returns the index
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;  // wParam: index, or -1 for none
constexpr UINT LB_GETCURSEL = 0x0188;  // LB_ERR when nothing is selected
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;  // wParam: index; lParam: data
constexpr LRESULT LB_ERR = -1;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;  // also Esc in a window with a default push button
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---- Message boxes and clipboard -------------------------------------------------------------------

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONERROR = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONWARNING = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;

// Modal to the owner (0: to the application). Any thread: from a worker it shows on the UI thread
// and the worker waits for the answer. Returns IDOK / IDCANCEL / IDYES / IDNO, or 0 when it could not
// be shown (the owner is not a window of this process, or the program is stopping). The owner's end
// and the quit end the box, which then answers as if closed.
int messageBox(Hwnd owner, std::string_view text, std::string_view caption, UINT type);

// Any thread.
std::string clipboardText();
bool setClipboardText(std::string_view text);

// ---- Start-up --------------------------------------------------------------------------------------

// Makes the application object when there is none (arguments as main received them), joins the
// desktop and maps the Windows UI font families to installed fonts. Later calls do nothing.
void startup(int& argc, char** argv);
// Once the message loop has ended: the threads of Qt's thread pool (image scaling and conversion)
// end now, so that the process exits with none of them running.
void shutdown();

}  // namespace kv::win
