// The HTML manager g_html: turns HTML files and fragments into widget trees, keeps each loaded file
// as a numbered document, and gives every element's widget its style from the document's sheets,
// the global sheets and the element's own attributes. Logic thread (the one that runs Lua).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <framework/luaengine/declarations.h>
#include <framework/qvml/declarations.h>
#include <framework/ui/declarations.h>

#include "cssparser.h"
#include "declarations.h"
#include "htmllayout.h"

using HtmlStyleSheet = std::vector<CssRule>;
using HtmlStyleSheetPtr = std::shared_ptr<const HtmlStyleSheet>;

// One loaded document. A copy shares the nodes, the sheets and the radio-group objects.
struct HtmlDocument
{
    HtmlNodePtr root;
    // Set only on the passing copy a fragment is built from.
    HtmlNodePtr fragmentRoot;
    std::string moduleName;
    std::string fileName;
    std::vector<HtmlStyleSheetPtr> styleSheets;
    absl::flat_hash_map<std::string, LuaObjectPtr> radioGroups;
    // Whether the markup may carry Lua: "&", "@" and "!" style keys, "*" attributes, event
    // attributes, {{ }} bindings and scripts. Only module files of the program's own folders may.
    bool luaAllowed { true };
};

class HtmlManager
{
public:
    // terminate releases every document and the widgets queued for the layout pass.
    void init();
    void terminate();

    // The id of the new document; 0 when the file holds no node. A read failure is thrown.
    uint32_t load(const std::string& moduleName, const std::string& fileName, const UIWidgetPtr& parent);
    UIWidgetPtr createWidgetFromHTML(std::string html, const UIWidgetPtr& parent, uint32_t documentId);
    void destroy(uint32_t documentId);
    UIWidgetPtr getRootWidget(uint32_t documentId) const;
    void addGlobalStyle(const std::string& path);
    HtmlDocument* findDocument(uint32_t documentId);

    // What the HTML boxes of the widgets ask of the documents.
    UIWidgetPtr buildHtmlFragment(const std::string& html, const UIWidgetPtr& parent, uint32_t documentId);
    UIWidgetVector queryHtmlWidgets(const HtmlNodePtr& scope, const std::string& selector);
    UIWidgetPtr queryHtmlWidget(const HtmlNodePtr& scope, const std::string& selector);
    void detachHtmlNode(const HtmlNodePtr& node);
    void removeHtmlChild(const HtmlNodePtr& parent, const HtmlNodePtr& child);
    void moveHtmlChild(const HtmlNodePtr& parent, const HtmlNodePtr& child, size_t index);
    void clearHtmlChildren(const HtmlNodePtr& parent);
    std::string htmlStyle(const HtmlNodePtr& node, std::string_view property);
    std::string htmlAttribute(const HtmlNodePtr& node, std::string_view name);
    void setHtmlStyle(const HtmlNodePtr& node, std::string_view property, const std::string& value);
    HtmlTextContext htmlTextContext(const HtmlNodePtr& node);
    void assignHtmlId(const UIWidgetPtr& widget);
    void inheritHtmlText(const UIWidgetPtr& widget);

private:
    struct Build;

    UIWidgetPtr buildWidgets(
        HtmlDocument& document, const UIWidgetPtr& parent, const std::string& fileName, bool warn, uint32_t documentId);
    UIWidgetPtr createWidgetForNode(Build& build, const HtmlNodePtr& node, const UIWidgetPtr& parent, int depth);
    bool delegateChild(Build& build, const HtmlNodePtr& node, const UIWidgetPtr& parent);
    // Stores the declarations of each rule on the elements its selectors match. With a fragment
    // subtree, rules whose matches cannot change elsewhere are matched against that subtree only.
    void applyStyleSheet(const Build& build, const HtmlNodePtr& root, const HtmlStyleSheet& sheet, bool warn);
    void applyCssToWidget(Build& build, const UIWidgetPtr& widget, const HtmlNodePtr& node);
    void mergeStyleLogged(const Build& build, const UIWidgetPtr& widget, const QVMLNodePtr& styleNode);
    LuaObjectPtr radioGroup(Build& build, const std::string& name);
    HtmlStyleSheetPtr parseSheet(const std::string& text, bool luaAllowed, const std::string& origin) const;

    // Shared, so that a build keeps its record when Lua destroys the document meanwhile.
    absl::flat_hash_map<uint32_t, std::shared_ptr<HtmlDocument>> m_documents;
    std::vector<HtmlStyleSheetPtr> m_globalStyleSheets;
    uint32_t m_lastDocumentId { 0 };
    uint64_t m_htmlIdCounter { 0 };
};

extern HtmlManager g_html;
