/*
 * Builds and edits the node tree of a document: a parent owns its children through shared
 * pointers, while parent and sibling links point back weakly. Edits of the tree pass through
 * insertChildAt, removeChild or clearChildren, which keep three things in step: the sibling links,
 * the cached positions of the children, and the id, class and tag indexes held by the root.
 * linkChildAt and unlinkChild change links only, so their callers look after the caches and
 * indexes. Walks over whole subtrees use explicit stacks, so depth costs heap memory and not call
 * stack. New markup is parsed into a separate tree and enters this one as clones.
 */
#include "htmlnode.h"

#include <algorithm>

#include <absl/container/flat_hash_set.h>

#include <framework/core/logger.h>
#include <framework/stdext/string.h>

#include "htmlparser.h"
#include "selectormatcher.h"

namespace {

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    stdext::tolower(out);
    return out;
}

// Lets look-ups with a lower-case name, the usual case, go ahead without building a lowered copy.
bool hasUpperAscii(const std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](const char c) { return c >= 'A' && c <= 'Z'; });
}

// The list of the index under the key, made when missing; keys are looked up without a copy when
// they are already in lower case, as the parser writes them.
std::vector<HtmlNodeWeakPtr>& indexList(
    absl::flat_hash_map<std::string, std::vector<HtmlNodeWeakPtr>>& index, const std::string_view key)
{
    if (const auto it = index.find(absl::string_view(key.data(), key.size())); it != index.end())
        return it->second;
    return index[std::string(key)];
}

// Debian's abseil has its own string_view type; the heterogeneous look-ups take that one.
absl::string_view abslView(const std::string_view text)
{
    return { text.data(), text.size() };
}

// Elements whose content setInnerHTML keeps as plain text in m_text instead of parsing it into
// child nodes. The compare is exact, so the tag must be in lower case.
bool isRawTextTag(const std::string& tag)
{
    return tag == "script" || tag == "style" || tag == "title" || tag == "textarea" || tag == "option";
}

} // namespace

// Nodes must be owned by a shared pointer, because findRoot, the edits and the queries call
// shared_from_this; the Private argument steers construction through here.
HtmlNodePtr HtmlNode::create(const HtmlNodeType type, std::string tag)
{
    return std::make_shared<HtmlNode>(Private {}, type, std::move(tag));
}

// With expression set, the text is the inside of a binding, and outerHTML puts the {{ }} back
// around it.
HtmlNodePtr HtmlNode::createText(std::string text, const bool expression)
{
    HtmlNodePtr node = create(HtmlNodeType::Text);
    node->m_text = std::move(text);
    node->m_expression = expression;
    return node;
}

HtmlNode::HtmlNode(Private, const HtmlNodeType type, std::string tag)
    : m_type(type)
    , m_tag(std::move(tag))
{ }

HtmlNode::~HtmlNode()
{
    // Children that only this node owns are taken apart here, one at a time, so that freeing a
    // deep document does not recurse once per level.
    HtmlNodeList pending = std::move(m_children);
    // For a chain of 10,000 nested elements the list holds one node at a time, and each node is
    // freed at the end of its turn with no children left to recurse into.
    while (!pending.empty()) {
        HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        // A count of one means the local pointer is the last owner. A node that someone else still
        // holds keeps its children and lives on as the root of its own subtree.
        if (node.use_count() == 1) {
            for (HtmlNodePtr& child : node->m_children)
                pending.push_back(std::move(child));
            node->m_children.clear();
        }
    }
}

// Attribute names are stored in lower case by setAttr, so a mixed-case name is lowered before the
// look-up. A missing attribute and one with an empty value both give an empty string; hasAttr
// tells them apart.
std::string HtmlNode::getAttr(const std::string_view name) const
{
    const auto it = hasUpperAscii(name) ? m_attributes.find(lowerAscii(name)) : m_attributes.find(name);
    return it == m_attributes.end() ? std::string() : it->second;
}

bool HtmlNode::hasAttr(const std::string_view name) const
{
    return hasUpperAscii(name) ? m_attributes.contains(lowerAscii(name)) : m_attributes.contains(name);
}

void HtmlNode::setAttr(const std::string_view name, std::string value)
{
    m_attributes[lowerAscii(name)] = std::move(value);
}

bool HtmlNode::removeAttr(const std::string_view name)
{
    return m_attributes.erase(lowerAscii(name)) > 0;
}

// Made on first use, so a node that never gets a style carries only a null pointer; getStyle reads
// the pointer directly and creates nothing.
HtmlNode::Styles& HtmlNode::styles()
{
    if (!m_styles)
        m_styles = std::make_unique<Styles>();
    return *m_styles;
}

// An inline value wins over the rules. Among the rules, the first entry in the order of the
// container that has the property answers; an unknown property gives an empty string.
std::string HtmlNode::getStyle(const std::string_view property) const
{
    if (!m_styles)
        return {};
    if (const auto it = m_styles->inlineStyle.find(property); it != m_styles->inlineStyle.end())
        return it->second;
    for (const auto& [styleKey, properties] : m_styles->rules) {
        // Entries whose key starts with '$' are passed over, so a property found only there counts
        // as not set.
        if (styleKey.starts_with('$'))
            continue;
        if (const auto it = properties.find(property); it != properties.end())
            return it->second.value;
    }
    return {};
}

// Joins the text in document order, an element's own m_text ahead of that of its children.
// Comments and declarations add nothing.
std::string HtmlNode::textContent() const
{
    std::string out;
    std::vector<const HtmlNode*> stack { this };
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        if (node->m_type == HtmlNodeType::Text || node->m_type == HtmlNodeType::Element)
            out += node->m_text;
        if (node->m_type == HtmlNodeType::Element) {
            // Pushed from last to first, so that the first child is popped, and written, first.
            for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
                stack.push_back(it->get());
        }
    }
    return out;
}

void HtmlNode::fillPositionCaches() const
{
    // One scan fills the positions of every child, so asking each child of a long list for its
    // position stays linear in the list.
    int elements = 0;
    // The keys are views into the tags of the children, which do not change during the scan.
    absl::flat_hash_map<std::string_view, int> perTag;
    for (const HtmlNodePtr& child : m_children) {
        if (child->m_type != HtmlNodeType::Element)
            continue;
        child->m_elementIndexCache = ++elements;
        child->m_typeIndexCache = ++perTag[child->m_tag];
    }
    // The totals are known only after the first pass, hence the second. For the children text, li,
    // b, li, the elements get index 1, 2, 3 and index of type 1, 1, 2, and all four nodes get a
    // sibling count of 3.
    for (const HtmlNodePtr& child : m_children) {
        const auto it = perTag.find(child->m_tag);
        const int ofType = it == perTag.end() ? 0 : it->second;
        child->m_siblingCountCache = elements;
        child->m_siblingTypeCountCache = ofType;
        if (child->m_type == HtmlNodeType::Element)
            continue;
        // A node that is no element has no place of its own among the elements; it gets the number
        // of elements instead, 3 in a list with three of them.
        child->m_elementIndexCache = elements;
        child->m_typeIndexCache = ofType;
    }
}

// The cache is one of this node's own fields, and a negative value means unknown. The parent's
// scan writes that same field through its child list, so the reference holds the answer
// afterwards. A node without a parent stores 0.
int HtmlNode::cachedPosition(int& cache) const
{
    if (cache >= 0)
        return cache;
    if (const HtmlNodePtr parent = m_parent.lock())
        parent->fillPositionCaches();
    else
        cache = 0;
    return cache;
}

// Dropping all four values together keeps them consistent, since one scan of the parent fills them
// all.
void HtmlNode::forgetPosition() const
{
    m_elementIndexCache = -1;
    m_typeIndexCache = -1;
    m_siblingCountCache = -1;
    m_siblingTypeCountCache = -1;
}

int HtmlNode::siblingElementCount() const
{
    return cachedPosition(m_siblingCountCache);
}

int HtmlNode::siblingElementCountOfType() const
{
    return cachedPosition(m_siblingTypeCountCache);
}

// Counts elements from 1; 0 means that the node has no parent.
int HtmlNode::elementIndex() const
{
    return cachedPosition(m_elementIndexCache);
}

int HtmlNode::elementIndexOfType() const
{
    return cachedPosition(m_typeIndexCache);
}

// Zero-based and counting nodes of every type, unlike elementIndex: after two text nodes the first
// element has index 2 here, but elementIndex 1. Gives -1 without a parent.
int HtmlNode::indexInParent() const
{
    const HtmlNodePtr parent = m_parent.lock();
    if (!parent)
        return -1;
    const size_t position = parent->findChild(this);
    return position == parent->m_children.size() ? -1 : static_cast<int>(position);
}

bool HtmlNode::isOnlyElementChild() const
{
    return siblingElementCount() == 1;
}

// Searches from the end of the list, so trailing text or comments do not matter. A node that is
// not an element gets false.
bool HtmlNode::isLastElementChild() const
{
    const HtmlNodePtr parent = m_parent.lock();
    if (!parent)
        return false;
    for (auto it = parent->m_children.rbegin(); it != parent->m_children.rend(); ++it) {
        if ((*it)->m_type == HtmlNodeType::Element)
            return it->get() == this;
    }
    return false;
}

// Comments, declarations and empty text nodes do not count as content, but a text node holding
// just a space does.
bool HtmlNode::isEmpty() const
{
    return std::none_of(m_children.begin(), m_children.end(), [](const HtmlNodePtr& child) {
        return child->m_type == HtmlNodeType::Element
            || (child->m_type == HtmlNodeType::Text && !child->m_text.empty());
    });
}

int HtmlNode::elementChildCount() const
{
    return static_cast<int>(std::count_if(m_children.begin(), m_children.end(),
        [](const HtmlNodePtr& child) { return child->m_type == HtmlNodeType::Element; }));
}

int HtmlNode::elementChildCountOfTag(const std::string_view tag) const
{
    return static_cast<int>(std::count_if(m_children.begin(), m_children.end(),
        [&](const HtmlNodePtr& child) { return child->m_type == HtmlNodeType::Element && child->m_tag == tag; }));
}

// Climbs the weak parent links; a detached node is its own root. The indexes of a tree are kept on
// the node this returns, so edits call it to reach them.
HtmlNodePtr HtmlNode::findRoot() const
{
    HtmlNodePtr node = std::const_pointer_cast<HtmlNode>(shared_from_this());
    while (HtmlNodePtr parent = node->m_parent.lock())
        node = std::move(parent);
    return node;
}

// A node counts as its own descendant, which lets insertChildAt refuse both a node under itself
// and a node under its own subtree with one test.
bool HtmlNode::isDescendantOf(const HtmlNode* node, const HtmlNode* ancestor)
{
    HtmlNodePtr owner;
    while (node) {
        if (node == ancestor)
            return true;
        // The shared pointer keeps the parent alive while the raw pointer is in use.
        owner = node->m_parent.lock();
        node = owner.get();
    }
    return false;
}

HtmlNodeList HtmlNode::querySelectorAll(const std::string_view selector) const
{
    return SelectorMatcher::querySelectorAll(std::const_pointer_cast<HtmlNode>(shared_from_this()), selector);
}

HtmlNodePtr HtmlNode::querySelector(const std::string_view selector) const
{
    return SelectorMatcher::querySelector(std::const_pointer_cast<HtmlNode>(shared_from_this()), selector);
}

// Returns the size of the list when the child is not in it; callers must compare with that before
// using the result as an index.
size_t HtmlNode::findChild(const HtmlNode* child) const
{
    const auto it = std::find_if(
        m_children.begin(), m_children.end(), [&](const HtmlNodePtr& node) { return node.get() == child; });
    return static_cast<size_t>(it - m_children.begin());
}

void HtmlNode::appendChild(const HtmlNodePtr& child)
{
    insertChildAt(child, m_children.size());
}

void HtmlNode::prependChild(const HtmlNodePtr& child)
{
    insertChildAt(child, 0);
}

void HtmlNode::insertChild(const HtmlNodePtr& child, const size_t index)
{
    insertChildAt(child, std::min(index, m_children.size()));
}

// Adds a child or moves it from wherever it is now, within this tree or out of another. A null
// child is ignored. The index counts positions in the list as it is once the child has left its
// old place.
void HtmlNode::insertChildAt(const HtmlNodePtr& child, size_t index)
{
    if (!child)
        return;
    const HtmlNodePtr self = shared_from_this();
    if (isDescendantOf(this, child.get())) {
        // The node would own itself: the tree would never be freed and every walk up would loop.
        g_logger.error("HtmlNode::insertChildAt: a node cannot become a child of itself or of its own subtree");
        return;
    }
    HtmlNodePtr oldRoot;
    if (const HtmlNodePtr oldParent = child->m_parent.lock()) {
        // A move: the subtree stays in the indexes of the tree it leaves.
        oldRoot = oldParent->findRoot();
        const size_t position = oldParent->findChild(child.get());
        if (position < oldParent->m_children.size()) {
            oldParent->unlinkChild(position);
            oldParent->resetPositionCaches(child.get());
        }
    }
    // Unlinking a child of this same node shortens the list. Appending the first of three children
    // arrives with index 3, but only two remain, so it must become 2.
    index = std::min(index, m_children.size());
    linkChildAt(child, index);

    const HtmlNodePtr root = findRoot();
    if (root == oldRoot) {
        // The tree's indexes list the subtree already; adding it again would only grow them with
        // duplicates on every move. A moved element still takes its id over, as a new one would.
        root->reregisterIds(*child);
    } else {
        // The old tree's indexes still list nodes that now live elsewhere; the flag records this
        // until rebuildIndexes starts afresh.
        if (oldRoot && oldRoot->m_indexes)
            oldRoot->m_indexesReachOut = true;
        root->registerSubtree(child);
    }
    // Runs after linking, so that the new child is in the list and also loses positions cached
    // under its old parent or without one.
    resetPositionCaches();
}

// Needs an index no greater than the size of the list and a child that has already left its old
// parent. Touches neither indexes nor caches, which lets clone build a whole tree with it and
// index it once at the end.
void HtmlNode::linkChildAt(const HtmlNodePtr& child, const size_t index)
{
    // The neighbours are looked up before the insert, while index - 1 and index still name the
    // nodes that will stand on either side.
    if (index > 0) {
        const HtmlNodePtr& previous = m_children[index - 1];
        previous->m_nextSibling = child;
        child->m_previousSibling = previous;
    } else {
        child->m_previousSibling.reset();
    }
    if (index < m_children.size()) {
        const HtmlNodePtr& next = m_children[index];
        next->m_previousSibling = child;
        child->m_nextSibling = next;
    } else {
        child->m_nextSibling.reset();
    }
    child->m_parent = weak_from_this();
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), child);
}

// Joins the two neighbours and cuts the child's own links: removing b from a, b, c leaves a and c
// pointing at each other. The position must be within the list.
void HtmlNode::unlinkChild(const size_t position)
{
    // The list may hold the last owner, so this copy keeps the child alive past the erase for its
    // links to be cleared.
    const HtmlNodePtr child = m_children[position];
    HtmlNode* previous = position > 0 ? m_children[position - 1].get() : nullptr;
    HtmlNode* next = position + 1 < m_children.size() ? m_children[position + 1].get() : nullptr;
    if (previous && next) {
        previous->m_nextSibling = m_children[position + 1];
        next->m_previousSibling = m_children[position - 1];
    } else if (previous) {
        previous->m_nextSibling.reset();
    } else if (next) {
        next->m_previousSibling.reset();
    }
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(position));
    child->m_parent.reset();
    child->m_previousSibling.reset();
    child->m_nextSibling.reset();
}

// One insertion or removal can change the index or the counts of every sibling, so all are
// forgotten. The leaving node is no longer in the list and has to be named separately.
void HtmlNode::resetPositionCaches(const HtmlNode* leaving)
{
    for (const HtmlNodePtr& child : m_children)
        child->forgetPosition();
    if (leaving)
        leaving->forgetPosition();
}

void HtmlNode::remove()
{
    // removeChild takes a reference and erases the list entry, so it is handed a pointer of this
    // function's own, which also keeps the node alive until the call ends.
    const HtmlNodePtr self = shared_from_this();
    if (const HtmlNodePtr parent = m_parent.lock())
        parent->removeChild(self);
}

// Acts on direct children only; a null pointer or a node from deeper down changes nothing. The
// removed subtree keeps its inner links and leaves the root's indexes.
void HtmlNode::removeChild(const HtmlNodePtr& child)
{
    if (!child)
        return;
    const size_t position = findChild(child.get());
    if (position == m_children.size())
        return;
    findRoot()->unregisterSubtrees({ child });
    unlinkChild(position);
    resetPositionCaches(child.get());
}

void HtmlNode::clearChildren()
{
    if (m_children.empty())
        return;
    // Must come before the list is emptied, as the list itself tells which subtrees leave.
    findRoot()->unregisterSubtrees(m_children);
    // Children may outlive this call in other hands, so each is detached fully and would otherwise
    // keep links to former siblings.
    for (const HtmlNodePtr& child : m_children) {
        child->m_parent.reset();
        child->m_previousSibling.reset();
        child->m_nextSibling.reset();
        child->forgetPosition();
    }
    m_children.clear();
}

// The copy is the root of a new tree, with no parent or siblings and with indexes of its own.
// Without deep it has no children.
HtmlNodePtr HtmlNode::clone(const bool deep) const
{
    // Styles are copied by value, so a later change to the copy does not reach the source. Links,
    // cached positions and indexes belong to a place in a tree and are left out.
    const auto copyOf = [](const HtmlNode& source) {
        HtmlNodePtr copy = create(source.m_type, source.m_tag);
        copy->m_attributes = source.m_attributes;
        copy->m_classes = source.m_classes;
        copy->m_text = source.m_text;
        if (source.m_styles)
            copy->m_styles = std::make_unique<Styles>(*source.m_styles);
        copy->m_hovered = source.m_hovered;
        copy->m_focused = source.m_focused;
        copy->m_active = source.m_active;
        copy->m_expression = source.m_expression;
        return copy;
    };
    const HtmlNodePtr top = copyOf(*this);
    if (deep) {
        std::vector<std::pair<const HtmlNode*, HtmlNode*>> stack { { this, top.get() } };
        while (!stack.empty()) {
            const auto [source, copy] = stack.back();
            stack.pop_back();
            for (const HtmlNodePtr& child : source->m_children) {
                HtmlNodePtr childCopy = copyOf(*child);
                // Linking first gives the copy an owner, so the raw pointer pushed next stays
                // valid while its own children are filled in.
                copy->linkChildAt(childCopy, copy->m_children.size());
                stack.emplace_back(child.get(), childCopy.get());
            }
        }
    }
    top->rebuildIndexes();
    return top;
}

HtmlNode::Indexes& HtmlNode::indexes()
{
    if (!m_indexes)
        m_indexes = std::make_unique<Indexes>();
    return *m_indexes;
}

// Called on the root. Tags are filed in lower case whatever their spelling, classes as written. An
// id has a single entry, so the element registered last holds it.
void HtmlNode::registerElement(const HtmlNodePtr& element)
{
    Indexes& index = indexes();
    if (!element->m_tag.empty() && element->m_tag != "root") {
        if (hasUpperAscii(element->m_tag))
            index.byTag[lowerAscii(element->m_tag)].push_back(element);
        else
            indexList(index.byTag, element->m_tag).push_back(element);
    }
    if (const auto id = element->m_attributes.find("id"); id != element->m_attributes.end() && !id->second.empty())
        index.byId[id->second] = element;
    for (const std::string& name : element->m_classes)
        indexList(index.byClass, name).push_back(element);
}

// Children are popped from last to first, so the lists are not in document order: two li siblings
// are filed second, then first. With the same id on both, the first sibling is registered last and
// keeps the id.
void HtmlNode::registerSubtree(const HtmlNodePtr& subtree)
{
    std::vector<HtmlNodePtr> stack { subtree };
    while (!stack.empty()) {
        HtmlNodePtr node = std::move(stack.back());
        stack.pop_back();
        if (node->m_type != HtmlNodeType::Element)
            continue;
        registerElement(node);
        for (const HtmlNodePtr& child : node->m_children)
            stack.push_back(child);
    }
}

// Walks in the order of registerSubtree, so duplicate ids within the subtree resolve the same way,
// and writes only the id entries, which a repeat replaces instead of growing.
void HtmlNode::reregisterIds(const HtmlNode& subtree)
{
    std::vector<const HtmlNode*> stack { &subtree };
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        if (node->m_type != HtmlNodeType::Element)
            continue;
        if (const auto id = node->m_attributes.find("id"); id != node->m_attributes.end() && !id->second.empty())
            indexes().byId[id->second] = std::const_pointer_cast<HtmlNode>(node->shared_from_this());
        for (const HtmlNodePtr& child : node->m_children)
            stack.push_back(child.get());
    }
}

// Called on the root; without indexes there is nothing to do. Only the lists for tags and classes
// found in the leaving subtrees are swept.
void HtmlNode::unregisterSubtrees(const HtmlNodeList& subtrees)
{
    if (!m_indexes)
        return;
    // All leaving elements are gathered first, so each index list is swept once however many of
    // its entries leave.
    absl::flat_hash_set<const HtmlNode*> leaving;
    absl::flat_hash_set<std::string> tags;
    absl::flat_hash_set<std::string> classes;
    std::vector<const HtmlNode*> stack;
    for (const HtmlNodePtr& subtree : subtrees)
        stack.push_back(subtree.get());
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        if (node->m_type != HtmlNodeType::Element)
            continue;
        leaving.insert(node);
        tags.insert(lowerAscii(node->m_tag));
        classes.insert(node->m_classes.begin(), node->m_classes.end());
        if (const auto id = node->m_attributes.find("id"); id != node->m_attributes.end()) {
            const auto entry = m_indexes->byId.find(id->second);
            // The entry goes only if it still names this node. When two elements share an id and
            // the other one holds the entry, removing this one must leave it in place.
            if (entry != m_indexes->byId.end() && entry->second.lock().get() == node)
                m_indexes->byId.erase(entry);
        }
        for (const HtmlNodePtr& child : node->m_children)
            stack.push_back(child.get());
    }
    const auto sweep = [&](auto& map, const absl::flat_hash_set<std::string>& keys) {
        for (const std::string& key : keys) {
            const auto it = map.find(key);
            if (it == map.end())
                continue;
            std::erase_if(it->second, [&](const HtmlNodeWeakPtr& entry) {
                const HtmlNodePtr node = entry.lock();
                // Entries of nodes already freed are dropped along with the leaving ones.
                return !node || leaving.contains(node.get());
            });
        }
    };
    sweep(m_indexes->byTag, tags);
    sweep(m_indexes->byClass, classes);
}

// Starts from nothing, so entries for nodes that moved away vanish and the flag for them can be
// cleared. The node should be the root, since only its own subtree is listed.
void HtmlNode::rebuildIndexes()
{
    m_indexes.reset();
    m_indexesReachOut = false;
    registerSubtree(shared_from_this());
}

// Null means either that this node has no indexes or that the id is not listed. The pointer leads
// into the map, so it must not be kept across an edit of the tree, and the weak entry has to be
// locked before use.
const HtmlNodeWeakPtr* HtmlNode::indexedById(const std::string_view id) const
{
    if (!m_indexes)
        return nullptr;
    const auto it = m_indexes->byId.find(abslView(id));
    return it == m_indexes->byId.end() ? nullptr : &it->second;
}

// The list can hold expired entries and is in registration order, not document order.
const std::vector<HtmlNodeWeakPtr>* HtmlNode::indexedByClass(const std::string_view name) const
{
    if (!m_indexes)
        return nullptr;
    const auto it = m_indexes->byClass.find(abslView(name));
    return it == m_indexes->byClass.end() ? nullptr : &it->second;
}

const std::vector<HtmlNodeWeakPtr>* HtmlNode::indexedByTag(const std::string_view tag) const
{
    if (!m_indexes)
        return nullptr;
    const auto it = m_indexes->byTag.find(abslView(tag));
    return it == m_indexes->byTag.end() ? nullptr : &it->second;
}

// Without withChildren an element is written as its tags, attributes and own text only.
std::string HtmlNode::outerHTML(const bool withChildren) const
{
    // An explicit stack of what is still to be written: a node to open, or the end tag of an
    // element whose children were written.
    struct Step
    {
        const HtmlNode* node;
        bool close;
        bool withChildren;
    };
    std::string out;
    std::vector<Step> stack { { this, false, withChildren } };
    while (!stack.empty()) {
        // A copy, because the pop destroys the entry and later pushes may move the stack.
        const Step step = stack.back();
        stack.pop_back();
        const HtmlNode& node = *step.node;
        if (step.close) {
            // An element's own text, such as the body of a script, comes after its children and
            // right before the end tag; innerHTML keeps the same order.
            out += node.m_text;
            out += "</";
            out += node.m_tag;
            out += '>';
            continue;
        }
        switch (node.m_type) {
            case HtmlNodeType::Text:
                if (node.m_expression)
                    out += "{{" + node.m_text + "}}";
                else
                    out += node.m_text;
                break;
            case HtmlNodeType::Comment:
                out += "<!--" + node.m_text + "-->";
                break;
            case HtmlNodeType::Declaration:
                out += "<!" + node.m_text + ">";
                break;
            case HtmlNodeType::Element:
                // The root element is a mere container and writes no tags of its own. Its children
                // are written even without withChildren, but then without theirs.
                if (node.m_tag == "root") {
                    for (auto it = node.m_children.rbegin(); it != node.m_children.rend(); ++it)
                        stack.push_back({ it->get(), false, step.withChildren });
                    break;
                }
                out += '<';
                out += node.m_tag;
                for (const auto& [name, value] : node.m_attributes) {
                    out += ' ';
                    out += name;
                    // An attribute with an empty value is written as its bare name, as in a plain
                    // disabled.
                    if (!value.empty())
                        out += "=\"" + value + "\"";
                }
                // Looks at the real children, not at what will be written: a br gives <br />,
                // while a div with children but withChildren off gives <div></div>.
                if (node.m_children.empty() && node.m_text.empty()) {
                    out += " />";
                    break;
                }
                out += '>';
                // The end tag is pushed before the children, so it is popped after all of them and
                // their subtrees.
                stack.push_back({ &node, true, true });
                if (step.withChildren) {
                    for (auto it = node.m_children.rbegin(); it != node.m_children.rend(); ++it)
                        stack.push_back({ it->get(), false, true });
                }
                break;
        }
    }
    return out;
}

// A node that is not an element has no inside, so it is written whole, a comment with its markers.
std::string HtmlNode::innerHTML() const
{
    if (m_type != HtmlNodeType::Element)
        return outerHTML(true);
    std::string out;
    for (const HtmlNodePtr& child : m_children)
        out += child->outerHTML(true);
    return out + m_text;
}

// Does nothing on text, comments and declarations. In a raw text element, markup such as <b> stays
// literal text.
void HtmlNode::setInnerHTML(const std::string_view html)
{
    if (m_type != HtmlNodeType::Element)
        return;
    if (isRawTextTag(m_tag)) {
        clearChildren();
        m_text = std::string(html);
        resetPositionCaches();
        return;
    }
    replaceChildren(html);
}

void HtmlNode::replaceChildren(const std::string_view html)
{
    // The wrapper gives a fragment with several top-level nodes or bare text one element to be
    // collected from. Parsing comes before clearing, so an exception from the parser leaves the
    // old children in place.
    const HtmlNodePtr parsed = parseHtml("<html>" + std::string(html) + "</html>");
    const HtmlNodePtr wrapper = parsed->querySelector("html");
    clearChildren();
    m_text.clear();
    if (!wrapper)
        return;
    // Clones are appended because moving a node would unlink it from the wrapper's list in the
    // middle of the loop over that list. If no wrapper was found, the node simply stays empty.
    for (const HtmlNodePtr& child : wrapper->m_children)
        appendChild(child->clone(true));
}

void HtmlNode::setOuterHTML(const std::string_view html)
{
    const HtmlNodePtr parent = m_parent.lock();
    // Without a parent there is no list to put replacements in, so the node stays and only its
    // content changes.
    if (!parent) {
        setInnerHTML(html);
        return;
    }
    // Keeps this node alive when the parent, perhaps its last owner, lets go of it below.
    const HtmlNodePtr self = shared_from_this();
    const HtmlNodePtr parsed = parseHtml("<div>" + std::string(html) + "</div>");
    const HtmlNodePtr wrapper = parsed->querySelector("div");
    // Taken before the removal, when the node can still be found. Afterwards the same number names
    // the gap it left.
    size_t position = parent->findChild(this);
    if (position == parent->m_children.size())
        return;
    parent->removeChild(self);
    if (!wrapper)
        return;
    // The position advances with each clone to keep their order: replacing X in a, X, c by i and b
    // starts at 1 and gives a, i, b, c.
    for (const HtmlNodePtr& child : wrapper->m_children)
        parent->insertChildAt(child->clone(true), std::min(position++, parent->m_children.size()));
}
