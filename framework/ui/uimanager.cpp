/*
 * Turns style declarations into a registry of merged nodes and builds widget trees from them. A
 * parsed document first adds its styles, then its variables, and its main node goes to
 * createWidgetFromQVML, which guards the nesting depth while buildWidget makes one widget and
 * comes back through it for the children. The registry and the variables outlive a single load, so
 * the order of loading decides what later markup can refer to. The rest keeps the shared input
 * pointers valid as widgets appear, vanish and are destroyed, and puts hover updates and reference
 * checks off to the dispatcher.
 */
#include "uimanager.h"

#include <cstdlib>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/stats.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/platform/platform.h>
#include <framework/qvml/qvmldocument.h>
#include <framework/qvml/qvmlexception.h>
#include <framework/stdext/string.h>

#include "uiwidget.h"

UIManager g_ui;

namespace {

// The file name without its last extension; an extension counts only after the last "/".
std::string withoutExtension(const std::string& file)
{
    const size_t slash = file.rfind('/');
    const size_t dot = file.rfind('.');
    // "ui/main.qvui" gives "ui/main" and "a.b.qvui" gives "a.b", while "v1.2/main" comes back
    // whole because its last dot lies before the slash.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return file;
    return file.substr(0, dot);
}

bool isVariable(const QVMLNodePtr& node)
{
    return !node->tag().empty() && node->tag().front() == '&';
}

bool isStyleDeclaration(const QVMLNodePtr& node)
{
    return node->tag().find('<') != std::string::npos;
}

} // namespace

void UIManager::init()
{
    m_rootWidget = std::make_shared<UIWidget>();
    m_rootWidget->setId("root");
    // The root is the start of every derived state: enabled, visible and active.
    m_rootWidget->updateStates();
    m_mouseReceiver = m_rootWidget;
    m_keyboardReceiver = m_rootWidget;
    // A development switch: widgets still held some time after their destruction are reported.
    if (const char* check = std::getenv("QUARVEL_CHECK_WIDGET_REFERENCES"))
        m_referenceCheck = std::string_view(check) == "1";
    // The source asks for the root at each call instead of holding a pointer, so the statistics
    // share no ownership of it.
    g_stats.setWidgetRootSource([] { return static_cast<const StatsWidget*>(g_ui.getRootWidget().get()); });
}

// The root is destroyed while the manager's pointers are still set, and they are cleared only
// afterwards, because onWidgetDestroy hands the receivers back to m_rootWidget. A hover update
// still queued by then finds no root and returns without doing anything.
void UIManager::terminate()
{
    g_stats.setWidgetRootSource(nullptr);
    if (m_rootWidget && !m_rootWidget->isDestroyed())
        m_rootWidget->destroy();
    m_mouseReceiver = nullptr;
    m_keyboardReceiver = nullptr;
    m_rootWidget = nullptr;
    m_draggingWidget = nullptr;
    m_hoveredWidget = nullptr;
    m_pressedWidget = nullptr;
    m_styles.clear();
    m_styleVariables.clear();
    m_destroyedWidgets.clear();
    // The pending check captures the manager, so it is cancelled and does not run after the
    // shutdown.
    if (m_checkEvent)
        m_checkEvent->cancel();
    m_checkEvent = nullptr;
    m_hoveredText.clear();
    m_hoverUpdateScheduled = false;
    m_hoveredTextUpdateScheduled = false;
    m_clientSoundPlayer = nullptr;
}

void UIManager::resize(const Size& size)
{
    if (!m_rootWidget)
        return;
    const Point topLeft = m_rootWidget->getPosition();
    m_rootWidget->setRect(Rect(topLeft, Size(size.width(), size.height())));
}

void UIManager::render(const DrawPoolType type)
{
    if (type != FOREGROUND)
        return;
    // The pool publishes the frame only when its records differ from the last one's, so an
    // unchanged tree costs the walk and nothing on the render thread.
    g_drawPool.preDraw(type, [this] {
        if (m_rootWidget && !m_rootWidget->isDestroyed() && m_rootWidget->isExplicitlyVisible())
            m_rootWidget->draw(m_rootWidget->getRect(), FOREGROUND);
    });
}

void UIManager::clearStyles()
{
    // Entries that getStyle made for native classes go too, but they are made again at the next
    // lookup. Declared styles have to be imported again.
    m_styles.clear();
    m_styleVariables.clear();
}

void UIManager::importStyleFromQVML(const QVMLNodePtr& styleNode)
{
    const std::vector<std::string> parts = stdext::split(styleNode->tag(), "<");
    // "Button < UIButton" yields the parts "Button" and "UIButton" after trimming. A tag with a
    // second "<" yields three parts and is refused.
    if (parts.size() != 2)
        throw QVMLException(*styleNode, "not a valid style declaration");

    std::string name(stdext::trim_ascii_space(parts[0]));
    const std::string base(stdext::trim_ascii_space(parts[1]));
    const bool unique = !name.empty() && name.front() == '#';
    // "#Button < UIButton" is registered as plain "Button". The mark survives as a "__unique"
    // child, which the merge below carries into the stored style, where later declarations of the
    // same name look for it.
    if (unique) {
        name.erase(0, 1);
        styleNode->setTag(name);
        styleNode->addChild(QVMLNode::create("__unique", "true"));
    }

    QVMLNodePtr& entry = m_styles[name];
    if (entry && !unique) {
        // A unique style stays in place against later declarations that are not marked.
        const QVMLNodePtr existingUnique = entry->get("__unique");
        if (existingUnique && existingUnique->value<bool>())
            return;
    }

    // The base is resolved now, so it must have been imported earlier or be a native class name.
    // As the style starts from a clone, a later redeclaration of the base does not reach styles
    // already derived from it.
    const QVMLNodePtr baseNode = getStyle(base);
    if (!baseNode)
        throw stdext::exception(fmt::format("base style '{}', is not defined", base));

    QVMLNodePtr style = baseNode->clone();
    style->merge(styleNode);
    style->setTag(name);
    m_styles[name] = style;
    // The lower-case key shares the same node, so "mybutton" finds "MyButton". Two names that
    // differ only in case share this key, and the one stored last holds it.
    std::string lower = name;
    stdext::tolower(lower);
    m_styles[lower] = style;
}

QVMLNodePtr UIManager::getStyle(const std::string& styleName)
{
    // Declared styles are looked up first, so a declaration under a native class name takes
    // precedence over the entry made below.
    if (const auto it = m_styles.find(styleName); it != m_styles.end())
        return it->second;
    // Every native widget class is a style of its own name.
    if (styleName.size() > 1 && styleName.starts_with("UI")) {
        // The name is not checked against the real classes here. A misspelt "UIButon" gets an
        // entry as well, and the mistake shows only when buildWidget cannot create the widget.
        QVMLNodePtr node = QVMLNode::create(styleName);
        node->addChild(QVMLNode::create("__class", styleName));
        m_styles[styleName] = node;
        std::string lower = styleName;
        stdext::tolower(lower);
        m_styles[lower] = node;
        return node;
    }
    return nullptr;
}

std::string UIManager::getStyleName(const std::string& styleName)
{
    // The tag keeps the declared spelling, so asking for "mybutton" returns "MyButton". An unknown
    // style gives an empty string.
    const QVMLNodePtr style = getStyle(styleName);
    return style ? style->tag() : std::string();
}

std::string UIManager::getStyleClass(const std::string& styleName)
{
    const QVMLNodePtr style = getStyle(styleName);
    if (!style)
        return {};
    const QVMLNodePtr classNode = style->get("__class");
    return classNode ? classNode->value<std::string>() : std::string();
}

void UIManager::resolveStyleVariables(const QVMLNodePtr& node) const
{
    if (node)
        node->resolveVariables(m_styleVariables);
}

QVMLDocumentPtr UIManager::parseFile(const std::string& file)
{
    return QVMLDocument::parse(g_resources.guessFilePath(file, "qvui"), m_styleVariables);
}

void UIManager::importVariables(const QVMLDocumentPtr& document)
{
    // A later document overrides an equal name from an earlier one. Documents parsed from then on
    // see the new value.
    for (const auto& [name, value] : document->getVariables())
        m_styleVariables.insert_or_assign(name, value);
}

QVMLNodePtr UIManager::importDocument(const QVMLDocumentPtr& document)
{
    QVMLNodePtr mainNode;
    // Styles are registered as the walk meets them. When a second main node throws, the styles
    // before it stay registered, but the document's variables are not taken over.
    for (const QVMLNodePtr& node : document->children()) {
        if (isVariable(node))
            continue;
        if (isStyleDeclaration(node)) {
            importStyleFromQVML(node);
        } else {
            if (mainNode)
                throw QVMLException(*node, "cannot have multiple main widgets in qvui files");
            mainNode = node;
        }
    }
    importVariables(document);
    return mainNode;
}

bool UIManager::importStyle(const std::string& fileName, const bool checkDeviceStyles)
{
    const std::string path = g_resources.guessFilePath(fileName, "qvui");
    try {
        const QVMLDocumentPtr document = QVMLDocument::parse(path, m_styleVariables);
        // Nodes that are neither variables nor style declarations are passed over, so a file that
        // also holds a main widget can be imported for its styles alone. A failure part of the way
        // through keeps the styles already registered.
        for (const QVMLNodePtr& node : document->children()) {
            if (!isVariable(node) && isStyleDeclaration(node))
                importStyleFromQVML(node);
        }
        importVariables(document);
    } catch (const std::exception& e) {
        g_logger.error("Failed to import UI styles from '{}': {}", path, e.what());
        return false;
    }

    if (checkDeviceStyles) {
        const Device device = g_platform.getDevice();
        // The short name goes in front of the file name here: for "ui/button.qvui" and a short
        // name "x" the variant is "ui/x.button". loadVariant puts it behind instead, as in
        // "ui/button.x". Passing false stops the variants from looking for variants of their own,
        // and their result does not change the one returned.
        const size_t slash = fileName.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
        const std::string base = withoutExtension(slash == std::string::npos ? fileName : fileName.substr(slash + 1));
        for (const std::string& shortName :
            { Platform::getDeviceShortName(device.type), Platform::getOsShortName(device.os) }) {
            if (!shortName.empty())
                importStyle(folder + shortName + "." + base, false);
        }
    }
    return true;
}

QVMLNodePtr UIManager::loadVariant(const std::string& file, const std::string& shortName, const char* kind)
{
    if (shortName.empty())
        return nullptr;
    const std::string variant = g_resources.guessFilePath(withoutExtension(file) + "." + shortName, "qvui");
    // A missing variant is the normal case and gives null without a message, so the caller keeps
    // the node it already has.
    if (!g_resources.fileExists(variant))
        return nullptr;
    const QVMLDocumentPtr document = QVMLDocument::parse(variant, m_styleVariables);
    g_logger.info("Found {} style '{}' for '{}'", kind, shortName, file);
    return importDocument(document);
}

UIWidgetPtr UIManager::loadUI(const std::string& file, const UIWidgetPtr& parent)
{
    try {
        // The plain file is always imported first, so its styles and variables are in place before
        // a variant is parsed. A variant replaces only the main node; its own styles are added to
        // the registry. An exception in any of the files ends the whole load with null.
        QVMLNodePtr mainNode = importDocument(parseFile(file));
        const Device device = g_platform.getDevice();
        // The device variant first, so that a system variant wins.
        if (QVMLNodePtr node = loadVariant(file, Platform::getDeviceShortName(device.type), "device"))
            mainNode = node;
        if (QVMLNodePtr node = loadVariant(file, Platform::getOsShortName(device.os), "os"))
            mainNode = node;
        if (!mainNode) {
            g_logger.debug("Failed to load a widget from '{}'", file);
            return nullptr;
        }
        return createWidgetFromQVML(mainNode, parent);
    } catch (const std::exception& e) {
        g_logger.error("Failed to load UI from '{}': {}", file, e.what());
        return nullptr;
    }
}

UIWidgetPtr UIManager::loadUIFromString(const std::string& data, const UIWidgetPtr& parent)
{
    try {
        std::istringstream in(data);
        // Text has no path to derive a variant from, so only the given markup is used.
        const QVMLNodePtr mainNode = importDocument(QVMLDocument::parse(in, "(string)", m_styleVariables));
        if (!mainNode) {
            g_logger.debug("Failed to load a widget from '{}'", "(string)");
            return nullptr;
        }
        return createWidgetFromQVML(mainNode, parent);
    } catch (const std::exception& e) {
        g_logger.error("Failed to load UI from string: {}", e.what());
        return nullptr;
    }
}

UIWidgetPtr UIManager::displayUI(const std::string& file)
{
    return loadUI(file, m_rootWidget);
}

UIWidgetPtr UIManager::createWidget(const std::string& styleName, const UIWidgetPtr& parent)
{
    try {
        // The node carries nothing but the style name, so the widget comes out exactly as its
        // style describes it. Errors are logged and become null here, whereas createWidgetFromQVML
        // lets them through to its caller.
        return createWidgetFromQVML(QVMLNode::create(styleName), parent);
    } catch (const std::exception& e) {
        g_logger.error("Failed to create widget from style '{}': {}", styleName, e.what());
        return nullptr;
    }
}

UIWidgetPtr UIManager::createWidgetFromQVML(const QVMLNodePtr& widgetNode, const UIWidgetPtr& parent)
{
    // Deeper than any real interface, far short of what the stack holds.
    constexpr int MaxBuildDepth = 100;
    // The counter belongs to the manager, not to one call, so widgets that a Lua handler creates
    // during a build count towards the same limit. With 100 builds open, the next one throws
    // before it touches the parent.
    if (m_buildDepth >= MaxBuildDepth)
        throw QVMLException(*widgetNode,
            fmt::format("widgets nest deeper than {} levels at '{}'; does a style hold a widget of its own kind?",
                MaxBuildDepth, widgetNode->tag()));
    ++m_buildDepth;
    try {
        UIWidgetPtr widget = buildWidget(widgetNode, parent);
        --m_buildDepth;
        return widget;
    } catch (...) {
        // The count must also fall on the failing path, or each failed build would lower the depth
        // left for later ones.
        --m_buildDepth;
        throw;
    }
}

UIWidgetPtr UIManager::buildWidget(const QVMLNodePtr& widgetNode, const UIWidgetPtr& parent)
{
    const QVMLNodePtr style = getStyle(widgetNode->tag());
    if (!style)
        throw QVMLException(*widgetNode, fmt::format("'{}' is not a defined style", widgetNode->tag()));

    // The node's own entries are merged into a clone, since the registry's node is shared by all
    // widgets of the style and must not pick up one widget's values.
    const QVMLNodePtr styleNode = style->clone();
    styleNode->merge(widgetNode);
    const QVMLNodePtr classNode = styleNode->get("__class");
    const std::string widgetType = classNode ? classNode->value<std::string>() : std::string();

    // The class table's "create" makes the widget, so that script-defined classes work too.
    UIWidgetPtr widget;
    // Each branch leaves the Lua stack as it found it: the call uses up the function and its
    // result is popped, while a value that is no function is popped unused.
    g_lua.getGlobalField(widgetType, "create");
    if (g_lua.isFunction()) {
        if (g_lua.safeCall(0, 1) == 1) {
            LuaObjectPtr object = g_lua.popObject();
            widget = std::dynamic_pointer_cast<UIWidget>(object);
        }
    } else {
        g_lua.pop();
    }
    if (!widget)
        throw QVMLException(*widgetNode, fmt::format("unable to create widget of type '{}'", widgetType));

    try {
        if (parent) {
            // The insert index serves one widget only. It goes back to -1 after use, so the next
            // child is appended again.
            const int insertIndex = parent->getInsertIndex();
            if (insertIndex < 0) {
                parent->addChild(widget);
            } else {
                parent->insertChild(insertIndex, widget);
                parent->setInsertIndex(-1);
            }
        }

        // The order is part of what scripts rely on: onCreate runs with the parent set but before
        // the style, the children are built after the style, and onSetup runs last, when the whole
        // subtree exists.
        widget->callLuaField("onCreate");
        widget->setStyleFromNode(styleNode);

        // Child widgets are the nodes that are not keys; they leave the style once made.
        for (const QVMLNodePtr& childNode : styleNode->children()) {
            if (childNode->isUnique())
                continue;
            createWidgetFromQVML(childNode, widget);
            styleNode->removeChild(childNode);
        }

        widget->callLuaField("onSetup");
    } catch (...) {
        // A widget that failed half way is not left in its parent's tree.
        if (!widget->isDestroyed())
            widget->destroy();
        // A child's failure passes through the builds of its ancestors in the same tree, and each
        // destroys its own widget on the way. A broken node deep in the markup therefore removes
        // the tree up to the widget the load began with.
        throw;
    }
    return widget;
}

void UIManager::onWidgetAppear(const UIWidgetPtr& widget)
{
    // A widget away from the pointer cannot change what is hovered, so it costs no update.
    if (widget->containsPoint(m_mousePosition))
        updateHoveredWidgetLater();
}

void UIManager::onWidgetDisappear(const UIWidgetPtr& widget)
{
    if (widget->containsPoint(m_mousePosition))
        updateHoveredWidgetLater();
}

void UIManager::updateHoveredWidgetLater()
{
    if (m_hoverUpdateScheduled)
        return;
    m_hoverUpdateScheduled = true;
    g_dispatcher.deferEvent([this] {
        // Cleared before the recomputation, so that a handler running inside it can queue another
        // one.
        m_hoverUpdateScheduled = false;
        updateHoveredWidget();
    });
}

void UIManager::updateHoveredText()
{
    // Hovered text comes from the text pieces of widgets, which this build does not lay out yet.
    m_hoveredTextUpdateScheduled = false;
}

void UIManager::onWidgetDestroy(const UIWidgetPtr& widget)
{
    // The receivers fall back to the root rather than to null, which also ends a grab, as the grab
    // tests compare with the root. The other pointers are simply cleared, without a state update
    // on the widget being destroyed.
    if (m_mouseReceiver == widget)
        m_mouseReceiver = m_rootWidget;
    if (m_keyboardReceiver == widget)
        m_keyboardReceiver = m_rootWidget;
    if (m_pressedWidget == widget)
        m_pressedWidget = nullptr;
    if (m_draggingWidget == widget)
        m_draggingWidget = nullptr;
    if (m_hoveredWidget == widget) {
        m_hoveredWidget = nullptr;
        updateHoveredWidgetLater();
    }

    if (!m_referenceCheck || widget == m_rootWidget)
        return;
    m_destroyedWidgets.push_back(widget);
    // One event serves a batch: widgets destroyed 0 and 600 milliseconds after it is scheduled are
    // both taken when it fires at 1000.
    if (!m_checkEvent || m_checkEvent->isExecuted())
        m_checkEvent = g_dispatcher.scheduleEvent([this] { checkDestroyedReferences(); }, 1000);
}

void UIManager::checkDestroyedReferences()
{
    // Garbage is collected here and again just before counting, so that references held only by
    // dead Lua objects are not reported.
    g_lua.collectGarbage();
    // One shared copy, however often the callback itself is copied, so each widget holds exactly
    // one reference of the check.
    const auto widgets = std::make_shared<std::deque<UIWidgetPtr>>(std::move(m_destroyedWidgets));
    // A moved-from deque has no guaranteed content, so it is emptied explicitly before new widgets
    // are added.
    m_destroyedWidgets.clear();
    g_dispatcher.scheduleEvent(
        [widgets] {
            g_lua.collectGarbage();
            for (const UIWidgetPtr& widget : *widgets) {
                // The copy's own reference is not counted.
                const long references = widget.use_count() - 1;
                if (references != 0)
                    g_logger.warning(
                        "Widget '{}' destroyed but still have {} reference(s) left", widget->getId(), references);
            }
        },
        1);
}
