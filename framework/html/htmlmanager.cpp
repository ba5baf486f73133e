/*
 * Builds widget trees from HTML pages and fragments and styles them. A page is parsed, loses its
 * Lua parts when it may not carry code, and is stored under an id; a fragment takes the same path
 * on a copy of its document's record. The build makes the widgets depth first, stores the matching
 * sheet rules on the nodes, then merges each node's values into its widget. That order is fixed:
 * rules are stored only on nodes that have a widget, and inline styles join rules already stored.
 * Lua called on the way may destroy widgets or the document, hence the strong pointers and
 * repeated isDestroyed tests.
 */
#include "htmlmanager.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include <absl/container/flat_hash_set.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/string.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include "compiledselector.h"
#include "htmlbox.h"
#include "htmlcascade.h"
#include "htmlnode.h"
#include "htmlparser.h"
#include "selectormatcher.h"
#include "stylealiases.h"

HtmlManager g_html;

namespace {

// An empty text counts as blank too, since all_of holds over an empty range. An expression is
// never blank, whatever its characters, so a binding is not dropped as spacing.
bool isBlankText(const HtmlNode& node)
{
    return node.type() == HtmlNodeType::Text && !node.isExpression()
        && std::all_of(node.text().begin(), node.text().end(), [](const char c) { return stdext::is_space(c); });
}

// Whether a node flows inline beside a space: a text, or an element whose widget is inline or
// inline-block.
bool flowsInline(const HtmlNodePtr& node)
{
    // No sibling means the blank stands at an end of its parent, and the caller then drops it.
    if (!node)
        return false;
    if (node->type() == HtmlNodeType::Text)
        return true;
    // Asks the widget for the display it ended up with, so this gives a useful answer only once
    // the styles are merged. An element without a live widget counts as a break in the line.
    const UIWidgetPtr& widget = node->widget();
    return node->isElement() && widget && !widget->isDestroyed()
        && (widget->getDisplay() == UIWidget::DisplayInline || widget->getDisplay() == UIWidget::DisplayInlineBlock);
}

// Whether the widget lays its children out in lines, where a space between two of them shows.
bool holdsInlineFlow(const UIWidget& widget)
{
    switch (widget.getDisplay()) {
        case UIWidget::DisplayBlock:
        case UIWidget::DisplayInline:
        case UIWidget::DisplayInlineBlock:
        case UIWidget::DisplayTableCell:
        case UIWidget::DisplayTableCaption:
        case UIWidget::DisplayListItem:
            return true;
        default:
            return false;
    }
}

// The space the parser keeps after an element stays only between two inline-level siblings in an
// inline flow; next to a block, in a flex, grid or table box, or at the end of its parent it goes,
// node and widget, so that pages of blocks lay out as if it had never been there.
void dropSpacesBesideBlocks(const std::vector<HtmlNodePtr>& textNodes)
{
    // Runs over the blanks in the order they were created. A dropped node leaves the tree at once,
    // so a later blank is judged by the neighbours that remain and not by one already gone.
    for (const HtmlNodePtr& node : textNodes) {
        // A copy of the pointer, not a reference to the node's own: the node lets go of the widget
        // below while it is still in use here.
        const UIWidgetPtr widget = node->widget();
        if (!widget || widget->isDestroyed() || !isBlankText(*node))
            continue;
        const UIWidgetPtr parent = widget->getParent();
        if (parent && parent->isOnHtml() && holdsInlineFlow(*parent) && flowsInline(node->previousSibling())
            && flowsInline(node->nextSibling()))
            continue;
        widget->destroy();
        node->setWidget(nullptr);
        node->remove();
    }
}

// Deeper than any page, far short of what the stack of the recursive build holds.
constexpr int MaxElementDepth = 512;

// The style made when a tag names no style of the interface.
constexpr std::string_view FallbackStyle = "UIHTML";

// Picks the style by tag, and for an input by its type: "radio" and "checkbox" give a check box,
// another type or none a text edit. A tag without a case here returns its own name, which
// createWidgetForNode looks up among the interface's styles and replaces by the fallback when
// nothing is found.
std::string styleNameForNode(const HtmlNode& node)
{
    const std::string& tag = node.tag();
    if (tag == "hr")
        return "HorizontalSeparator";
    if (tag == "input") {
        const std::string type = node.getAttr("type");
        return type == "radio" || type == "checkbox" ? "QtCheckBox" : "TextEdit";
    }
    if (tag == "table")
        return std::string(FallbackStyle);
    if (tag == "select")
        return "QtComboBox";
    if (tag == "textarea")
        return "MultilineTextEdit";
    return tag;
}

// The interface has no class of that name unless a module made one: the fallback style is then a
// plain widget under that style name.
std::string fallbackStyleName()
{
    const std::string name(FallbackStyle);
    if (g_ui.getStyleClass(name) == name) {
        // The global lookup leaves one value on the Lua stack whether or not there is such a
        // function, so the pop that follows is needed in both cases.
        g_lua.getGlobalField(name, "create");
        const bool made = g_lua.isFunction();
        g_lua.pop();
        if (!made)
            g_ui.importStyleFromQVML(QVMLNode::create(name + " < UIWidget"));
    }
    return name;
}

// Compares the paths as text after normalising them, without looking at the disk: "/a/./b" and
// "/a/x/../b" are the same folder, while a link and its target are not. An empty path equals
// nothing, not even another empty one.
bool sameFolder(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    const auto normal = [](const std::string& path) {
        std::string text = std::filesystem::path(path).lexically_normal().string();
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    };
    return normal(a) == normal(b);
}

// A module file the program was installed with: neither a finished download nor a file the
// downloads were written to.
bool isOwnModuleFile(const std::string& path)
{
    // Tested first, so that a finished download is refused even when the write directory is the
    // program's own folder, where the next test would accept it.
    if (ResourceManager::isDownloadPath(g_resources.resolvePath(path)))
        return false;
    // A write directory that is the program's own folder tells nothing apart.
    const std::string writeDir = g_resources.getWriteDir();
    if (sameFolder(writeDir, g_resources.getWorkDir()))
        return true;
    return !sameFolder(g_resources.getRealDir(path), writeDir);
}

// Goes by the prefix alone: "*if", "*text" and "onclick" all qualify, and so does any other name
// that begins with "on".
bool isLuaAttribute(const std::string_view name)
{
    return name.starts_with('*') || name.starts_with("on");
}

// Takes out of the tree what would run Lua: scripts, "*" and event attributes, {{ }} bindings
// (their text stays, as plain text).
size_t dropLuaParts(const HtmlNodePtr& top)
{
    size_t dropped = 0;
    // An explicit stack in place of recursion: this runs on the tree as parsed, before
    // MaxElementDepth limits anything, so deep nesting must not use up the call stack.
    std::vector<HtmlNodePtr> pending { top };
    while (!pending.empty()) {
        const HtmlNodePtr node = pending.back();
        pending.pop_back();
        // The names are collected first and removed afterwards, because removing an attribute
        // while iterating over the map would invalidate the iteration.
        std::vector<std::string> names;
        for (const auto& [name, value] : node->attributes()) {
            if (isLuaAttribute(name))
                names.push_back(name);
        }
        for (const std::string& name : names)
            node->removeAttr(name);
        dropped += names.size();
        // A copy of the list, since removeChild changes the node's own list during the loop.
        const HtmlNodeList children = node->children();
        for (const HtmlNodePtr& child : children) {
            // A script goes with all it holds and is not visited further. An expression is counted
            // but stays in the tree; it remains plain text because createWidgetForNode turns
            // expressions into a "*text" attribute only where Lua is allowed.
            if (child->isElement() && child->tag() == "script") {
                node->removeChild(child);
                ++dropped;
            } else {
                if (child->isExpression())
                    ++dropped;
                pending.push_back(child);
            }
        }
    }
    return dropped;
}

// Adds to the caller's count and does not reset it. The iterator moves on through what erase
// returns, as the erased one is no longer valid.
void dropLuaStyleKeys(HtmlNode::InheritedMap& properties, size_t& dropped)
{
    for (auto it = properties.begin(); it != properties.end();) {
        if (css::isLuaStyleKey(it->first)) {
            it = properties.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
}

// Whether the matches of the selector among the elements already in the tree stay the same when a
// subtree is added: only tags, ids, classes, attributes, children and descendants are looked at.
// Positions, siblings, emptiness, :has(), the root, the scope and the interaction states may all
// change with the new nodes or since the elements were styled.
bool matchesStayPut(const CompiledSelector& selector)
{
    // One compound that fails is enough to refuse the whole selector. "div > .a" passes, because
    // new nodes elsewhere cannot change it for an old element; "h1 + p" does not, because a node
    // inserted between the two ends the match. applyStyleSheet then queries the whole document
    // again.
    for (const SelectorCompound& compound : selector.compounds) {
        if (compound.combinator != SelectorCompound::Descendant && compound.combinator != SelectorCompound::Child)
            return false;
        for (const PseudoClass& pseudo : compound.parsedPseudoClasses) {
            if (pseudo.kind != PseudoClass::Always)
                return false;
        }
    }
    return true;
}

// The nodes of the subtree (its top included) that the selector matches, as a query over the whole
// tree would find them there.
HtmlNodeList matchSubtree(const HtmlNodePtr& subtree, const CompiledSelector& selector)
{
    HtmlNodeList found;
    if (selector.compounds.empty())
        return found;
    // The first compound is the one the matched node itself must meet; the others describe its
    // surroundings. The id test below may therefore reject a node before the full match is tried.
    const SelectorCompound& subject = selector.compounds[0];
    const HtmlNodePtr root = subtree->findRoot();
    const bool textNodes = subject.selectsTextNodes();
    // Plain pointers are enough: the caller holds the subtree and nothing in this loop runs Lua or
    // changes the tree.
    std::vector<HtmlNode*> pending { subtree.get() };
    while (!pending.empty()) {
        HtmlNode* const node = pending.back();
        pending.pop_back();
        // Children are pushed last to first so that they are popped first to last, which keeps the
        // result in document order. They are pushed before the tests below, so a node that is
        // skipped still has its descendants examined.
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
            pending.push_back(it->get());
        if (!textNodes && !node->isElement())
            continue;
        if (!subject.id.empty()) {
            // An id names one element, the one the tree's index holds.
            const HtmlNodeWeakPtr* entry = root->indexedById(subject.id);
            if (!entry || entry->lock().get() != node)
                continue;
        }
        if (SelectorMatcher::matches(*node, selector))
            found.push_back(node->shared_from_this());
    }
    return found;
}

// Names the group of rule values a selector's states belong to. No condition gives the base key;
// otherwise the key is "$" and the states parted by spaces, with "!" before a negated one: hover
// and not pressed becomes "$hover !pressed". applyCssToWidget recognises the state groups by that
// leading "$" and makes a sub-style of each.
std::string stateKey(const std::vector<StateCondition>& conditions)
{
    if (conditions.empty())
        return std::string(css::BaseStyleKey);
    std::string key = "$";
    for (const StateCondition& condition : conditions) {
        // The key holds only "$" before the first state, so its length is 1 and no space is put
        // there.
        if (key.size() > 1)
            key += ' ';
        if (condition.negated)
            key += '!';
        key += condition.state;
    }
    return key;
}

std::string withoutStar(const std::string& name)
{
    return name.starts_with('*') ? name.substr(1) : name;
}

// Whether the widget answers the field, by its own fields or its class's: the markup handed to some
// handlers costs a serialisation that a widget without them need not pay.
bool hasHandler(const UIWidgetPtr& widget, const std::string_view field)
{
    // Two values end up on the Lua stack, the object and the field, and both are popped whatever
    // the field turned out to be.
    g_lua.pushObject(widget);
    g_lua.getField(field);
    const bool present = g_lua.isFunction();
    g_lua.pop(2);
    return present;
}

// Keeps the order of the nodes but leaves out those without a widget, so the result may be shorter
// than the list of matches.
UIWidgetVector widgetsOf(const HtmlNodeList& nodes)
{
    UIWidgetVector widgets;
    widgets.reserve(nodes.size());
    for (const HtmlNodePtr& node : nodes) {
        if (node->widget())
            widgets.push_back(node->widget());
    }
    return widgets;
}

} // namespace

// What one run of buildWidgets hands down its recursion and on to the styling steps. Each run has
// its own, so a build started from Lua in the middle of another does not touch the outer one's
// lists.
struct HtmlManager::Build
{
    // Not owned: the caller of buildWidgets keeps the record alive until the build is over.
    HtmlDocument* document { nullptr };
    std::string moduleName;
    uint32_t documentId { 0 };
    bool fragment { false };
    // The fragment's node once linked into the document; the rules are matched in it.
    HtmlNodePtr fragmentScope;
    // The text nodes given a widget, in creation order; dropSpacesBesideBlocks goes through them
    // at the end.
    std::vector<HtmlNodePtr> textNodes;
    // Strong references, parents before their children. They keep a widget that Lua destroys
    // during the build valid to ask, and their order is the order of styling.
    std::vector<UIWidgetPtr> widgets;
    bool depthReported { false };
};

void HtmlManager::init() { }

void HtmlManager::terminate()
{
    // The pass holds its queued widgets: they went with the tree.
    HtmlLayout::clearUpdates();
    m_documents.clear();
    m_globalStyleSheets.clear();
    // Ids start over, so the next page loaded gets 1. Zero is never given out: load returns it
    // when a page has no content.
    m_lastDocumentId = 0;
    m_htmlIdCounter = 0;
}

// Returns null for an unknown id. The pointer is good only while the map holds the document, and
// Lua may call destroy, so a caller that goes on to run Lua must not rely on it afterwards.
HtmlDocument* HtmlManager::findDocument(const uint32_t documentId)
{
    const auto it = m_documents.find(documentId);
    return it == m_documents.end() ? nullptr : it->second.get();
}

// The origin serves only the warning. A rule that loses all its declarations stays in the sheet
// with its selectors, so it still counts as matched and merely stores nothing.
HtmlStyleSheetPtr HtmlManager::parseSheet(
    const std::string& text, const bool luaAllowed, const std::string& origin) const
{
    auto sheet = std::make_shared<HtmlStyleSheet>(css::parse(text));
    if (!luaAllowed) {
        size_t dropped = 0;
        for (CssRule& rule : *sheet) {
            // remove_if moves the kept declarations to the front in their old order, so which of
            // two equal properties comes last does not change. The number dropped is taken before
            // the erase, which makes the iterator invalid.
            const auto end = std::remove_if(rule.declarations.begin(), rule.declarations.end(),
                [](const CssDeclaration& declaration) { return css::isLuaStyleKey(declaration.property); });
            dropped += static_cast<size_t>(rule.declarations.end() - end);
            rule.declarations.erase(end, rule.declarations.end());
        }
        if (dropped > 0)
            g_logger.warning(
                "[{}] {} style keys that run Lua were dropped: the page may not carry code", origin, dropped);
    }
    return sheet;
}

// Returns the new document's id, or 0 when the page has no nodes. Until the id is given out
// nothing is registered, so an error while reading or parsing reaches the caller and leaves no
// trace in the map.
uint32_t HtmlManager::load(const std::string& moduleName, const std::string& fileName, const UIWidgetPtr& parent)
{
    const std::string path = "/modules/" + moduleName + "/" + fileName;
    const std::string text = g_resources.readFileContents(path);
    auto document = std::make_shared<HtmlDocument>();
    document->root = parseHtml(text);
    if (!document->root || document->root->children().empty())
        return 0;
    document->moduleName = moduleName;
    document->fileName = fileName;
    document->luaAllowed = isOwnModuleFile(path);
    if (!document->luaAllowed) {
        if (const size_t dropped = dropLuaParts(document->root))
            g_logger.warning("[{}] {} scripts, bindings and code attributes were dropped: the page may not carry code",
                path, dropped);
    }

    // The document is registered before its widgets are built, because assignHtmlId and Lua called
    // during the build look it up by this id. The local pointer keeps the record alive should that
    // Lua destroy it. A failed build uses up its id.
    const uint32_t id = ++m_lastDocumentId;
    m_documents.insert_or_assign(id, document);
    try {
        buildWidgets(*document, parent ? parent : g_ui.getRootWidget(), fileName, false, id);
    } catch (...) {
        // The caller gets the error and no id: nothing could ever destroy the document.
        m_documents.erase(id);
        throw;
    }
    return id;
}

UIWidgetPtr HtmlManager::createWidgetFromHTML(std::string html, const UIWidgetPtr& parent, const uint32_t documentId)
{
    const HtmlDocument* stored = findDocument(documentId);
    if (!stored)
        return nullptr;
    stdext::trim_spaces(html);
    // buildWidgets makes widgets only from the children of an html element at the top level, so
    // bare markup is wrapped in one; without it the fragment would give no widget.
    if (!html.starts_with("<html>"))
        html = "<html>" + html + "</html>";
    // The copy shares the node tree and the parsed sheets with the stored document, so the
    // fragment is matched in the real page. The fragment's root and the sheets it brings along go
    // into the copy alone and are gone after the build. The copy also outlives the stored record
    // if Lua destroys the document meanwhile.
    HtmlDocument copy = *stored;
    copy.fragmentRoot = parseHtml(html);
    // A fragment has the permission of the document it joins, so markup added later is stripped
    // like the page itself.
    if (!copy.luaAllowed && copy.fragmentRoot) {
        if (const size_t dropped = dropLuaParts(copy.fragmentRoot))
            g_logger.warning("[{}] {} scripts, bindings and code attributes were dropped: the page may not carry code",
                copy.fileName, dropped);
    }
    return buildWidgets(copy, parent, {}, false, documentId);
}

UIWidgetPtr HtmlManager::buildHtmlFragment(
    const std::string& html, const UIWidgetPtr& parent, const uint32_t documentId)
{
    return createWidgetFromHTML(html, parent, documentId);
}

// An unknown id does nothing, so a second call for the same document has no effect.
void HtmlManager::destroy(const uint32_t documentId)
{
    const auto it = m_documents.find(documentId);
    if (it == m_documents.end())
        return;
    // Out of the map first: what a widget's destruction runs in Lua may look the document up.
    const std::shared_ptr<HtmlDocument> document = it->second;
    m_documents.erase(it);
    if (const HtmlNodePtr html = document->root->querySelector("html")) {
        // The widgets are collected before any is destroyed, as destroying one may change the list
        // of children being read. Each is tested again before its turn, because the end of one may
        // already have taken another along.
        UIWidgetVector widgets;
        for (const HtmlNodePtr& child : html->children()) {
            if (child->widget())
                widgets.push_back(child->widget());
        }
        for (const UIWidgetPtr& widget : widgets) {
            if (!widget->isDestroyed())
                widget->destroy();
        }
    }
    // The groups are kept by the document and not by the page's widget tree, so they need their
    // own end. A group may be a widget or another Lua object, and the latter is ended through its
    // "destroy" field.
    for (const auto& [name, group] : document->radioGroups) {
        if (const auto widget = std::dynamic_pointer_cast<UIWidget>(group)) {
            if (!widget->isDestroyed())
                widget->destroy();
        } else if (group) {
            group->callLuaField("destroy");
        }
    }
}

UIWidgetPtr HtmlManager::getRootWidget(const uint32_t documentId) const
{
    const auto it = m_documents.find(documentId);
    if (it == m_documents.end())
        return nullptr;
    const HtmlNodePtr node = it->second->root->querySelector("html > :first");
    return node ? node->widget() : nullptr;
}

// Parsed with its Lua keys kept. The sheet takes part in builds that start after this call; pages
// already built are not styled again.
void HtmlManager::addGlobalStyle(const std::string& path)
{
    m_globalStyleSheets.push_back(parseSheet(g_resources.readFileContents(path), true, path));
}

UIWidgetVector HtmlManager::queryHtmlWidgets(const HtmlNodePtr& scope, const std::string& selector)
{
    return widgetsOf(scope->querySelectorAll(selector));
}

UIWidgetPtr HtmlManager::queryHtmlWidget(const HtmlNodePtr& scope, const std::string& selector)
{
    const HtmlNodePtr node = scope->querySelector(selector);
    return node ? node->widget() : nullptr;
}

void HtmlManager::detachHtmlNode(const HtmlNodePtr& node)
{
    node->remove();
    node->setWidget(nullptr);
}

void HtmlManager::removeHtmlChild(const HtmlNodePtr& parent, const HtmlNodePtr& child)
{
    // A child that has since moved to another parent is left where it is.
    if (child->parent() == parent)
        parent->removeChild(child);
}

void HtmlManager::moveHtmlChild(const HtmlNodePtr& parent, const HtmlNodePtr& child, const size_t index)
{
    // The child is taken out first, so the index counts positions without it: in a, b, c, moving a
    // to index 2 gives b, c, a.
    if (child->parent() == parent)
        parent->removeChild(child);
    parent->insertChild(child, index);
}

void HtmlManager::clearHtmlChildren(const HtmlNodePtr& parent)
{
    parent->clearChildren();
}

std::string HtmlManager::htmlStyle(const HtmlNodePtr& node, const std::string_view property)
{
    return node ? node->getStyle(property) : std::string();
}

std::string HtmlManager::htmlAttribute(const HtmlNodePtr& node, const std::string_view name)
{
    return node ? node->getAttr(name) : std::string();
}

void HtmlManager::setHtmlStyle(const HtmlNodePtr& node, const std::string_view property, const std::string& value)
{
    if (!node)
        return;
    // Written as an ordinary value of the base state, without a source, and in place of whatever
    // stood there, an important one included. Only the node's record changes here; the widget is
    // not styled again.
    node->ruleStyles()[std::string(css::BaseStyleKey)].insert_or_assign(
        std::string(property), HtmlStyleDeclaration { value, {}, false, false });
}

// A null node gives the defaults: normal white space, not a text node, no inline neighbours.
HtmlTextContext HtmlManager::htmlTextContext(const HtmlNodePtr& node)
{
    HtmlTextContext context;
    if (!node)
        return context;
    if (std::string whiteSpace = node->getStyle("white-space"); !whiteSpace.empty())
        context.whiteSpace = std::move(whiteSpace);
    context.textNode = node->type() == HtmlNodeType::Text;
    context.hasOverflowWrap = !node->getStyle("overflow-wrap").empty();
    context.hasWordBreak = !node->getStyle("word-break").empty();

    // A blank next to a text or an inline element is the one space between the two.
    const HtmlNodePtr parent = node->parent();
    if (!parent)
        return context;
    // Unlike the function of the same name above, this reads the node's style and not the widget,
    // so it can answer for a sibling that has no widget yet. An element without a display value
    // counts as inline, as do "inline-block" and the other values beginning with "inline".
    const auto flowsInline = [](const HtmlNodePtr& sibling) {
        if (!sibling)
            return false;
        if (sibling->type() == HtmlNodeType::Text)
            return true;
        if (!sibling->isElement())
            return false;
        const std::string display = sibling->getStyle("display");
        return display.empty() || display.starts_with("inline");
    };
    // A node its parent does not list has no neighbours to judge by, so both flags stay false.
    const int index = node->indexInParent();
    if (index < 0)
        return context;
    context.inlineBefore = index > 0 && flowsInline(node->previousSibling());
    context.inlineAfter = flowsInline(node->nextSibling());
    return context;
}

// Turns the text of everything below the node into the widget's own text and then destroys the
// child widgets. The text is read before that, while the children are still there.
void HtmlManager::inheritHtmlText(const UIWidgetPtr& widget)
{
    const HtmlNodePtr node = htmlNodeOf(*widget);
    if (!node)
        return;
    const std::string text = node->textContent();
    const HtmlDocument* document = findDocument(htmlDocumentOf(*widget));
    // Lua gets the text first only when the node begins with a text child and the document may run
    // code. The handler may destroy the widget, hence the test before setText.
    if (document && !node->children().empty() && node->children().front()->type() == HtmlNodeType::Text
        && document->luaAllowed) {
        widget->callLuaField(
            "__applyOrBindHtmlAttribute", "*text", text, false, document->moduleName, node->outerHTML(true));
        if (widget->isDestroyed())
            return;
    }
    widget->setText(text);
    widget->destroyChildren();
}

// Works in phases: create the widgets, run the script, link a fragment into the page, match the
// sheets, style each widget, drop needless blanks. Returns the widget of the last top element that
// got one, or null, in which case no sheet is matched and nothing is styled.
UIWidgetPtr HtmlManager::buildWidgets(HtmlDocument& record, const UIWidgetPtr& parent, const std::string& fileName,
    const bool warn, const uint32_t documentId)
{
    // The caller holds the record for the whole build, also when Lua destroys the document meanwhile.
    Build build;
    build.document = &record;
    HtmlDocument& document = record;
    build.moduleName = document.moduleName;
    build.documentId = documentId;
    build.fragment = document.fragmentRoot != nullptr;
    build.textNodes.reserve(32);
    build.widgets.reserve(32);

    const HtmlNodePtr top = build.fragment ? document.fragmentRoot : document.root;
    if (!top || top->children().empty())
        return nullptr;
    // Read before any widget is created, since adding children to the parent may move its insert
    // index, and the fragment's node must go where the widget went.
    const int savedInsertIndex = parent ? parent->getInsertIndex() : -1;
    const std::string basePath = "/modules/" + build.moduleName + "/";
    const std::string origin = fileName.empty() ? basePath : basePath + fileName;
    std::string scriptText;
    std::string scriptMarkup;
    UIWidgetPtr last;

    // Sheets are only collected in this loop and matched after it, so a style element that follows
    // the content applies to it all the same. Top-level tags other than link, style, script and
    // html are passed over.
    const HtmlNodeList topChildren = top->children();
    for (const HtmlNodePtr& child : topChildren) {
        if (!child->isElement())
            continue;
        const std::string& tag = child->tag();
        if (tag == "link") {
            const std::string href = child->getAttr("href");
            if (!href.empty()) {
                // A sheet that cannot be read costs the page its styles, not the page itself.
                std::string text;
                try {
                    text = g_resources.readFileContents(basePath + href);
                } catch (const std::exception& e) {
                    g_logger.error("[{}] style sheet '{}' skipped: {}", origin, basePath + href, e.what());
                    continue;
                }
                document.styleSheets.push_back(parseSheet(text, document.luaAllowed, basePath + href));
            }
        } else if (tag == "style") {
            document.styleSheets.push_back(parseSheet(child->textContent(), document.luaAllowed, origin));
        } else if (tag == "script") {
            // Held back until the widgets exist, because the script is handed to one of them.
            scriptText = child->text();
            scriptMarkup = child->outerHTML(true);
        } else if (tag == "html") {
            const HtmlNodeList elements = child->children();
            const HtmlNodePtr parentNode = parent ? htmlNodeOf(*parent) : nullptr;
            for (const HtmlNodePtr& element : elements) {
                if (build.fragment && parentNode) {
                    // The fragment starts from what its new parent inherits.
                    const std::string source = parent->getHtmlId().empty() ? parent->getId() : parent->getHtmlId();
                    const HtmlNode::InheritedStyleMap inherited = parentNode->inheritedStyles();
                    element->inheritedStyles() = inherited;
                    for (const auto& [key, properties] : inherited) {
                        for (const auto& [property, value] : properties) {
                            auto& own = element->ruleStyles()[key];
                            const auto it = own.find(property);
                            // The parent's value goes in where the element has none, or has one
                            // that is not important and is itself inherited or from a universal
                            // rule. A value with an empty source that is neither weak nor
                            // important is the element's own and stays.
                            if (it == own.end()
                                || (!it->second.important && (it->second.weakSource || !it->second.source.empty()))) {
                                own.insert_or_assign(property, HtmlStyleDeclaration { value, source, false, false });
                                css::propagateInheritedStyle(source, *element, key, property, value);
                            }
                        }
                    }
                }
                // The space kept after an element among the page's top elements shows nowhere.
                if (isBlankText(*element))
                    continue;
                // A comment or a child handed to Lua after the last element leaves that element
                // the document's widget: the page is styled and told about all the same.
                if (UIWidgetPtr widget = createWidgetForNode(build, element, parent, 0))
                    last = std::move(widget);
            }
        }
    }
    if (!last)
        return nullptr;

    if (!scriptText.empty())
        last->callLuaField("__scriptHtml", build.moduleName, scriptText, scriptMarkup);

    // The node must be in the page's tree before the matching: selectors look at its ancestors,
    // and queries start from the document's root. Without the link fragmentScope stays null and
    // the rules limited to the new subtree find nothing.
    if (build.fragment && parent && htmlNodeOf(*parent) && htmlNodeOf(*last)) {
        const HtmlNodePtr& parentNode = htmlNodeOf(*parent);
        // A negative insert index means the end. Otherwise the node's position is one less and not
        // below zero: index 3 gives position 2, and both 1 and 0 give 0.
        if (savedInsertIndex < 0)
            parentNode->appendChild(htmlNodeOf(*last));
        else
            parentNode->insertChild(htmlNodeOf(*last), static_cast<size_t>(std::max(0, savedInsertIndex - 1)));
        build.fragmentScope = htmlNodeOf(*last);
    }

    // The global sheets come first, so the page's own are stored after them. A global rule that
    // matches nothing is no cause for a warning, as those sheets serve every page.
    for (const HtmlStyleSheetPtr& sheet : m_globalStyleSheets)
        applyStyleSheet(build, document.root, *sheet, false);
    for (const HtmlStyleSheetPtr& sheet : document.styleSheets)
        applyStyleSheet(build, document.root, *sheet, warn);

    // Parents come before their children here, and that matters: styling a parent passes its
    // inline colours, fonts and other inherited values down to nodes whose turn is still to come.
    // In the opposite order the children would be merged without them.
    for (const UIWidgetPtr& widget : build.widgets) {
        if (widget->isDestroyed() || !htmlNodeOf(*widget))
            continue;
        const HtmlNodePtr node = htmlNodeOf(*widget);
        applyCssToWidget(build, widget, node);
        widget->scheduleHtmlUpdate(UIWidget::PropHtmlAlignmentScheduled);
        if (widget->isDestroyed() || !hasHandler(widget, "onCreateByHTML"))
            continue;
        const std::map<std::string, std::string> attributes(node->attributes().begin(), node->attributes().end());
        widget->callLuaField("onCreateByHTML", node->tag(), attributes, build.moduleName, node->outerHTML(true));
    }
    // Last, because whether a space is needed depends on the display each widget has after its
    // styles are merged.
    dropSpacesBesideBlocks(build.textNodes);
    return last;
}

UIWidgetPtr HtmlManager::createWidgetForNode(
    Build& build, const HtmlNodePtr& node, const UIWidgetPtr& parent, const int depth)
{
    // The top elements are at depth 0, so depth 512 still gets a widget and 513 does not. The rest
    // of the page is built normally, and the message appears once per build however many branches
    // are too deep.
    if (depth > MaxElementDepth) {
        if (!build.depthReported)
            g_logger.error("[{}] elements nest deeper than {} levels; the deeper ones get no widget",
                build.document->fileName.empty() ? build.moduleName : build.document->fileName, MaxElementDepth);
        build.depthReported = true;
        return nullptr;
    }
    // A node that Lua takes over, such as a loop or an option of a select, gets no widget here and
    // its children are not visited.
    if (!delegateChild(build, node, parent))
        return nullptr;
    if (node->type() == HtmlNodeType::Comment || node->type() == HtmlNodeType::Declaration)
        return nullptr;

    std::string styleName = g_ui.getStyleName(styleNameForNode(*node));
    if (styleName.empty() || styleName == FallbackStyle)
        styleName = fallbackStyleName();
    const UIWidgetPtr widget = g_ui.createWidget(styleName, parent);
    if (!widget)
        return nullptr;
    build.widgets.push_back(widget);
    // Node and widget must know each other before assignHtmlId, which reads the node through the
    // widget, and before the children are made, since they look for the node of their parent.
    node->setWidget(widget);
    setHtmlNode(*widget, node, build.documentId);
    widget->assignHtmlId();

    if (node->type() == HtmlNodeType::Text) {
        build.textNodes.push_back(node);
        widget->setTextAlign(Fw::AlignTopLeft);
        widget->setFocusable(false);
        widget->setPhantom(true);
    }
    // Makes the expression an attribute, so that the attribute loop of applyCssToWidget comes
    // across it. Elsewhere the node keeps nothing but its text.
    if (node->isExpression() && build.document->luaAllowed)
        node->setAttr("*text", node->text());

    // A copy, because delegating a child to Lua may change the node's list while it is being
    // walked.
    const HtmlNodeList children = node->children();
    for (const HtmlNodePtr& child : children) {
        // Lua run for one child may destroy this widget; the remaining children would then have no
        // live parent to go into.
        if (widget->isDestroyed())
            break;
        createWidgetForNode(build, child, widget, depth + 1);
    }
    return widget;
}

// Returns true when the caller is to build the node itself, false when it has been dealt with.
bool HtmlManager::delegateChild(Build& build, const HtmlNodePtr& node, const UIWidgetPtr& parent)
{
    // Delegation needs a parent that belongs to a page. Below any other widget a "*for" element is
    // built once as it stands, and applyCssToWidget ignores the attribute.
    if (!parent || !htmlNodeOf(*parent))
        return true;
    if (const std::string expression = node->getAttr("*for"); !expression.empty()) {
        const std::string finished = node->getAttr("*for-finished");
        // Both attributes go before the markup is written out. Otherwise the markup given to the
        // loop would contain the loop again, and building an item from it would delegate it once
        // more. The child count tells Lua how many children precede the items.
        node->removeAttr("*for");
        node->removeAttr("*for-finished");
        parent->callLuaField(
            "__childFor", build.moduleName, expression, node->outerHTML(true), parent->getChildCount(), finished);
        return false;
    }
    if (htmlNodeOf(*parent)->tag() == "select") {
        // The space kept between two options is none.
        if (isBlankText(*node))
            return false;
        parent->callLuaField("addOptionFromHtml", node->textContent(), node->getAttr("value"));
        return false;
    }
    return true;
}

// Records the declarations of each matching rule on the nodes, under the key of the selector's
// states. No widget changes yet; applyCssToWidget merges the records later.
void HtmlManager::applyStyleSheet(
    const Build& build, const HtmlNodePtr& root, const HtmlStyleSheet& sheet, const bool warn)
{
    for (const CssRule& rule : sheet) {
        size_t matched = 0;
        for (size_t i = 0; i < rule.selectors.size(); ++i) {
            const std::string& selector = rule.selectors[i];
            const CompiledSelectorPtr compiled = css::cachedSelector(selector);
            HtmlNodeList nodes;
            if (build.fragment && matchesStayPut(*compiled)) {
                // Only the new subtree can have new matches; the elements styled before keep theirs.
                if (build.fragmentScope)
                    nodes = matchSubtree(build.fragmentScope, *compiled);
            } else {
                // For a fragment this also finds elements of the page built before. Their records
                // are updated, but only the widgets of the current build are merged afterwards.
                nodes = root->querySelectorAll(selector);
            }
            matched += nodes.size();
            // The state conditions run parallel to the selectors; a selector beyond the end of
            // that list has none and belongs to the base state.
            const std::string key
                = stateKey(i < rule.stateConditions.size() ? rule.stateConditions[i] : std::vector<StateCondition>());
            // Marks values of the universal selector, so that a value inherited from a parent may
            // replace them.
            const bool weak = selector == "*";
            for (const HtmlNodePtr& node : nodes) {
                const UIWidgetPtr& widget = node->widget();
                if (!widget)
                    continue;
                for (const CssDeclaration& declaration : rule.declarations)
                    css::storeDeclaration(*node, key, declaration, weak, widget->getId());
            }
        }
        // Counted over the whole rule: for "h1, h2" one h2 is enough to keep this quiet. A
        // fragment is exempt, as most of the page's rules have no business with it.
        if (matched == 0 && warn && !build.fragment)
            g_logger.warning("[{}][style] selector({}) no element was found.", build.document->fileName,
                stdext::join(rule.selectors, ","));
    }
}

void HtmlManager::assignHtmlId(const UIWidgetPtr& widget)
{
    const HtmlNodePtr& node = htmlNodeOf(*widget);
    if (!node)
        return;
    // The number runs on across all documents, so this id is unique until terminate resets the
    // counter, whatever id the page itself gives.
    static_cast<HtmlBox*>(widget->getHtmlBox())->setHtmlId("html_" + std::to_string(++m_htmlIdCounter));
    const std::string id = node->getAttr("id");
    if (id.empty())
        return;
    const UIWidgetPtr parent = widget->getParent();
    const HtmlNodePtr parentNode = parent ? htmlNodeOf(*parent) : nullptr;
    if (!parentNode) {
        widget->setId(id);
        return;
    }
    // The element the document's id index names, when it lies below the parent: of two elements
    // with one id that is the one registered last, and the other gives its id up.
    const HtmlNodeWeakPtr* entry = parentNode->findRoot()->indexedById(id);
    HtmlNodePtr first = entry ? entry->lock() : nullptr;
    // An element outside the parent does not compete for the id, so widgets below different
    // parents may bear the same one.
    if (first && !HtmlNode::isDescendantOf(first.get(), parentNode.get()))
        first = nullptr;
    if (!first || first == node) {
        widget->setId(id);
        return;
    }
    widget->setId(widget->getHtmlId());
    if (const HtmlDocument* document = findDocument(htmlDocumentOf(*widget)))
        g_logger.warning("[{}] Duplicate id '{}' detected. Widget id reassigned to '{}'.",
            document->fileName.empty() ? document->moduleName : document->fileName, id, widget->getHtmlId());
}

// Returns the document's group of that name and makes it on first use, so radio buttons with one
// name share it wherever they stand in the page. A failed attempt returns null and is not stored,
// so the next button tries again.
LuaObjectPtr HtmlManager::radioGroup(Build& build, const std::string& name)
{
    auto& groups = build.document->radioGroups;
    if (const auto it = groups.find(name); it != groups.end())
        return it->second;
    LuaObjectPtr group;
    g_lua.getGlobalField("UIRadioGroup", "create");
    if (g_lua.isFunction()) {
        // The call takes the function off the stack and leaves its one result, which popObject
        // removes. In the other branch the value that is no function is still there and must be
        // popped.
        if (g_lua.safeCall(0, 1) == 1)
            group = g_lua.popObject();
    } else {
        g_lua.pop();
        g_logger.error("radio group '{}' cannot be made: there is no UIRadioGroup class", name);
    }
    if (group)
        groups.emplace(name, group);
    return group;
}

void HtmlManager::mergeStyleLogged(const Build& build, const UIWidgetPtr& widget, const QVMLNodePtr& styleNode)
{
    // A value a style key cannot read stops that element's style, not the page.
    try {
        g_ui.resolveStyleVariables(styleNode);
        widget->mergeStyle(styleNode);
    } catch (const std::exception& e) {
        g_logger.error("[{}] the style of a <{}> element: {}",
            build.document->fileName.empty() ? build.moduleName : build.document->fileName,
            htmlNodeOf(*widget) ? htmlNodeOf(*widget)->tag() : std::string(), e.what());
    }
}

// Brings the node's records and attributes into the widget: inline style, hints from attributes,
// text, merged style, radio group, then the other attributes. Each step that may run Lua is
// followed by a test whether the widget is still there.
void HtmlManager::applyCssToWidget(Build& build, const UIWidgetPtr& widget, const HtmlNodePtr& node)
{
    const bool luaAllowed = build.document->luaAllowed;
    const std::string& widgetId = widget->getId();
    const std::string baseKey(css::BaseStyleKey);
    // Attributes already turned into style values; the loop further down leaves them out so that
    // they are not applied twice.
    absl::flat_hash_set<std::string> consumed { "style" };

    if (const std::string style = node->getAttr("style"); !style.empty()) {
        HtmlNode::InheritedMap& inlineStyle = node->inlineStyle();
        css::parseInlineStyle(style, inlineStyle);
        // dropLuaParts removes attributes by their names, so a plain style attribute is still
        // there. The keys inside it are tested here, after parsing.
        if (!luaAllowed) {
            size_t dropped = 0;
            dropLuaStyleKeys(inlineStyle, dropped);
            if (dropped > 0)
                g_logger.warning(
                    "[{}] {} inline style keys that run Lua were dropped", build.document->fileName, dropped);
        }
        for (const auto& [property, value] : inlineStyle) {
            // The star is ignored for this question: "*color" is passed on to the descendants just
            // like "color".
            if (css::isInheritedProperty(withoutStar(property)))
                css::propagateInheritedStyle(widgetId, *node, baseKey, property, value);
        }
    }

    for (const css::PresentationalHint& hint : css::presentationalHints(*node)) {
        if (!hint.attribute.empty())
            consumed.insert(hint.attribute);
        // The inline style has the last word over a hint. The attribute is counted as used all the
        // same.
        if (node->inlineStyle().contains(hint.property))
            continue;
        HtmlNode::PropertyMap& rules = node->ruleStyles()[baseKey];
        // A hint gives way to an important or universal rule, and wins over what is only inherited.
        if (const auto it = rules.find(hint.property);
            it != rules.end() && (it->second.important || it->second.weakSource))
            continue;
        rules.insert_or_assign(hint.property, HtmlStyleDeclaration { hint.value, {}, false, false });
        if (css::isInheritedProperty(hint.property))
            css::propagateInheritedStyle(widgetId, *node, baseKey, hint.property, hint.value);
    }

    // A text node's text, or an element's own, is the widget's text.
    if (!node->text().empty()) {
        widget->setText(node->text());
        if (widget->isDestroyed())
            return;
    }

    // The style node: the rule values, then the inline ones over them, then one sub-style per state key.
    const QVMLNodePtr styleNode = QVMLNode::create(widget->getStyleName());
    const auto& rules = node->ruleStyles();
    if (const auto it = rules.find(css::BaseStyleKey); it != rules.end()) {
        for (const auto& [property, declaration] : it->second)
            styleNode->addChild(QVMLNode::create(property, declaration.value));
    }
    for (const auto& [property, value] : node->inlineStyle()) {
        // An inline value replaces the rule's value in the same child, so the style node does not
        // hold one property twice.
        if (const QVMLNodePtr existing = styleNode->get(property))
            existing->setValue(value);
        else
            styleNode->addChild(QVMLNode::create(property, value));
    }
    for (const auto& [key, properties] : rules) {
        if (!key.starts_with('$') || properties.empty())
            continue;
        const QVMLNodePtr stateNode = QVMLNode::create(key);
        for (const auto& [property, declaration] : properties)
            stateNode->addChild(QVMLNode::create(property, declaration.value));
        styleNode->addChild(stateNode);
    }
    mergeStyleLogged(build, widget, styleNode);
    if (widget->isDestroyed())
        return;

    if (node->tag() == "input" && node->getAttr("type") == "radio") {
        // A radio button without a name joins no group.
        if (const std::string name = node->getAttr("name"); !name.empty()) {
            if (const LuaObjectPtr group = radioGroup(build, name))
                group->callLuaField("addWidget", widget);
        }
    }

    const std::string styleName = widget->getStyleName();
    // Check boxes and combo boxes have a use for "value" itself. For other widgets it is the text:
    // an input without a type becomes a TextEdit, and its value "abc" is applied as text.
    const bool keepsValue
        = styleName.find("CheckBox") != std::string::npos || styleName.find("ComboBox") != std::string::npos;
    const bool bindsAttributes = hasHandler(widget, "__applyOrBindHtmlAttribute");
    std::string markup;
    // Collects the layout and the anchors during the loop, to be merged in one go after the other
    // attributes are applied.
    const QVMLNodePtr placement = QVMLNode::create(styleName);
    // A copy, since the handlers called in the loop may change the node's attributes.
    const HtmlNode::AttributeMap attributes = node->attributes();
    for (const auto& [name, value] : attributes) {
        // The "*for" prefix covers "*for-finished" too. These are left over only where
        // delegateChild did not take the node.
        if (consumed.contains(name) || name.starts_with("on") || name.starts_with("*for"))
            continue;
        std::string mapped = name;
        if (name == "*if")
            mapped = "*condition-if";
        else if (name == "*style")
            mapped = "*mergeStyle";
        else if (!keepsValue && name == "value")
            mapped = "text";
        else if (!keepsValue && name == "*value")
            mapped = "*text";
        else if (node->tag() == "img") {
            if (const std::string_view alias = css::imageStyleKeyForAttribute(name); !alias.empty())
                mapped = std::string(alias);
        }
        if (mapped == "layout") {
            placement->addChild(QVMLNode::create("layout", value));
            continue;
        }
        if (mapped == "anchor") {
            // "edge: target" pairs, as the anchor keys of a style take them.
            HtmlNode::InheritedMap anchors;
            css::parseInlineStyle(value, anchors);
            for (const auto& [edge, target] : anchors)
                placement->addChild(QVMLNode::create("anchors." + edge, target));
            continue;
        }
        // Stands after the layout and anchor cases, which need no handler: a widget without one
        // still gets its placement.
        if (!bindsAttributes)
            continue;
        // Writing out the subtree is costly, so it is done for the first attribute that needs it
        // and reused for the others.
        if (markup.empty())
            markup = node->outerHTML(true);
        const std::string field = withoutStar(mapped);
        widget->callLuaField(
            "__applyOrBindHtmlAttribute", field, value, css::isInheritedProperty(field), build.moduleName, markup);
        if (widget->isDestroyed())
            return;
    }
    if (placement->hasChildren())
        mergeStyleLogged(build, widget, placement);
    // Tells the widget that it is complete: text, styles, attributes and placement have all been
    // applied by now.
    if (!widget->isDestroyed())
        widget->callLuaField("__onHtmlProcessFinished");
}
