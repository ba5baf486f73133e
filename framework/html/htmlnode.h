// One node of a parsed HTML document. A parent owns its children; parent and sibling links are weak,
// so dropping the last owner of a top node frees the whole tree. The top node of a document is an
// element tagged "root" that carries the id, class and tag indexes of its tree. Used on the user
// interface thread only; nothing here locks.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "declarations.h"

// One stored declaration of a matched rule; the cascade fills the fields after the value.
struct HtmlStyleDeclaration
{
    std::string value;
    // The id of the widget whose value was inherited; empty for a declaration of the node's own.
    std::string source;
    bool important { false };
    bool weakSource { false };
};

class HtmlNode : public std::enable_shared_from_this<HtmlNode>
{
    struct Private
    {
    };

public:
    using AttributeMap = std::map<std::string, std::string, std::less<>>;
    using PropertyMap = std::map<std::string, HtmlStyleDeclaration, std::less<>>;
    using InheritedMap = std::map<std::string, std::string, std::less<>>;
    // Ordered by key, so that which map a style is read from never depends on hashing.
    using RuleStyleMap = std::map<std::string, PropertyMap, std::less<>>;
    using InheritedStyleMap = std::map<std::string, InheritedMap, std::less<>>;

    static HtmlNodePtr create(HtmlNodeType type = HtmlNodeType::Element, std::string tag = {});
    static HtmlNodePtr createText(std::string text, bool expression = false);

    HtmlNode(Private, HtmlNodeType type, std::string tag);
    ~HtmlNode();
    HtmlNode(const HtmlNode&) = delete;
    HtmlNode& operator=(const HtmlNode&) = delete;

    HtmlNodeType type() const { return m_type; }
    bool isElement() const { return m_type == HtmlNodeType::Element; }
    const std::string& tag() const { return m_tag; }
    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }
    // On a text node: the text is a {{ }} binding expression, stored without the braces.
    bool isExpression() const { return m_expression; }

    // Attribute names are looked up in ASCII lower case, as the parser stores them.
    const AttributeMap& attributes() const { return m_attributes; }
    std::string getAttr(std::string_view name) const;
    bool hasAttr(std::string_view name) const;
    // Neither changes the class list, the indexes nor the styles.
    void setAttr(std::string_view name, std::string value);
    bool removeAttr(std::string_view name);
    // The tokens of the class attributes as parsed, in source order, duplicates kept.
    const std::vector<std::string>& classes() const { return m_classes; }

    // The inline value of the property, else the value of the first rule style map holding it.
    // State style maps (keys beginning with "$") are never read: they hold values that apply
    // only while the widget is in that state.
    std::string getStyle(std::string_view property) const;
    RuleStyleMap& ruleStyles() { return styles().rules; }
    InheritedStyleMap& inheritedStyles() { return styles().inherited; }
    InheritedMap& inlineStyle() { return styles().inlineStyle; }

    // The text of a text node; an element's own text followed by that of its children.
    std::string textContent() const;

    // The interaction flags read by the state pseudo-classes; the widget layer writes them.
    bool isHovered() const { return m_hovered; }
    bool isFocused() const { return m_focused; }
    bool isActive() const { return m_active; }
    void setHovered(bool hovered) { m_hovered = hovered; }
    void setFocused(bool focused) { m_focused = focused; }
    void setActive(bool active) { m_active = active; }

    const std::shared_ptr<UIWidget>& widget() const { return m_widget; }
    void setWidget(std::shared_ptr<UIWidget> widget) { m_widget = std::move(widget); }

    // Tree links. The parent and siblings are empty for a top node and for a detached node.
    const HtmlNodeList& children() const { return m_children; }
    HtmlNodePtr parent() const { return m_parent.lock(); }
    HtmlNodePtr previousSibling() const { return m_previousSibling.lock(); }
    HtmlNodePtr nextSibling() const { return m_nextSibling.lock(); }

    // Positions among the parent's children: 1-based among element children (all of them, or
    // those with this node's tag), cached per node; 0 without a parent. A node that is no element
    // counts every such sibling.
    int elementIndex() const;
    int elementIndexOfType() const;
    // 0-based among all children; -1 without a parent.
    int indexInParent() const;
    bool isOnlyElementChild() const;
    bool isLastElementChild() const;
    // No element child and no text child with text; comments and declarations do not count.
    bool isEmpty() const;
    // The number of element children (with the tag, for the second form).
    int elementChildCount() const;
    int elementChildCountOfTag(std::string_view tag) const;
    // The number of element children of the parent (with this node's tag, for the second form),
    // cached like the positions; 0 without a parent.
    int siblingElementCount() const;
    int siblingElementCountOfType() const;
    // The topmost ancestor, or the node itself; std::bad_weak_ptr when the node has no owner.
    HtmlNodePtr findRoot() const;
    // Whether ancestor is the node itself or one of its ancestors; false for an empty node.
    static bool isDescendantOf(const HtmlNode* node, const HtmlNode* ancestor);

    HtmlNodeList querySelectorAll(std::string_view selector) const;
    HtmlNodePtr querySelector(std::string_view selector) const;

    // Tree edits keep the sibling links, the indexes of the top node and the position caches.
    // A child that has a parent is moved. An empty child is ignored.
    void appendChild(const HtmlNodePtr& child);
    void prependChild(const HtmlNodePtr& child);
    void insertChild(const HtmlNodePtr& child, size_t index);
    void insertChildAt(const HtmlNodePtr& child, size_t index);
    void remove();
    void removeChild(const HtmlNodePtr& child);
    void clearChildren();
    HtmlNodePtr clone(bool deep) const;
    // Rebuilds this node's indexes from its subtree, itself included.
    void rebuildIndexes();

    // Markup as stored: nothing is escaped and the decoded entities are not encoded again.
    std::string outerHTML(bool withChildren = true) const;
    std::string innerHTML() const;
    // Replace the content, or the node itself, by the nodes parsed from the markup. The content of
    // a raw-text element is stored as it is given.
    void setInnerHTML(std::string_view html);
    void setOuterHTML(std::string_view html);

    // The indexes of a top node. Entries are weak and may have expired; the lookups skip nothing.
    const HtmlNodeWeakPtr* indexedById(std::string_view id) const;
    const std::vector<HtmlNodeWeakPtr>* indexedByClass(std::string_view name) const;
    const std::vector<HtmlNodeWeakPtr>* indexedByTag(std::string_view tag) const;
    // Whether every live entry of this top node's indexes lies in its own tree.
    bool indexesStayInTree() const { return !m_indexesReachOut; }

private:
    friend class HtmlParser;

    // Most nodes never get styles: they are kept apart, so a parsed document stays small.
    struct Styles
    {
        RuleStyleMap rules;
        InheritedStyleMap inherited;
        InheritedMap inlineStyle;
    };

    struct Indexes
    {
        absl::flat_hash_map<std::string, HtmlNodeWeakPtr> byId;
        absl::flat_hash_map<std::string, std::vector<HtmlNodeWeakPtr>> byClass;
        absl::flat_hash_map<std::string, std::vector<HtmlNodeWeakPtr>> byTag;
    };

    Styles& styles();
    Indexes& indexes();
    // Adds one element to the indexes of this top node.
    void registerElement(const HtmlNodePtr& element);
    void registerSubtree(const HtmlNodePtr& subtree);
    // Points the id entries at the subtree's elements again, without adding the other entries,
    // for a subtree that moves inside the tree whose indexes already list it.
    void reregisterIds(const HtmlNode& subtree);
    void unregisterSubtrees(const HtmlNodeList& subtrees);
    // Takes the child out of the child list and clears its links; the indexes are not touched.
    void unlinkChild(size_t position);
    void linkChildAt(const HtmlNodePtr& child, size_t index);
    void resetPositionCaches(const HtmlNode* leaving = nullptr);
    void forgetPosition() const;
    // The cached value, filled for all siblings at once when missing; 0 without a parent.
    int cachedPosition(int& cache) const;
    void fillPositionCaches() const;
    void replaceChildren(std::string_view html);
    size_t findChild(const HtmlNode* child) const;

    bool m_hovered { false };
    bool m_focused { false };
    bool m_active { false };
    bool m_expression { false };
    HtmlNodeType m_type;
    std::string m_tag;
    AttributeMap m_attributes;
    std::vector<std::string> m_classes;
    HtmlNodeList m_children;
    std::string m_text;
    HtmlNodeWeakPtr m_parent;
    HtmlNodeWeakPtr m_previousSibling;
    HtmlNodeWeakPtr m_nextSibling;
    // Only a top node whose subtree was registered has them.
    std::unique_ptr<Indexes> m_indexes;
    // Set on a top node once an indexed element has moved on into another tree: its entries may
    // then name elements outside it.
    bool m_indexesReachOut { false };
    std::unique_ptr<Styles> m_styles;
    std::shared_ptr<UIWidget> m_widget;
    mutable int m_elementIndexCache { -1 };
    mutable int m_typeIndexCache { -1 };
    mutable int m_siblingCountCache { -1 };
    mutable int m_siblingTypeCountCache { -1 };
};
