// The platform-neutral part of the window singleton: key state with key repeat, the input event
// being built, the window geometry that scripts read, and the callbacks through which the window
// reports to the application. Events are built and sent on the render thread; the getters and the
// modifier and mouse-button bits are also read from the logic thread.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <framework/const.h>
#include <framework/platform/inputevent.h>
#include <framework/platform/windowimage.h>
#include <framework/util/point.h>
#include <framework/util/size.h>

class PlatformWindow;

// The program's one window, through the interface every platform gives.
extern PlatformWindow& g_window;

class PlatformWindow
{
public:
    using OnCloseCallback = std::function<void()>;
    using OnResizeCallback = std::function<void(const Size&)>;
    using OnInputEventCallback = std::function<void(const InputEvent&)>;
    // The window's display went away (its server ended); nothing can be shown any more.
    using OnDisplayLostCallback = std::function<void()>;
    using KeyListener = std::function<void(const InputEvent&)>;
    using Task = std::function<void()>;
    using TaskPoster = std::function<void(Task)>;

    static constexpr uint8_t DefaultKeyDelay = 30;

    PlatformWindow() = default;
    virtual ~PlatformWindow() = default;
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    virtual void init() = 0;
    virtual void terminate() = 0;

    virtual void move(const Point& pos) = 0;
    virtual void resize(const Size& size) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void maximize() = 0;
    virtual void poll() = 0;
    virtual void swapBuffers() = 0;
    virtual void showMouse() = 0;
    virtual void hideMouse() = 0;
    virtual void displayFatalError(const std::string& /*message*/) { }

    // Checks a picture for use as a cursor; returns the cursor index or -1. The name is for
    // messages; a null picture is a file that could not be loaded.
    int loadMouseCursor(const WindowImagePtr& image, const std::string& file, const Point& hotSpot);
    virtual void setMouseCursor(int cursorId) = 0;
    virtual void restoreMouseCursor() = 0;
    virtual void setSystemCursor(const std::string& /*name*/) { }

    virtual void setTitle(const std::string& title) = 0;
    virtual void setMinimumSize(const Size& minimumSize) = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void setVerticalSync(bool enable) = 0;
    // The picture's name is for messages; a null picture is a file that could not be loaded.
    virtual void setIcon(const WindowImagePtr& image, const std::string& file) = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    virtual void setTitleBarColor(uint8_t /*red*/, uint8_t /*green*/, uint8_t /*blue*/) { }

    virtual Size getDisplaySize() = 0;
    virtual std::string getClipboardText() = 0;
    virtual std::string getPlatformType() = 0;

    // Key state, driven by the platform's event pump on the render thread.
    void processKeyDown(uint8_t keyCode);
    void processKeyUp(uint8_t keyCode);
    void releaseAllKeys();
    void fireKeysPress();

    bool isKeyPressed(uint8_t keyCode) const;
    void setKeyDelay(uint8_t keyCode, uint8_t delay);
    int32_t getKeyboardModifiers() const { return m_keyboardModifiers.load(std::memory_order_relaxed); }
    bool isMouseButtonPressed(uint8_t button) const;

    void setOnClose(OnCloseCallback onClose) { m_onClose = std::move(onClose); }
    void setOnResize(OnResizeCallback onResize) { m_onResize = std::move(onResize); }
    void setOnInputEvent(OnInputEventCallback onInputEvent) { m_onInputEvent = std::move(onInputEvent); }
    void setOnDisplayLost(OnDisplayLostCallback onDisplayLost) { m_onDisplayLost = std::move(onDisplayLost); }
    void addKeyListener(KeyListener listener) { m_keyListeners.push_back(std::move(listener)); }

    // Where window operations send their work: the render thread's queue and the logic thread's.
    // Until the application installs them, work runs at once on the calling thread.
    void setRenderTaskPoster(TaskPoster poster) { m_renderTaskPoster = std::move(poster); }
    void setLogicTaskPoster(TaskPoster poster) { m_logicTaskPoster = std::move(poster); }

    void updateUnmaximizedCoords();

    Size getSize() const;
    int getWidth() const { return getSize().width(); }
    int getHeight() const { return getSize().height(); }
    Size getMinimumSize() const;
    Point getPosition() const;
    int getX() const { return getPosition().x; }
    int getY() const { return getPosition().y; }
    Size getUnmaximizedSize() const;
    Point getUnmaximizedPos() const;
    Point getMousePosition() const;
    int getDisplayWidth() { return getDisplaySize().width(); }
    int getDisplayHeight() { return getDisplaySize().height(); }
    float getDisplayDensity() const { return m_displayDensity; }

    bool isVisible() const { return m_visible.load(); }
    bool hasFocus() const { return m_focused.load(); }
    bool isFullscreen() const { return m_fullscreen.load(); }
    bool isMaximized() const { return m_maximized.load(); }
    bool isVerticalSync() const { return m_verticalSync.load(); }

    float getHudScale() const { return m_hudScale.load(); }
    void setHudScale(float scale);

protected:
    struct KeyState
    {
        int64_t downTime { 0 };
        int64_t lastPressTime { 0 };
        uint8_t pressed { 0 };
        uint8_t delay { DefaultKeyDelay };
    };

    virtual int createMouseCursor(const WindowImage& image, const Point& hotSpot) = 0;
    // Called after the HUD scale changed; nothing reacts to it in this build.
    virtual void onHudScaleChange() { }

    void postRenderTask(Task task);
    void postLogicTask(Task task);

    // Sends the event being built to the input callback; the record's other fields stay as set.
    void sendInputEvent();
    void callKeyListeners();

    void setSizeField(const Size& size);
    void setPositionField(const Point& pos);
    void setMinimumSizeField(const Size& size);
    void setMousePositionField(const Point& pos);
    void setKeyboardModifiers(const int32_t modifiers)
    {
        m_keyboardModifiers.store(modifiers, std::memory_order_relaxed);
    }
    void setMouseButtonBit(uint8_t button);
    void clearMouseButtonBit(uint8_t button);

    InputEvent m_inputEvent;
    std::atomic<bool> m_visible { false };
    std::atomic<bool> m_focused { false };
    std::atomic<bool> m_fullscreen { false };
    std::atomic<bool> m_maximized { false };
    std::atomic<bool> m_verticalSync { false };
    float m_displayDensity { 1.0f };

    OnCloseCallback m_onClose;
    OnResizeCallback m_onResize;
    OnInputEventCallback m_onInputEvent;
    OnDisplayLostCallback m_onDisplayLost;

private:
    void sendKeyEvent(Fw::InputEventType type, uint8_t keyCode, int32_t repeatTicks);

    std::array<KeyState, Fw::LastKey + 1> m_keys {};
    std::vector<KeyListener> m_keyListeners;
    int64_t m_lastKeyRepeatCheck { 0 };

    // Geometry is written on the render thread and read by scripts on the logic thread.
    mutable std::mutex m_geometryMutex;
    Size m_size { -1, -1 };
    Size m_minimumSize { -1, -1 };
    Point m_position;
    Size m_unmaximizedSize { -1, -1 };
    Point m_unmaximizedPos;
    Point m_mousePosition;

    std::atomic<int32_t> m_keyboardModifiers { 0 };
    std::atomic<int32_t> m_mouseButtonStates { 0 };
    std::atomic<float> m_hudScale { 1.0f };

    TaskPoster m_renderTaskPoster;
    TaskPoster m_logicTaskPoster;
};
