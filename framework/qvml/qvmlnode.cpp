#include "qvmlnode.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cxxabi.h>

#include "qvmlemitter.h"
#include "qvmlparser.h"

namespace {
// Below this many children a linear scan is as quick as any index.
constexpr size_t IndexThreshold = 16;
constexpr size_t NotFound = static_cast<size_t>(-1);

// Bumped whenever a node that sits in some child list changes its tag or unique flag. Every index
// built under an older count is rebuilt before use, so a change made through a child (which does not
// know its parents) can never leave a parent's index wrong.
std::atomic<uint64_t> g_indexGeneration { 0 };

uint64_t currentGeneration()
{
    return g_indexGeneration.load(std::memory_order_relaxed);
}

std::string demangle(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = (status == 0 && name) ? name : type.name();
    std::free(name);
    return result;
}

// One left-to-right pass, so that an escaped backslash stays a backslash even when a letter follows.
std::string decodeEscapes(const std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            char decoded = 0;
            switch (next) {
                case '\\':
                    decoded = '\\';
                    break;
                case '"':
                    decoded = '"';
                    break;
                case 't':
                    decoded = '\t';
                    break;
                case 'n':
                    decoded = '\n';
                    break;
                case '\'':
                    decoded = '\'';
                    break;
                default:
                    break;
            }
            if (decoded) {
                out += decoded;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
} // namespace

// Where the children of each tag stand (untagged children are never looked up by tag). Enough for the
// lookups of the replace rule and of get(); it holds no list per tag, so building it allocates little.
class QVMLNode::TagIndex
{
public:
    struct Entry
    {
        uint32_t first;
        uint32_t firstUnique;
        uint32_t count;
    };
    static constexpr uint32_t None = static_cast<uint32_t>(-1);

    explicit TagIndex(const QVMLNodeList& children)
        : m_generation(currentGeneration())
    {
        m_entries.reserve(children.size());
        for (size_t i = 0; i < children.size(); ++i)
            add(*children[i], i);
    }

    void add(const QVMLNode& child, const size_t pos)
    {
        if (child.m_tag.empty())
            return;
        const auto position = static_cast<uint32_t>(pos);
        const auto [it, inserted] = m_entries.try_emplace(child.m_tag, Entry { position, None, 0 });
        Entry& entry = it->second;
        ++entry.count;
        if (child.m_unique && entry.firstUnique == None)
            entry.firstUnique = position;
    }

    Entry* find(const std::string& tag)
    {
        const auto it = m_entries.find(tag);
        return it == m_entries.end() ? nullptr : &it->second;
    }

    bool isCurrent() const { return m_generation == currentGeneration(); }

private:
    absl::flat_hash_map<std::string, Entry> m_entries;
    uint64_t m_generation;
};

QVMLNode::QVMLNode() = default;

QVMLNode::~QVMLNode()
{
    for (const auto& child : m_children)
        --child->m_parentCount;
}

QVMLNodePtr QVMLNode::create(const std::string& tag, const bool unique)
{
    QVMLNodePtr node(new QVMLNode);
    node->m_tag = tag;
    node->m_unique = unique;
    return node;
}

QVMLNodePtr QVMLNode::create(const std::string& tag, const std::string& value)
{
    QVMLNodePtr node(new QVMLNode);
    node->m_tag = tag;
    node->m_value = value;
    node->m_unique = true;
    return node;
}

void QVMLNode::setTag(const std::string& tag)
{
    if (tag == m_tag)
        return;
    m_tag = tag;
    markChanged();
}

void QVMLNode::setUnique(const bool unique)
{
    if (unique == m_unique)
        return;
    m_unique = unique;
    markChanged();
}

void QVMLNode::markChanged() const
{
    if (m_parentCount > 0)
        g_indexGeneration.fetch_add(1, std::memory_order_relaxed);
}

QVMLNode::TagIndex* QVMLNode::index() const
{
    if (m_children.size() < IndexThreshold)
        return nullptr;
    if (!m_index || !m_index->isCurrent())
        m_index = std::make_unique<TagIndex>(m_children);
    return m_index.get();
}

bool QVMLNode::hasChildren() const
{
    return std::any_of(m_children.begin(), m_children.end(), [](const auto& child) { return !child->m_null; });
}

QVMLNodeList QVMLNode::children() const
{
    QVMLNodeList present;
    present.reserve(m_children.size());
    for (const auto& child : m_children) {
        if (!child->m_null)
            present.push_back(child);
    }
    return present;
}

QVMLNodePtr QVMLNode::get(const std::string& tag) const
{
    size_t start = 0;
    if (TagIndex* tags = index()) {
        const auto* entry = tags->find(tag);
        if (!entry)
            return nullptr;
        // Only a null first child of the tag makes the scan below go further.
        start = entry->first;
    }
    for (size_t i = start; i < m_children.size(); ++i) {
        const QVMLNodePtr& child = m_children[i];
        if (child->m_tag == tag && !child->m_null)
            return child;
    }
    return nullptr;
}

QVMLNodePtr QVMLNode::at(const std::string& tag) const
{
    QVMLNodePtr node = get(tag);
    if (!node)
        throw QVMLException(*this, fmt::format("child node with tag '{}' not found", tag));
    return node;
}

QVMLNodePtr QVMLNode::get(const int index) const
{
    if (index < 0 || index >= size())
        return nullptr;
    return m_children[index];
}

QVMLNodePtr QVMLNode::at(const int index) const
{
    QVMLNodePtr node = get(index);
    if (!node)
        throw QVMLException(*this, fmt::format("child node with index '{}' not found", index));
    return node;
}

size_t QVMLNode::findReplaceable(const QVMLNode& node) const
{
    if (TagIndex* tags = index()) {
        const auto* entry = tags->find(node.m_tag);
        if (!entry)
            return NotFound;
        const uint32_t pos = node.m_unique ? entry->first : entry->firstUnique;
        return pos == TagIndex::None ? NotFound : pos;
    }
    for (size_t i = 0; i < m_children.size(); ++i) {
        const QVMLNode& child = *m_children[i];
        if (child.m_tag == node.m_tag && (child.m_unique || node.m_unique))
            return i;
    }
    return NotFound;
}

void QVMLNode::appendChild(const QVMLNodePtr& node)
{
    m_children.push_back(node);
    ++node->m_parentCount;
    if (m_index && m_index->isCurrent())
        m_index->add(*node, m_children.size() - 1);
}

void QVMLNode::putInPlace(const size_t pos, const QVMLNodePtr& node)
{
    ++node->m_parentCount;
    --m_children[pos]->m_parentCount;
    m_children[pos] = node;
}

void QVMLNode::addChild(const QVMLNodePtr& node)
{
    if (!node->hasTag()) {
        appendChild(node);
        return;
    }

    const size_t pos = findReplaceable(*node);
    if (pos == NotFound) {
        appendChild(node);
        return;
    }

    const QVMLNodePtr existing = m_children[pos];
    node->setUnique(true);
    if (existing->hasChildren() && node->hasChildren()) {
        const QVMLNodePtr merged = existing->clone();
        merged->merge(node);
        node->copy(merged);
    }
    putInPlace(pos, node);

    // Every other child of that tag goes. When the index says there is none, it only needs the
    // replaced child's flag brought up to date.
    if (m_index && m_index->isCurrent() && m_children.size() >= IndexThreshold) {
        if (TagIndex::Entry* entry = m_index->find(node->m_tag); entry && entry->count == 1) {
            entry->firstUnique = node->m_unique ? static_cast<uint32_t>(pos) : TagIndex::None;
            return;
        }
    }

    size_t kept = 0;
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (i != pos && m_children[i]->m_tag == node->m_tag) {
            --m_children[i]->m_parentCount;
            continue;
        }
        if (kept != i)
            m_children[kept] = std::move(m_children[i]);
        ++kept;
    }
    m_children.resize(kept);
    // Positions may have moved: the index is rebuilt on its next use.
    m_index.reset();
}

bool QVMLNode::removeChild(const QVMLNodePtr& node)
{
    const auto it = std::find(m_children.begin(), m_children.end(), node);
    if (it == m_children.end())
        return false;
    --(*it)->m_parentCount;
    m_children.erase(it);
    m_index.reset();
    return true;
}

bool QVMLNode::replaceChild(const QVMLNodePtr& oldChild, const QVMLNodePtr& newChild)
{
    const auto it = std::find(m_children.begin(), m_children.end(), oldChild);
    if (it == m_children.end())
        return false;
    putInPlace(static_cast<size_t>(it - m_children.begin()), newChild);
    m_index.reset();
    return true;
}

void QVMLNode::clear()
{
    for (const auto& child : m_children)
        --child->m_parentCount;
    m_children.clear();
    m_index.reset();
}

QVMLNodePtr QVMLNode::clone() const
{
    QVMLNodePtr node(new QVMLNode);
    node->m_tag = m_tag;
    node->m_value = m_value;
    node->m_unique = m_unique;
    node->m_null = m_null;
    node->m_source = m_source;
    for (const auto& child : m_children)
        node->addChild(child->clone());
    return node;
}

void QVMLNode::merge(const QVMLNodePtr& other)
{
    // A copy of the list, since other may be this very node.
    const QVMLNodeList otherChildren = other->m_children;
    for (const auto& child : otherChildren)
        addChild(child->clone());
    setTag(other->m_tag);
    m_source = other->m_source;
}

void QVMLNode::copy(const QVMLNodePtr& other)
{
    const QVMLNodeList otherChildren = other->m_children;
    setTag(other->m_tag);
    m_value = other->m_value;
    setUnique(other->m_unique);
    m_null = other->m_null;
    m_source = other->m_source;
    clear();
    for (const auto& child : otherChildren)
        addChild(child->clone());
}

void QVMLNode::addValueChild(const std::string& text)
{
    QVMLNodePtr node = create();
    node->m_value = text;
    addChild(node);
}

void QVMLNode::addTaggedChild(const std::string& tag, const std::string& text)
{
    addChild(create(tag, text));
}

bool QVMLNode::castValue(const std::string& text, std::string& out)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        out = decodeEscapes(std::string_view(text).substr(1, text.size() - 2));
    else
        out = text;
    return true;
}

bool QVMLNode::castValue(const std::string& text, bool& out)
{
    if (text == "true")
        out = true;
    else if (text == "false")
        out = false;
    else
        return false;
    return true;
}

bool QVMLNode::castValue(const std::string& text, int& out)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c == '-' && i == 0)))
            return false;
    }
    out = 0;
    if (text.empty() || text == "-")
        return true;
    // A number beyond the range of int is refused rather than wrapped into some other number.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

bool QVMLNode::castValue(const std::string& text, double& out)
{
    return stdext::cast(text, out);
}

bool QVMLNode::castValue(const std::string& text, float& out)
{
    double wide = 0;
    if (!stdext::cast(text, wide))
        return false;
    out = static_cast<float>(wide);
    return true;
}

void QVMLNode::throwCastError(const std::type_info& type) const
{
    throw QVMLException(*this, fmt::format("failed to cast node value '{}' to type '{}'", m_value, demangle(type)));
}

void QVMLNode::resolveVariables(const QVMLVariables& globals)
{
    QVMLParser::resolveVariables(*this, globals, nullptr);
}

std::string QVMLNode::emit() const
{
    return QVMLEmitter::emitNode(*this);
}
