// The widget manager g_ui: the root widget sized to the window, the widgets that receive, hover,
// press and drag input, the registry of styles read from .qvui markup, and the loading of widget
// trees from markup. Logic thread; the in-game UI sub-task of a pass only renders.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include <absl/container/flat_hash_map.h>

#include <framework/core/declarations.h>
#include <framework/events/declarations.h>
#include <framework/graphics/declarations.h>
#include <framework/platform/inputevent.h>
#include <framework/qvml/declarations.h>
#include <framework/util/point.h>
#include <framework/util/size.h>

#include "declarations.h"

class UIManager
{
public:
    void init();
    void terminate();

    void resize(const Size& size);
    void inputEvent(const InputEvent& event);
    // Builds the widget tree into the foreground-UI pool; other pools are not the manager's.
    void render(DrawPoolType type);

    void clearStyles();
    bool importStyle(const std::string& fileName, bool checkDeviceStyles = true);
    void importStyleFromQVML(const QVMLNodePtr& styleNode);
    QVMLNodePtr getStyle(const std::string& styleName);
    std::string getStyleName(const std::string& styleName);
    std::string getStyleClass(const std::string& styleName);
    void resolveStyleVariables(const QVMLNodePtr& node) const;

    UIWidgetPtr loadUI(const std::string& file, const UIWidgetPtr& parent);
    UIWidgetPtr loadUIFromString(const std::string& data, const UIWidgetPtr& parent);
    UIWidgetPtr displayUI(const std::string& file);
    UIWidgetPtr createWidget(const std::string& styleName, const UIWidgetPtr& parent);
    UIWidgetPtr createWidgetFromQVML(const QVMLNodePtr& widgetNode, const UIWidgetPtr& parent);

    const UIWidgetPtr& getRootWidget() const { return m_rootWidget; }
    UIWidgetPtr getMouseReceiver() const { return m_mouseReceiver; }
    UIWidgetPtr getKeyboardReceiver() const { return m_keyboardReceiver; }
    UIWidgetPtr getDraggingWidget() const { return m_draggingWidget; }
    UIWidgetPtr getHoveredWidget() const { return m_hoveredWidget; }
    UIWidgetPtr getPressedWidget() const { return m_pressedWidget; }
    void setMouseReceiver(const UIWidgetPtr& widget) { m_mouseReceiver = widget; }
    void setKeyboardReceiver(const UIWidgetPtr& widget) { m_keyboardReceiver = widget; }
    void setDebugBoxesDrawing(const bool enabled) { m_drawDebugBoxes = enabled; }
    bool isDrawingDebugBoxes() const { return m_drawDebugBoxes; }
    bool isMouseGrabbed() const { return m_mouseReceiver != m_rootWidget; }
    bool isKeyboardGrabbed() const { return m_keyboardReceiver != m_rootWidget; }
    // Where the pointer was at the last mouse event, in interface coordinates.
    const Point& getMousePosition() const { return m_mousePosition; }

    // Recomputes the widget under the pointer now; the later forms queue one recomputation.
    void updateHoveredWidget();
    void updateHoveredWidgetLater();
    bool isHoverUpdateScheduled() const { return m_hoverUpdateScheduled; }
    void updateHoveredText();

    void onWidgetAppear(const UIWidgetPtr& widget);
    void onWidgetDisappear(const UIWidgetPtr& widget);
    void onWidgetDestroy(const UIWidgetPtr& widget);

    // Plays a client sound effect by id: the application hands in the sound manager's player, as
    // the interface does not reach sound itself. Without one, widgets are silent.
    using ClientSoundPlayer = std::function<void(int soundId)>;
    void setClientSoundPlayer(ClientSoundPlayer player) { m_clientSoundPlayer = std::move(player); }
    void playClientSound(const int soundId) const
    {
        if (m_clientSoundPlayer)
            m_clientSoundPlayer(soundId);
    }

    // Whether destroyed widgets are checked for references still held after they were destroyed.
    void setReferenceCheck(const bool enabled) { m_referenceCheck = enabled; }
    bool isReferenceCheckEnabled() const { return m_referenceCheck; }

private:
    QVMLDocumentPtr parseFile(const std::string& file);
    // Imports the style declarations of a parsed document and returns its main widget node (null
    // when it has none); a second main node throws.
    QVMLNodePtr importDocument(const QVMLDocumentPtr& document);
    void importVariables(const QVMLDocumentPtr& document);
    // The variant of a .qvui file for a device or system short name, or null when there is none.
    QVMLNodePtr loadVariant(const std::string& file, const std::string& shortName, const char* kind);

    void setPressedWidget(const UIWidgetPtr& widget);
    void setDraggingWidget(const UIWidgetPtr& widget);
    // The widgets under the pointer inside the mouse receiver, deepest first, the receiver last.
    UIWidgetVector widgetsUnderPointer(const Point& pos) const;
    // The keyboard receiver and its chain of focused children, deepest first.
    UIWidgetVector focusedChain() const;
    void dispatchMousePress(const InputEvent& event);
    void dispatchMouseRelease(const InputEvent& event);
    void dispatchMouseMove(const InputEvent& event);
    void checkDestroyedReferences();
    UIWidgetPtr buildWidget(const QVMLNodePtr& widgetNode, const UIWidgetPtr& parent);

    UIWidgetPtr m_rootWidget;
    UIWidgetPtr m_mouseReceiver;
    UIWidgetPtr m_keyboardReceiver;
    UIWidgetPtr m_draggingWidget;
    UIWidgetPtr m_hoveredWidget;
    UIWidgetPtr m_pressedWidget;
    bool m_hoverUpdateScheduled { false };
    bool m_drawDebugBoxes { false };
    bool m_hoveredTextUpdateScheduled { false };
    bool m_referenceCheck { false };
    absl::flat_hash_map<std::string, QVMLNodePtr> m_styles;
    QVMLVariables m_styleVariables;
    std::string m_hoveredText;
    Point m_mousePosition;
    // How many widgets are being built inside one another right now: a style whose children
    // derive from it would otherwise nest without end.
    int m_buildDepth { 0 };
    std::deque<UIWidgetPtr> m_destroyedWidgets;
    ScheduledEventPtr m_checkEvent;
    ClientSoundPlayer m_clientSoundPlayer;
};

extern UIManager g_ui;
